// A lent string: read in place, copied only by a callee that keeps it.
#include <gtest/gtest.h>

#include <string>

#include "runtime/hstring.h"

namespace {

using zentro::runtime::HStringReference;
using zentro::runtime::View;

TEST(HStringReference, IsReadInPlaceAndCopiedWhenKept) {
    std::u16string text(u"picture\0text", 12);
    HSTRING kept = nullptr;
    {
        const HStringReference lent(text);
        std::uint32_t length = 0;
        EXPECT_EQ(WindowsGetStringRawBuffer(lent.get(), &length), text.c_str());
        EXPECT_EQ(length, 12u);
        ASSERT_EQ(WindowsDuplicateString(lent.get(), &kept), S_OK);
        EXPECT_NE(WindowsGetStringRawBuffer(kept, nullptr), text.c_str());
        EXPECT_EQ(WindowsDeleteString(lent.get()), S_OK);  // not the callee's to free: no effect
    }
    text.assign(u"overwritten!");
    EXPECT_EQ(View(kept), std::u16string_view(u"picture\0text", 12));
    EXPECT_EQ(WindowsGetStringRawBuffer(kept, nullptr)[12], u'\0');
    WindowsDeleteString(kept);
}

TEST(HStringReference, OfTheEmptyTextIsTheNullString) {
    const std::u16string empty;
    const HStringReference lent(empty);
    EXPECT_EQ(lent.get(), nullptr);
}

}  // namespace
