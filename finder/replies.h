// Recognising and parsing controller replies: pure functions of the received bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zentro::finder {

struct FoundController {
    std::u16string name;
    std::u16string address;
    bool operator==(const FoundController&) const = default;
};

// The SSDP receive buffer, decoded whole (what earlier datagrams left in it included).
// Nothing when it does not carry the maker's marker.
std::optional<FoundController> ParseSsdpReply(std::u16string_view text);
std::optional<FoundController> ReadSsdpReply(std::span<const std::uint8_t> receiveBuffer);

// A datagram on the reply port, from the sender whose address text is `ip`. Nothing when
// it does not carry the service marker.
std::optional<FoundController> ParseBroadcastReply(std::u16string_view replyText, std::u16string_view ip);
std::optional<FoundController> ReadBroadcastReply(std::span<const std::uint8_t> payload,
                                                  std::u16string_view ip);

}  // namespace zentro::finder
