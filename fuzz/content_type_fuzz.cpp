// A response's Content-Type as any server may send it: parsing and rendering never fail, and
// a rendered text reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/http/media_type.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using zentro::platform::http::ParseMediaTypeHeader;
    const auto header = ParseMediaTypeHeader(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!header) return 0;
    const std::string rendered = header->ToString();
    const auto again = ParseMediaTypeHeader(rendered);
    if (!again || again->ToString() != rendered) std::abort();
    return 0;
}
