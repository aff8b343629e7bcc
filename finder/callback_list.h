// An ordered list of host callbacks, called one after the other with the same arguments.
// A failing entry ends the call: later entries are skipped and the failure passes out.
// Safe from any thread: the list is swapped whole under a short lock, and a call runs
// over the entries present when it began, outside the lock.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/sync/mutex.h"

namespace zentro::finder {

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    // A missing callback leaves the list as it was; the same one twice is two entries.
    void Append(Callback callback) {
        if (!callback) return;
        std::shared_ptr<const Entries> old;  // released after the lock
        const platform::MutexLock lock(mutex_);
        auto grown = std::make_shared<Entries>(entries_ ? *entries_ : Entries{});
        grown->push_back(std::move(callback));
        old = std::exchange(entries_, std::move(grown));
    }
    bool Empty() const { return !Snapshot(); }

    // A callback may append to the list while it runs; that entry is called from the next
    // event on.
    void operator()(Args... args) const {
        const auto entries = Snapshot();
        if (!entries) return;
        for (const Callback& entry : *entries) entry(args...);
    }

private:
    using Entries = std::vector<Callback>;

    std::shared_ptr<const Entries> Snapshot() const {
        const platform::MutexLock lock(mutex_);
        return entries_;
    }

    mutable platform::Mutex mutex_;
    std::shared_ptr<const Entries> entries_ ZENTRO_GUARDED_BY(mutex_);  // null while empty
};

}  // namespace zentro::finder
