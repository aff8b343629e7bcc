// The I/O completion threads: one io_context with threads of its own, made on first use
// and kept for the life of the process.
#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "platform/net/ip_endpoint.h"

namespace zentro::platform::net {

// Throws std::system_error while no I/O thread can be started (a thread limit); a thread
// that could not be started is tried again at a later call. Once one runs, never throws.
asio::io_context& IoContext();

asio::ip::udp::endpoint ToAsio(const IPEndPoint& endPoint);
IPEndPoint FromAsio(const asio::ip::udp::endpoint& endPoint);

}  // namespace zentro::platform::net
