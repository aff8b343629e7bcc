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

// None only when the type or the subtype is missing or not a token. An unquoted value runs
// to the next ';' (trailing blanks removed); a parameter that cannot be read, or whose name
// came before, is dropped alone.
std::optional<MediaTypeHeader> ParseMediaTypeHeader(std::string_view value);

}  // namespace zentro::platform::http
