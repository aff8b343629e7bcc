// Compiled by check.sh only, never built: with READ_WITHOUT_LOCK the analysis must reject it.
#include "platform/sync/mutex.h"

namespace {

class Counter {
public:
    void Add() {
        const zentro::platform::MutexLock lock(mutex_);
        ++count_;
    }
    int Read() {
#if defined(READ_WITHOUT_LOCK)
        return count_;
#else
        const zentro::platform::MutexLock lock(mutex_);
        return count_;
#endif
    }

private:
    zentro::platform::Mutex mutex_;
    int count_ ZENTRO_GUARDED_BY(mutex_) = 0;
};

}  // namespace

int main() {
    Counter counter;
    counter.Add();
    return counter.Read();
}
