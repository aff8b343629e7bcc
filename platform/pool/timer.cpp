/*
 * Starts an asio wait on construction and passes the handler to RunAsync when the delay ends.
 * Cancel and the destructor end the wait with an error instead, which drops the handler.
 */
#include "platform/pool/timer.h"

#include <asio/steady_timer.hpp>

#include "platform/net/io_service.h"
#include "platform/sync/mutex.h"

namespace zentro::platform {

struct ThreadPoolTimer::Impl {
    Mutex mutex;  // asio timers take one caller at a time
    asio::steady_timer timer ZENTRO_GUARDED_BY(mutex){net::IoContext()};
};

ThreadPoolTimer::ThreadPoolTimer(Task handler, std::chrono::milliseconds delay)
    : impl_(std::make_shared<Impl>()) {
    const MutexLock lock(impl_->mutex);
    impl_->timer.expires_after(delay);
    // The wait keeps its own reference to Impl, so the mutex and timer last until it completes,
    // even after the ThreadPoolTimer is gone.
    impl_->timer.async_wait([impl = impl_, handler = std::move(handler)](const asio::error_code& error) {
        if (!error) RunAsync(handler);
    });
}

ThreadPoolTimer::~ThreadPoolTimer() { Cancel(); }

void ThreadPoolTimer::Cancel() {
    const MutexLock lock(impl_->mutex);
    impl_->timer.cancel();
}

}  // namespace zentro::platform
