#include "platform/pool/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zentro::platform {

namespace {

using namespace std::chrono_literals;

// Workers that are not blocked stay near the core count; blocked ones don't count, up to
// a generous cap on the whole pool.
constexpr int kMaxThreads = 512;
constexpr auto kIdleRetire = 10s;

class Pool {
public:
    static Pool& Instance() {
        static Pool* const pool = new Pool;  // never destroyed: detached workers outlive main
        return *pool;
    }

    void Submit(Task task) {
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
            wake = idle_ > 0;
            SpawnIfNeeded();
        }
        // Outside the lock, so the woken worker does not at once block on it.
        if (wake) wake_.notify_one();
    }

    void EnterBlocking() {
        const std::lock_guard lock(mutex_);
        ++blocked_;
        SpawnIfNeeded();
    }

    void LeaveBlocking() {
        const std::lock_guard lock(mutex_);
        --blocked_;
    }

    PoolCounts Counts() {
        const std::lock_guard lock(mutex_);
        return {threads_, blocked_};
    }

private:
    // Called with the lock held.
    void SpawnIfNeeded() {
        const int queued = static_cast<int>(queue_.size());
        if (queued <= idle_ || threads_ - blocked_ >= target_ || threads_ >= kMaxThreads) return;
        ++threads_;
        ++idle_;  // counted idle until it takes its first task
        std::thread([this] { Work(); }).detach();
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!wake_.wait_for(lock, kIdleRetire, [&] { return !queue_.empty(); })) {
                --idle_;
                --threads_;
                return;
            }
            Task task = std::move(queue_.front());
            queue_.pop_front();
            --idle_;
            lock.unlock();
            try {
                task();
            } catch (...) {
            }
            task = nullptr;  // destroy captures outside the lock
            lock.lock();
            ++idle_;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    int threads_ = 0;
    int idle_ = 0;
    int blocked_ = 0;
    const int target_ = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
};

}  // namespace

void RunAsync(Task task) { Pool::Instance().Submit(std::move(task)); }

void RunAsync(Task task, std::stop_token token) {
    Pool::Instance().Submit([task = std::move(task), token = std::move(token)] {
        if (!token.stop_requested()) task();
    });
}

BlockingScope::BlockingScope() { Pool::Instance().EnterBlocking(); }
BlockingScope::~BlockingScope() { Pool::Instance().LeaveBlocking(); }

PoolCounts PoolCountsNow() { return Pool::Instance().Counts(); }

}  // namespace zentro::platform
