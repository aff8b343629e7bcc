#include "platform/pool/timer.h"

#include <asio/steady_timer.hpp>
#include <mutex>

#include "platform/net/io_service.h"

namespace zentro::platform {

struct ThreadPoolTimer::Impl {
    std::mutex mutex;  // asio timers take one caller at a time
    asio::steady_timer timer{net::IoContext()};
};

ThreadPoolTimer::ThreadPoolTimer(Task handler, std::chrono::milliseconds delay)
    : impl_(std::make_shared<Impl>()) {
    const std::lock_guard lock(impl_->mutex);
    impl_->timer.expires_after(delay);
    impl_->timer.async_wait([impl = impl_, handler = std::move(handler)](const asio::error_code& error) {
        if (!error) RunAsync(handler);
    });
}

ThreadPoolTimer::~ThreadPoolTimer() { Cancel(); }

void ThreadPoolTimer::Cancel() {
    const std::lock_guard lock(impl_->mutex);
    impl_->timer.cancel();
}

}  // namespace zentro::platform
