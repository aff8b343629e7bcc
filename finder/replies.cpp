/*
 * Turns received bytes into a controller's name and address by testing for a marker and cutting
 * between fixed texts. Each Read function decodes and hands over to its Parse function, which
 * returns nothing only when the marker test fails. A cut that finds no match gives an empty string
 * and does not reject the reply.
 */
#include "finder/replies.h"

#include "finder/get_between.h"
#include "platform/text/encoding.h"

namespace zentro::finder {

namespace {
constexpr std::u16string_view kSsdpMarker = u"Varuno";
constexpr std::u16string_view kNameStart = u"Varuno Zentro";
constexpr std::u16string_view kNameEnd = u"UPnP";
constexpr std::u16string_view kLocationStart = u"LOCATION:";
constexpr std::u16string_view kLineEnd = u"\r\n";
constexpr std::u16string_view kAddressStart = u"http://";
constexpr std::u16string_view kAddressEnd = u"/upnp.xml";

constexpr std::u16string_view kBroadcastMarker = u"VexNODE";
constexpr std::u16string_view kBroadcastNameStart = u"VexNODE: ";
constexpr std::u16string_view kBroadcastAddressEnd = u" ";
}  // namespace

std::optional<FoundController> ParseSsdpReply(std::u16string_view text) {
    if (text.find(kSsdpMarker) == std::u16string_view::npos) return std::nullopt;
    FoundController found;
    found.name = GetBetween(text, kNameStart, kNameEnd);
    const std::u16string line = GetBetween(text, kLocationStart, kLineEnd);
    found.address = GetBetween(line, kAddressStart, kAddressEnd);
    return found;
}

std::optional<FoundController> ReadSsdpReply(std::span<const std::uint8_t> receiveBuffer) {
    return ParseSsdpReply(platform::DecodeUtf8(receiveBuffer));
}

std::optional<FoundController> ParseBroadcastReply(std::u16string_view replyText, std::u16string_view ip) {
    if (replyText.find(kBroadcastMarker) == std::u16string_view::npos) return std::nullopt;
    FoundController found;
    found.name = GetBetween(replyText, kBroadcastNameStart, ip);
    // With ip "A", the reply "VexNODE: Den A:80 x" gives the name "Den " and the tail ":80", so
    // the address is "A:80". Without a blank after the address, just ip remains.
    const std::u16string tail = GetBetween(replyText, ip, kBroadcastAddressEnd);
    found.address = std::u16string(ip) + tail;
    return found;
}

std::optional<FoundController> ReadBroadcastReply(std::span<const std::uint8_t> payload,
                                                  std::u16string_view ip) {
    return ParseBroadcastReply(platform::ReadAllText(payload), ip);
}

}  // namespace zentro::finder
