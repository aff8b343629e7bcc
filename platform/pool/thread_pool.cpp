#include "platform/pool/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/pool/testing.h"

namespace zentro::platform {

namespace {

using namespace std::chrono_literals;

// Workers that are not blocked stay near the core count; blocked ones don't count, up to
// a generous cap on the whole pool.
constexpr int kMaxThreads = 512;
constexpr auto kIdleRetire = 10s;

std::atomic<int> failSkip{0};
std::atomic<int> failCount{0};
std::atomic<int> attempts{0};

std::thread StartThread(std::function<void()> body) {
    ++attempts;
    if (failSkip.load() > 0) {
        --failSkip;
    } else if (failCount.load() > 0) {
        --failCount;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread creation");
    }
    return std::thread(std::move(body));
}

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

    void Retry() {
        const std::lock_guard lock(mutex_);
        SpawnIfNeeded();
    }

    void LeaveBlocking() {
        const std::lock_guard lock(mutex_);
        --blocked_;
    }

    PoolCounts Counts() {
        const std::lock_guard lock(mutex_);
        return {threads_, blocked_, target_};
    }

private:
    // Called with the lock held. A worker that cannot be started (a thread limit) is not
    // counted: its task waits for a running worker, and the next call tries again.
    void SpawnIfNeeded() {
        const int queued = static_cast<int>(queue_.size());
        if (queued <= idle_ || threads_ - blocked_ >= target_ || threads_ >= kMaxThreads) return;
        try {
            StartThread([this] { Work(); }).detach();
        } catch (const std::system_error&) {
            return;
        }
        ++threads_;
        ++idle_;  // counted idle until it takes its first task
    }

    void Work() {
        pthread_setname_np(pthread_self(), "zentro-pool");
        std::unique_lock lock(mutex_);
        for (;;) {
            // The last worker stays: with none left, a task queued while no thread can be
            // started would wait for the next one.
            if (!wake_.wait_for(lock, kIdleRetire, [&] { return !queue_.empty(); }) && threads_ > 1) {
                --idle_;
                --threads_;
                return;
            }
            if (queue_.empty()) continue;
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
            SpawnIfNeeded();  // retries a start that failed while this task ran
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
void BlockingScope::StillWaiting() const { Pool::Instance().Retry(); }

PoolCounts PoolCountsNow() { return Pool::Instance().Counts(); }

void FailThreadCreationForTesting(int count, int skip) {
    failSkip = skip;
    failCount = count;
}

int ThreadCreationAttemptsForTesting() { return attempts; }

}  // namespace zentro::platform
