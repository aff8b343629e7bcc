// A Content-Type header value: media type and parameters as received, and its text form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentro::platform::http {

struct MediaTypeParameter {
    std::string name;
    std::optional<std::string> value;  // as received, quotes included
};

struct MediaTypeHeader {
    std::string mediaType;
    std::vector<MediaTypeParameter> parameters;

    // The media type, then "; name=value" (or "; name") per parameter.
    std::string ToString() const;
};

// None when `value` is not `type/subtype *(; parameter)`.
std::optional<MediaTypeHeader> ParseMediaTypeHeader(std::string_view value);

}  // namespace zentro::platform::http
