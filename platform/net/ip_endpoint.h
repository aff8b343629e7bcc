// IPv4 addresses and end points, as plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zentro::platform {

struct IPAddress {
    std::array<std::uint8_t, 4> bytes{};

    static IPAddress Any() { return {}; }
    // Dotted-decimal IPv4 text; throws std::invalid_argument otherwise.
    static IPAddress Parse(std::string_view text);
    bool operator==(const IPAddress&) const = default;
};

struct IPEndPoint {
    IPAddress address;
    std::uint16_t port = 0;
    bool operator==(const IPEndPoint&) const = default;
};

}  // namespace zentro::platform
