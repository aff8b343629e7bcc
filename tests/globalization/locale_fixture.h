// Runs each test from a process state with no working culture set.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "globalization/globalization_proxy.h"
#include "globalization/operation.h"

namespace zentro::testing {

using Proxy = globalization::GlobalizationProxy;
using Operation = std::u16string (*)(std::u16string_view);

class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override { globalization::SetWorkingCulture(nullptr); }
    void TearDown() override { globalization::SetWorkingCulture(nullptr); }
};

// One call in one culture, and the reply it must give.
struct OperationCase {
    std::u16string_view culture;
    Operation operation;
    std::u16string_view argument;
    std::u16string_view reply;
};

// Readable failure output for UTF-16 replies.
inline std::string Utf8(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "<%04X>", static_cast<unsigned>(c));
            out += escaped;
        }
    }
    return out;
}

inline void ExpectReply(const OperationCase& c) {
    SCOPED_TRACE(Utf8(c.culture) + " " + Utf8(c.argument));
    Proxy::SetCulture(c.culture);
    EXPECT_EQ(Utf8(c.operation(c.argument)), Utf8(c.reply));
}

}  // namespace zentro::testing
