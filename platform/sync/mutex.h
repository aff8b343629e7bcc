// A mutex and locks that Clang's thread-safety analysis can check (-Wthread-safety):
// libstdc++'s std::mutex carries no capability attributes. Fields a lock guards are marked
// ZENTRO_GUARDED_BY(mutex); condition waits are written as loops around CondVar::Wait, so
// the analysis sees the guarded reads under the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define ZENTRO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ZENTRO_THREAD_ANNOTATION(x)
#endif

#define ZENTRO_CAPABILITY(x) ZENTRO_THREAD_ANNOTATION(capability(x))
#define ZENTRO_SCOPED_CAPABILITY ZENTRO_THREAD_ANNOTATION(scoped_lockable)
#define ZENTRO_GUARDED_BY(x) ZENTRO_THREAD_ANNOTATION(guarded_by(x))
#define ZENTRO_PT_GUARDED_BY(x) ZENTRO_THREAD_ANNOTATION(pt_guarded_by(x))
#define ZENTRO_REQUIRES(...) ZENTRO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define ZENTRO_EXCLUDES(...) ZENTRO_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ZENTRO_ACQUIRE(...) ZENTRO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ZENTRO_RELEASE(...) ZENTRO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define ZENTRO_NO_THREAD_SAFETY_ANALYSIS ZENTRO_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace zentro::platform {

class ZENTRO_CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ZENTRO_ACQUIRE() { mutex_.lock(); }
    void Unlock() ZENTRO_RELEASE() { mutex_.unlock(); }

private:
    friend class CondVar;
    std::mutex mutex_;
};

// Holds `mutex` for its scope; Unlock and Lock let a scope leave it for a while.
class ZENTRO_SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ZENTRO_ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~MutexLock() ZENTRO_RELEASE() {
        if (held_) mutex_.Unlock();
    }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

    void Unlock() ZENTRO_RELEASE() {
        mutex_.Unlock();
        held_ = false;
    }
    void Lock() ZENTRO_ACQUIRE() {
        mutex_.Lock();
        held_ = true;
    }

private:
    friend class CondVar;
    Mutex& mutex_;
    bool held_ = true;
};

class CondVar {
public:
    // Releases the lock while waiting and holds it again on return; wakes may be spurious.
    void Wait(MutexLock& lock) {
        std::unique_lock native(lock.mutex_.mutex_, std::adopt_lock);
        done_.wait(native);
        native.release();
    }
    // False when `timeout` passed first.
    bool WaitFor(MutexLock& lock, std::chrono::steady_clock::duration timeout) {
        std::unique_lock native(lock.mutex_.mutex_, std::adopt_lock);
        const bool woken = done_.wait_for(native, timeout) == std::cv_status::no_timeout;
        native.release();
        return woken;
    }
    // False when `deadline` passed first.
    bool WaitUntil(MutexLock& lock, std::chrono::steady_clock::time_point deadline) {
        std::unique_lock native(lock.mutex_.mutex_, std::adopt_lock);
        const bool woken = done_.wait_until(native, deadline) == std::cv_status::no_timeout;
        native.release();
        return woken;
    }
    void NotifyOne() { done_.notify_one(); }
    void NotifyAll() { done_.notify_all(); }

private:
    std::condition_variable done_;
};

}  // namespace zentro::platform
