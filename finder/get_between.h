// Marker-text extraction with the comparison of the user's current culture.
#pragma once

#include <string>
#include <string_view>

namespace zentro::finder {

// The text after the first `start` up to the first `end` behind it; empty when either is
// missing. Nothing is trimmed.
std::u16string GetBetween(std::u16string_view text, std::u16string_view start, std::u16string_view end);

}  // namespace zentro::finder
