/*
 * Checks the encoder against fixed vectors and its own decoder, in narrow and UTF-16 text, and
 * checks that malformed text is refused.
 */
#include "platform/base64/base64.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace zentro::platform;

std::span<const std::uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Base64, EncodesTheStandardVectors) {
    // The last vector splits into the six-bit values 63, 63, 59 and 61, so it reaches the end of
    // the alphabet.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"},
                                                           {"\xff\xfe\xfd", "//79"}};
    for (const auto& [in, out] : vectors) {
        EXPECT_EQ(EncodeBase64(Bytes(in)), out);
        const std::string expected = out;
        EXPECT_EQ(EncodeBase64U16(Bytes(in)), std::u16string(expected.begin(), expected.end()));
    }
}

TEST(Base64, RoundTripsEveryLengthAndRejectsMalformedText) {
    std::mt19937 random(7);
    // Above 100 the step is 7, one more than a multiple of three, so all three padding forms keep
    // coming up.
    for (std::size_t n = 0; n < 600; n += n < 100 ? 1 : 7) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        const std::u16string wide = EncodeBase64U16(bytes);
        const std::string narrow = EncodeBase64(bytes);  // another code path for the same text
        EXPECT_EQ(wide, std::u16string(narrow.begin(), narrow.end())) << n;
        EXPECT_EQ(DecodeBase64(wide), bytes) << n;
    }
    // In order: too little padding, too much, a lone character, one outside the alphabet, leftover
    // bits that are not zero, padding before the end.
    for (const char* bad : {"Zg=", "Zg===", "Z===", "Zm9v!A==", "Zh==", "Zm9=Yg=="})
        EXPECT_FALSE(DecodeBase64(std::string_view(bad))) << bad;
}

}  // namespace
