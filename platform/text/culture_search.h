// Culture-aware search: the comparison of the user's current culture (linguistic,
// case-sensitive), as opposed to comparing code units.
#pragma once

#include <cstddef>
#include <string_view>

namespace zentro::platform {

inline constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

// Position of the first match of `pattern` in `text`, or kNotFound. An empty pattern is
// found at 0; in an empty text only the empty pattern is found.
std::size_t CultureIndexOf(std::u16string_view text, std::u16string_view pattern);

}  // namespace zentro::platform
