// An ordered list of host callbacks, called one after the other with the same arguments.
// A failing entry ends the call: later entries are skipped and the failure passes out.
#pragma once

#include <functional>
#include <vector>

namespace zentro::finder {

template <class... Args>
class CallbackList {
public:
    using Callback = std::function<void(Args...)>;

    // A missing callback leaves the list as it was; the same one twice is two entries.
    void Append(Callback callback) {
        if (callback) entries_.push_back(std::move(callback));
    }
    bool Empty() const { return entries_.empty(); }

    // The entries present when the call begins; each is copied first, since a callback may
    // append to the list while it runs.
    void operator()(Args... args) const {
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            const Callback entry = entries_[i];
            entry(args...);
        }
    }

private:
    std::vector<Callback> entries_;
};

}  // namespace zentro::finder
