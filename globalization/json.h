// JSON text of the locale contracts: the exact writer, the request reader and the
// one-member replies.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "globalization/contracts.h"

namespace zentro::globalization {

// A text that cannot be read as the contract asked for.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::u16string ToJson(std::nullopt_t);
std::u16string ToJson(const DateFormat& value);
std::u16string ToJson(const DatePattern& value);
std::u16string ToJson(const NumberPattern& value);
std::u16string ToJson(const GlobalizationError& value);
std::u16string ToJson(const std::vector<std::u16string>& value);

// Reads `text` as a Contract; none for the JSON text null; throws JsonReadError.
template <class Contract>
std::optional<Contract> FromJson(std::u16string_view text);
template <>
std::optional<GlobalizationOptions> FromJson<GlobalizationOptions>(std::u16string_view text);

using PropertyValue = std::variant<double, bool, std::int32_t, std::u16string, std::vector<std::u16string>>;
// {"KEY":VALUE}; `text` is the value's ready text, or none to make it from the value.
std::u16string ToJsonProperty(const PropertyValue& value, std::u16string_view key,
                              std::optional<std::u16string_view> text);

}  // namespace zentro::globalization
