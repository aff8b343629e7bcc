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
    for (std::size_t n = 0; n < 200; ++n) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        EXPECT_EQ(DecodeBase64(EncodeBase64U16(bytes)), bytes);
    }
    for (const char* bad : {"Zg=", "Zg===", "Z===", "Zm9v!A==", "Zh==", "Zm9=Yg=="})
        EXPECT_FALSE(DecodeBase64(std::string_view(bad))) << bad;
}

}  // namespace
