#include "platform/pool/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <system_error>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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
// A worker that has just run a task, while tasks come closer together than this, looks for
// the next one this long before it sleeps: a busy producer's submit then wakes nobody.
constexpr auto kSpin = 100us;
constexpr auto kRecent = 1ms;
constexpr int kMaxSpinners = 2;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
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
            const MutexLock lock(mutex_);
            queue_.push_back(std::move(task));
            queued_.store(queue_.size(), std::memory_order_release);
            const auto now = std::chrono::steady_clock::now();
            recentGap_ = now - lastSubmit_;
            lastSubmit_ = now;
            // Each spinner takes a task once it holds the lock; only tasks beyond them need
            // a sleeper.
            wake = idle_ > spinning_ && static_cast<int>(queue_.size()) > spinning_;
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
        return {threads_, blocked_, target_, spinning_};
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
        bool busy = false;  // ran a task since it last slept
        for (;;) {
            // The last worker stays: with none left, a task queued while no thread can be
            // started would wait for the next one.
            if (!(busy && Spin()) && !AwaitTask(lock) && threads_ > 1) {
                --idle_;
                --threads_;
                return;
            }
            if (queue_.empty()) {
                busy = false;
                continue;
            }
            Task task = std::move(queue_.front());
            queue_.pop_front();
            queued_.store(queue_.size(), std::memory_order_relaxed);
            --idle_;
            busy = true;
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

    // True when a task is queued after a short spin outside the lock. Only while tasks have
    // been coming close together, by a few workers at a time, and never for longer than
    // kSpin, so an idle process burns nothing. A spinner turns into a sleeper only here,
    // under the lock and after looking at the queue, so no submit that counted on it is lost.
    bool Spin() ZENTRO_REQUIRES(mutex_) {
        if (!queue_.empty()) return true;
        if (spinning_ >= kMaxSpinners || recentGap_ > kSpin ||
            std::chrono::steady_clock::now() - lastSubmit_ > kRecent)
            return false;
        ++spinning_;
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (;;) {
            mutex_.Unlock();  // the caller's lock is held again on return
            while (queued_.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
                Pause();
            mutex_.Lock();
            // Another spinner may have taken the task first.
            if (!queue_.empty() || std::chrono::steady_clock::now() >= until) break;
        }
        --spinning_;
        return !queue_.empty();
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
    std::atomic<std::size_t> queued_{0};  // the queue's length, for spinners outside the lock
    std::chrono::steady_clock::time_point lastSubmit_ ZENTRO_GUARDED_BY(mutex_);
    std::chrono::steady_clock::duration recentGap_ ZENTRO_GUARDED_BY(mutex_) = kIdleRetire;
    int spinning_ ZENTRO_GUARDED_BY(mutex_) = 0;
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
