// The locale options reader on arbitrary bytes: it either reads an object or refuses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "globalization/json.h"
#include "platform/text/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        zentro::globalization::FromJson<zentro::globalization::GlobalizationOptions>(
            zentro::platform::DecodeUtf8(bytes));
    } catch (const zentro::globalization::JsonReadError&) {
    }
    return 0;
}
