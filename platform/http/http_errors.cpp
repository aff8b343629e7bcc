/*
 * Converts an exception's what() text, read as UTF-8, to UTF-16 through DecodeUtf8.
 */
#include "platform/http/http_errors.h"

#include <string_view>

#include "platform/text/encoding.h"

namespace zentro::platform::http {

std::u16string Utf16Message(const std::exception& failure) {
    return DecodeUtf8(std::string_view(failure.what()));
}

}  // namespace zentro::platform::http
