// A reference that one thread replaces while others read it, copied whole under a short
// lock; null until first stored. (libstdc++ 12's atomic shared_ptr unlocks after a load
// without release ordering, so a load can race the next store; the thread sanitizer cannot
// see into it either.)
#pragma once

#include <memory>
#include <utility>

#include "platform/sync/mutex.h"

namespace zentro::platform {

template <class T>
class SharedRef {
public:
    std::shared_ptr<const T> Load() const {
        const MutexLock lock(mutex_);
        return ref_;
    }
    // A copy of the value; T{} while none is stored.
    T Value() const {
        const auto ref = Load();
        return ref ? *ref : T{};
    }
    void Store(std::shared_ptr<const T> value) {
        const MutexLock lock(mutex_);
        ref_.swap(value);  // the old value is released after the lock
    }
    // Replaces the value with update(old), with no other writer between.
    template <class F>
    void Update(F update) {
        std::shared_ptr<const T> value;  // the old value, released after the lock
        const MutexLock lock(mutex_);
        value = update(ref_);
        ref_.swap(value);
    }

private:
    mutable Mutex mutex_;
    std::shared_ptr<const T> ref_ ZENTRO_GUARDED_BY(mutex_);
};

}  // namespace zentro::platform
