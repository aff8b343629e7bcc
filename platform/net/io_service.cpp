#include "platform/net/io_service.h"

#include <pthread.h>

#include <asio/executor_work_guard.hpp>
#include <asio/ip/address_v4.hpp>
#include <thread>

namespace zentro::platform {

namespace {
constexpr int kIoThreads = 2;
}

namespace net {

asio::io_context& IoContext() {
    // Never destroyed: completion threads and pending operations may outlive main.
    static asio::io_context* const context = [] {
        auto* made = new asio::io_context;
        static const auto keepRunning = asio::make_work_guard(*made);
        for (int i = 0; i < kIoThreads; ++i) {
            std::thread([made] {
                pthread_setname_np(pthread_self(), "zentro-io");
                for (;;) {
                    try {
                        made->run();
                        return;
                    } catch (...) {
                        // a handler's failure concerns its own operation only
                    }
                }
            }).detach();
        }
        return made;
    }();
    return *context;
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
