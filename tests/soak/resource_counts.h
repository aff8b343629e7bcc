// What the process holds open: file descriptors (sockets among them) and threads, read from
// /proc/self. Soak tests compare a count taken after a warm-up with one taken after the load.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>

namespace zentro::testing {

struct ResourceCounts {
    int threads = 0;
    std::map<int, std::string> fds;  // descriptor -> what it refers to

    int Sockets() const {
        int n = 0;
        for (const auto& [fd, target] : fds) n += target.starts_with("socket:");
        return n;
    }
    bool AtMost(const ResourceCounts& o) const { return threads <= o.threads && fds.size() <= o.fds.size(); }
    bool operator==(const ResourceCounts& o) const { return threads == o.threads && fds == o.fds; }
};

inline void PrintTo(const ResourceCounts& c, std::ostream* os) {
    *os << c.threads << " threads, " << c.fds.size() << " descriptors (" << c.Sockets() << " sockets):";
    for (const auto& [fd, target] : c.fds) *os << " " << fd << "=" << target;
}

inline ResourceCounts CountResources() {
    namespace fs = std::filesystem;
    ResourceCounts counts;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        (void)task;
        ++counts.threads;
    }
    // The iterator's own descriptor is among them, in every count alike.
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const fs::path target = fs::read_symlink(entry.path(), error);
        counts.fds.emplace(std::stoi(entry.path().filename().string()), error ? "?" : target.string());
    }
    return counts;
}

// Nothing announces that a socket was closed or a thread has ended: poll, with a deadline.
inline constexpr auto kPollInterval = std::chrono::milliseconds(50);

// The counts once they have held still for a few polls: the warm-up's work has ended.
inline ResourceCounts SettledCounts(std::chrono::seconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    ResourceCounts last = CountResources();
    for (int still = 0; still < 4 && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(kPollInterval);
        const ResourceCounts now = CountResources();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}

// Waits until no more is open than in `baseline`. Idle pool workers retire after ten
// seconds, so the deadline is generous. Returns the last counts.
inline ResourceCounts WaitForCountsBackTo(const ResourceCounts& baseline,
                                          std::chrono::seconds deadline = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    ResourceCounts now = CountResources();
    while (!now.AtMost(baseline) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(kPollInterval);
        now = CountResources();
    }
    return now;
}

}  // namespace zentro::testing
