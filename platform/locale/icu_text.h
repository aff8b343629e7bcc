// Conversions between our UTF-16 strings and ICU's. Only the locale service includes this.
#pragma once

#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace zentro::platform::locale {

inline std::u16string FromIcu(const icu::UnicodeString& s) {
    return {s.getBuffer(), s.getBuffer() + s.length()};
}
// A read-only ICU view of `s`; `s` must outlive it.
inline icu::UnicodeString IcuView(std::u16string_view s) {
    return icu::UnicodeString(false, s.data(), static_cast<int32_t>(s.size()));
}
inline icu::UnicodeString IcuCopy(std::u16string_view s) {
    return icu::UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

}  // namespace zentro::platform::locale
