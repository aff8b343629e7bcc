#include "platform/net/io_service.h"

#include <pthread.h>

#include <asio/executor_work_guard.hpp>
#include <asio/ip/address_v4.hpp>
#include <atomic>
#include <exception>
#include <system_error>

#include "platform/pool/thread_start.h"
#include "platform/sync/mutex.h"

namespace zentro::platform {

namespace {

constexpr int kIoThreads = 2;

class IoThreads {
public:
    asio::io_context& Context() {
        if (running_.load(std::memory_order_acquire) < kIoThreads) StartMissing();
        return context_;
    }

private:
    // A thread that cannot be started is not counted; the context and its work guard stay
    // the same, so the threads started later serve the sockets made before.
    void StartMissing() {
        const MutexLock lock(mutex_);
        int running = running_.load();
        std::exception_ptr failure;
        while (running < kIoThreads) {
            try {
                StartLibraryThread([this] { Run(); }).detach();
            } catch (const std::system_error&) {
                failure = std::current_exception();
                break;
            }
            running_.store(++running, std::memory_order_release);
        }
        if (running == 0) std::rethrow_exception(failure);
    }

    void Run() {
        pthread_setname_np(pthread_self(), "zentro-io");
        for (;;) {
            try {
                context_.run();
                return;
            } catch (...) {
                // a handler's failure concerns its own operation only
            }
        }
    }

    asio::io_context context_;
    const asio::executor_work_guard<asio::io_context::executor_type> keepRunning_ =
        asio::make_work_guard(context_);
    Mutex mutex_;
    std::atomic<int> running_{0};  // written under mutex_
};

}  // namespace

namespace net {

asio::io_context& IoContext() {
    // Never destroyed: completion threads and pending operations may outlive main.
    static IoThreads* const threads = new IoThreads;
    return threads->Context();
}

asio::ip::udp::endpoint ToAsio(const IPEndPoint& endPoint) {
    return {asio::ip::address_v4(endPoint.address.bytes), endPoint.port};
}

IPEndPoint FromAsio(const asio::ip::udp::endpoint& endPoint) {
    const auto address = endPoint.address();
    return {IPAddress{address.is_v4() ? address.to_v4().to_bytes() : IPAddress::Any().bytes},
            endPoint.port()};
}

}  // namespace net
}  // namespace zentro::platform
