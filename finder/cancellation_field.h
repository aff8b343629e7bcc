// The finder's current cancellation source: replaced by each start, read anew at every test
// for a stop, and watched by the broadcast exchanges, whose watches follow each replacement.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

#include "platform/sync/mutex.h"

namespace zentro::finder {

class CancellationField {
public:
    CancellationField() = default;
    CancellationField(const CancellationField&) = delete;
    CancellationField& operator=(const CancellationField&) = delete;

    // The source in place; one without a stop state when none was ever put there.
    std::stop_source Get() const;
    bool StopRequested() const { return Get().stop_requested(); }

    // Puts `source` in place without cancelling the one it replaces.
    void Replace(std::stop_source source);

    // Calls `onCancel` once, as soon as the source in place at that moment is cancelled:
    // the present one or one put in place later. Holds no thread while it waits.
    void WatchCurrent(std::function<void()> onCancel);

private:
    struct Watch;
    void ArmLocked(const std::shared_ptr<Watch>& watch) ZENTRO_REQUIRES(mutex_);
    void PruneLocked() ZENTRO_REQUIRES(mutex_);

    mutable platform::Mutex mutex_;
    std::stop_source source_ ZENTRO_GUARDED_BY(mutex_){std::nostopstate};
    std::vector<std::shared_ptr<Watch>> watches_ ZENTRO_GUARDED_BY(mutex_);
};

}  // namespace zentro::finder
