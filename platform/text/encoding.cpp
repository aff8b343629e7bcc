#include "platform/text/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

namespace zentro::platform {

namespace {

constexpr UChar32 kReplacement = 0xFFFD;

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decodes with one of ICU's Unicode converters, whose substitution for an invalid sequence
// is U+FFFD.
std::u16string Decode(const char* encoding, std::span<const std::uint8_t> bytes) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(encoding, &status));
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    std::u16string out(bytes.size() + 1, u'\0');
    const auto* source = reinterpret_cast<const char*>(bytes.data());
    const auto length = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), source,
                                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

}  // namespace

std::string EncodeUtf8(std::u16string_view text) {
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), kReplacement, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw std::runtime_error(u_errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string DecodeUtf8(std::span<const std::uint8_t> bytes) {
    // Each byte gives at most one UTF-16 unit.
    std::u16string out(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length,
                         reinterpret_cast<const char*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                         kReplacement, nullptr, &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING)
        throw std::runtime_error(u_errorName(status));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string ReadAllText(std::span<const std::uint8_t> bytes) {
    const auto startsWith = [&](std::initializer_list<std::uint8_t> mark) {
        return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
    };
    // UTF-32 LE before UTF-16 LE: its mark begins with the same two bytes.
    if (startsWith({0xFF, 0xFE, 0x00, 0x00})) return Decode("UTF-32LE", bytes.subspan(4));
    if (startsWith({0x00, 0x00, 0xFE, 0xFF})) return Decode("UTF-32BE", bytes.subspan(4));
    if (startsWith({0xFF, 0xFE})) return Decode("UTF-16LE", bytes.subspan(2));
    if (startsWith({0xFE, 0xFF})) return Decode("UTF-16BE", bytes.subspan(2));
    if (startsWith({0xEF, 0xBB, 0xBF})) return DecodeUtf8(bytes.subspan(3));
    return DecodeUtf8(bytes);
}

}  // namespace zentro::platform
