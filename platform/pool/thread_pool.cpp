#include "platform/pool/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <system_error>
#include <thread>

#include "platform/pool/testing.h"
#include "platform/pool/thread_start.h"
#include "platform/sync/mutex.h"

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
            const MutexLock lock(mutex_);
            queue_.push_back(std::move(task));
            wake = idle_ > 0;
            SpawnIfNeeded();
        }
        // Outside the lock, so the woken worker does not at once block on it.
        if (wake) wake_.NotifyOne();
    }

    void EnterBlocking() {
        const MutexLock lock(mutex_);
        ++blocked_;
        SpawnIfNeeded();
    }

    void Retry() {
        const MutexLock lock(mutex_);
        SpawnIfNeeded();
    }

    void LeaveBlocking() {
        const MutexLock lock(mutex_);
        --blocked_;
    }

    PoolCounts Counts() {
        const MutexLock lock(mutex_);
        return {threads_, blocked_, target_};
    }

private:
    // A worker that cannot be started (a thread limit) is not counted: its task waits for a
    // running worker, and the next call tries again.
    void SpawnIfNeeded() ZENTRO_REQUIRES(mutex_) {
        const int queued = static_cast<int>(queue_.size());
        if (queued <= idle_ || threads_ - blocked_ >= target_ || threads_ >= kMaxThreads) return;
        try {
            StartLibraryThread([this] { Work(); }).detach();
        } catch (const std::system_error&) {
            return;
        }
        ++threads_;
        ++idle_;  // counted idle until it takes its first task
    }

    void Work() {
        pthread_setname_np(pthread_self(), "zentro-pool");
        MutexLock lock(mutex_);
        for (;;) {
            // The last worker stays: with none left, a task queued while no thread can be
            // started would wait for the next one.
            if (!AwaitTask(lock) && threads_ > 1) {
                --idle_;
                --threads_;
                return;
            }
            if (queue_.empty()) continue;
            Task task = std::move(queue_.front());
            queue_.pop_front();
            --idle_;
            lock.Unlock();
            try {
                task();
            } catch (...) {
            }
            task = nullptr;  // destroy captures outside the lock
            lock.Lock();
            ++idle_;
            SpawnIfNeeded();  // retries a start that failed while this task ran
        }
    }

    // False when no task came within the idle time.
    bool AwaitTask(MutexLock& lock) ZENTRO_REQUIRES(mutex_) {
        const auto until = std::chrono::steady_clock::now() + kIdleRetire;
        while (queue_.empty())
            if (!wake_.WaitUntil(lock, until)) return !queue_.empty();
        return true;
    }

    Mutex mutex_;
    CondVar wake_;
    std::deque<Task> queue_ ZENTRO_GUARDED_BY(mutex_);
    int threads_ ZENTRO_GUARDED_BY(mutex_) = 0;
    int idle_ ZENTRO_GUARDED_BY(mutex_) = 0;
    int blocked_ ZENTRO_GUARDED_BY(mutex_) = 0;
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

}  // namespace zentro::platform
