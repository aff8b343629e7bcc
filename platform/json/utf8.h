// UTF-16 <-> UTF-8 for JSON bytes. A lone surrogate becomes U+FFFD, as do bytes that
// are no UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace zentro::platform::json {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

}  // namespace zentro::platform::json
