// Controller replies from anyone on the network: recognising and parsing one never fails.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "finder/replies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the sender address text the broadcast reply is cut at.
    static const char16_t* const senders[] = {u"127.0.0.1", u"10.0.0.7", u"1", u" "};
    const std::span<const std::uint8_t> bytes(data, size);
    const char16_t* const sender = senders[size ? data[0] % 4 : 0];
    (void)zentro::finder::ReadBroadcastReply(bytes, sender);

    std::vector<std::uint8_t> buffer(1024, 0);
    std::copy_n(bytes.begin(), std::min<std::size_t>(size, buffer.size()), buffer.begin());
    (void)zentro::finder::ReadSsdpReply(buffer);
    return 0;
}
