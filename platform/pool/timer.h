// A one-shot timer whose handler runs on a pool task, unless the timer is cancelled (or
// destroyed) first.
#pragma once

#include <chrono>
#include <memory>

#include "platform/pool/thread_pool.h"

namespace zentro::platform {

class ThreadPoolTimer {
public:
    ThreadPoolTimer(Task handler, std::chrono::milliseconds delay);
    ~ThreadPoolTimer();  // cancels
    ThreadPoolTimer(const ThreadPoolTimer&) = delete;
    ThreadPoolTimer& operator=(const ThreadPoolTimer&) = delete;

    void Cancel();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace zentro::platform
