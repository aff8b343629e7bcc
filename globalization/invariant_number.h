// Numbers of request members read in the invariant culture.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentro::globalization {

// A whole number within 64 bits; sign, decimal point and exponent allowed.
std::optional<std::int64_t> ReadWholeNumber(std::string_view text);
// A decimal floating-point number, or "INF" / "-INF".
std::optional<double> ReadDouble(std::string_view text);

}  // namespace zentro::globalization
