// Polls a condition that no event announces: a socket having been closed, a counter that
// other threads move.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace zentro::testing {

// True once `condition` holds; false when `deadline` passed first.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::steady_clock::duration deadline = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a poll, not a wait for an event
    }
    return true;
}

}  // namespace zentro::testing
