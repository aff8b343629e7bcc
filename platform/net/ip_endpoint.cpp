#include "platform/net/ip_endpoint.h"

#include <asio/ip/address_v4.hpp>
#include <stdexcept>
#include <string>

namespace zentro::platform {

IPAddress IPAddress::Parse(std::string_view text) {
    asio::error_code error;
    const auto parsed = asio::ip::make_address_v4(std::string(text), error);
    if (error) throw std::invalid_argument("not an IPv4 address: " + std::string(text));
    return IPAddress{parsed.to_bytes()};
}

}  // namespace zentro::platform
