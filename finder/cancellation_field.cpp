/*
 * Keeps one replaceable stop source and a list of one-shot watches that move on to each new
 * source. Replace re-arms the waiting watches and WatchCurrent arms the new one, both under the
 * same mutex, so a watch is registered on one source at a time.
 */
#include "finder/cancellation_field.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace zentro::finder {

struct CancellationField::Watch {
    struct Fire {
        Watch* watch;
        void operator()() const {
            // The exchange lets one call through, even when sources are cancelled or replaced
            // concurrently.
            if (watch->fired.exchange(true)) return;
            const std::function<void()> onCancel = std::move(watch->onCancel);
            onCancel();
        }
    };

    explicit Watch(std::function<void()> f) : onCancel(std::move(f)) {}

    std::atomic<bool> fired{false};
    std::function<void()> onCancel;
    std::optional<std::stop_callback<Fire>> registration;  // last: deregistered first
};

std::stop_source CancellationField::Get() const {
    const platform::MutexLock lock(mutex_);
    return source_;
}

void CancellationField::Replace(std::stop_source source) {
    const platform::MutexLock lock(mutex_);
    source_ = std::move(source);
    PruneLocked();
    for (const auto& watch : watches_) ArmLocked(watch);
}

void CancellationField::WatchCurrent(std::function<void()> onCancel) {
    const platform::MutexLock lock(mutex_);
    PruneLocked();
    auto watch = std::make_shared<Watch>(std::move(onCancel));
    watches_.push_back(watch);
    ArmLocked(watch);
}

// Registers on the source in place; runs the watch at once when it is already cancelled.
void CancellationField::ArmLocked(const std::shared_ptr<Watch>& watch) {
    if (watch->fired) return;
    watch->registration.reset();
    // Without a stop state nothing registers and the watch waits for Replace. On a cancelled
    // source onCancel runs inside this call, with mutex_ held.
    watch->registration.emplace(source_.get_token(), Watch::Fire{watch.get()});
}

void CancellationField::PruneLocked() {
    std::erase_if(watches_, [](const std::shared_ptr<Watch>& watch) { return watch->fired.load(); });
}

}  // namespace zentro::finder
