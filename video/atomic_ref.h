// A field that one thread replaces while others read it: one reference, written and read
// whole under a short lock. Null until first stored. (libstdc++ 12's atomic shared_ptr
// unlocks after a load without release ordering, so a load can race the next store.)
#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace zentro::video {

template <class T>
class AtomicRef {
public:
    std::shared_ptr<const T> Load() const {
        const std::lock_guard lock(mutex_);
        return ref_;
    }
    T Value() const {
        const auto ref = Load();
        return ref ? *ref : T{};
    }
    void Store(std::shared_ptr<const T> value) {
        const std::lock_guard lock(mutex_);
        ref_.swap(value);  // the old value is released after the lock
    }
    // Replaces the value with update(old), with no other writer between.
    template <class F>
    void Update(F update) {
        std::shared_ptr<const T> value;
        const std::lock_guard lock(mutex_);
        value = update(ref_);
        ref_.swap(value);
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const T> ref_;
};

}  // namespace zentro::video
