// The failure matrix of the eleven operations, the culture switch and the binary form.
#include <cstdlib>
#include <stdexcept>

#include "locale_fixture.h"
#include "platform/locale/culture.h"
#include "runtime/classes.h"
#include "runtime/com_ptr.h"
#include "runtime/hstring.h"
#include "zentro/abi.h"

namespace zentro::testing {
namespace {

// The reply for options that are not readable JSON of the expected shape. Its code is 0 whichever
// operation answers, unlike the other failures, whose codes depend on the operation.
constexpr std::u16string_view kUnreadable = u"{\"code\":0,\"message\":\"Could not deserialize options\"}";

// One operation and argument with the reply expected in each of the two culture states. The views
// refer to string literals, so they stay valid for the whole run.
struct MatrixCase {
    const char* name;
    // Points to a static member function, so it is called without a Proxy object.
    Operation operation;
    std::u16string_view argument;
    std::u16string_view withoutCulture;
    std::u16string_view withCulture;  // with "en-US" set
};

// With no culture, with the text null, with an empty or non-JSON text, with {}.
const MatrixCase kMatrix[] = {
    {"FormatDate", &Proxy::FormatDate, u"", kUnreadable, kUnreadable},
    {"FormatDate", &Proxy::FormatDate, u"nope", kUnreadable, kUnreadable},
    {"FormatDate", &Proxy::FormatDate, u"null", u"{\"code\":1,\"message\":\"No options were given\"}",
     u"{\"code\":1,\"message\":\"No options were given\"}"},
    {"FormatDate", &Proxy::FormatDate, u"{}", u"{\"code\":1,\"message\":\"No culture has been set\"}",
     u"{\"value\":\"Wednesday, December 31, 1969 at 7:00:00\u202fPM\"}"},
    {"GetDateNames", &Proxy::GetDateNames, u"", kUnreadable, kUnreadable},
    {"GetDateNames", &Proxy::GetDateNames, u"null", u"{\"code\":0,\"message\":\"No options were given\"}",
     u"{\"code\":0,\"message\":\"No options were given\"}"},
    {"GetDateNames", &Proxy::GetDateNames, u"{}", u"{\"code\":0,\"message\":\"No culture has been set\"}",
     u"{\"value\":[\"January\",\"February\",\"March\",\"April\",\"May\",\"June\",\"July\",\"August\","
     u"\"September\",\"October\",\"November\",\"December\",\"\"]}"},
    {"GetDatePattern", &Proxy::GetDatePattern, u"{", kUnreadable, kUnreadable},
    {"GetDatePattern", &Proxy::GetDatePattern, u"null",
     u"{\"code\":3,\"message\":\"No culture has been set\"}",
     u"{\"code\":3,\"message\":\"No options were given\"}"},
    {"GetFirstDayOfWeek", &Proxy::GetFirstDayOfWeek, u"",
     u"{\"code\":0,\"message\":\"No culture has been set\"}", u"{\"value\":1}"},
    {"GetFirstDayOfWeek", &Proxy::GetFirstDayOfWeek, u"not json",
     u"{\"code\":0,\"message\":\"No culture has been set\"}", u"{\"value\":1}"},
    {"GetLocaleName", &Proxy::GetLocaleName, u"", u"{\"code\":0,\"message\":\"No culture has been set\"}",
     u"{\"value\":\"en-US\"}"},
    {"GetLocaleName", &Proxy::GetLocaleName, u"null", u"{\"code\":0,\"message\":\"No culture has been set\"}",
     u"{\"value\":\"en-US\"}"},
    {"GetNumberPattern", &Proxy::GetNumberPattern, u"", kUnreadable, kUnreadable},
    {"GetNumberPattern", &Proxy::GetNumberPattern, u"null",
     u"{\"code\":3,\"message\":\"No culture has been set\"}",
     u"{\"code\":3,\"message\":\"No options were given\"}"},
    {"GetNumberPattern", &Proxy::GetNumberPattern, u"{}",
     u"{\"code\":3,\"message\":\"No culture has been set\"}",
     u"{\"decimal\":\".\",\"fraction\":0,\"grouping\":\",\",\"negative\":\"-\",\"pattern\":\"\",\"positive\":"
     u"\"\","
     u"\"rounding\":0,\"symbol\":\".\"}"},
    {"IsDaylightSaving", &Proxy::IsDaylightSaving, u"", kUnreadable, kUnreadable},
    {"IsDaylightSaving", &Proxy::IsDaylightSaving, u"null", kUnreadable, kUnreadable},
    {"IsDaylightSaving", &Proxy::IsDaylightSaving, u"{}", u"{\"dst\":false}", u"{\"dst\":false}"},
    {"FormatNumber", &Proxy::FormatNumber, u"[]", kUnreadable, kUnreadable},
    {"FormatNumber", &Proxy::FormatNumber, u"null", u"{\"code\":1,\"message\":\"No options were given\"}",
     u"{\"code\":1,\"message\":\"No options were given\"}"},
    {"FormatNumber", &Proxy::FormatNumber, u"{}", u"{\"value\":\"0.00\"}", u"{\"value\":\"0.00\"}"},
    {"ParseDate", &Proxy::ParseDate, u"", kUnreadable, kUnreadable},
    {"ParseDate", &Proxy::ParseDate, u"null", u"{\"code\":2,\"message\":\"No options were given\"}",
     u"{\"code\":2,\"message\":\"No options were given\"}"},
    {"ParseDate", &Proxy::ParseDate, u"{}", u"{\"code\":0,\"message\":\"DateString is empty\"}",
     u"{\"code\":0,\"message\":\"DateString is empty\"}"},
    {"ParseDate", &Proxy::ParseDate, u"{\"dateString\":\"1/2/24\"}",
     u"{\"code\":2,\"message\":\"No culture has been set\"}",
     u"{\"code\":2,\"message\":\"the text does not match the date pattern\"}"},
    {"ParseNumber", &Proxy::ParseNumber, u"\"text\"", kUnreadable, kUnreadable},
    {"ParseNumber", &Proxy::ParseNumber, u"null", u"{\"code\":2,\"message\":\"No options were given\"}",
     u"{\"code\":2,\"message\":\"No options were given\"}"},
    {"ParseNumber", &Proxy::ParseNumber, u"{}", u"{\"code\":0,\"message\":\"NumberString is empty\"}",
     u"{\"code\":0,\"message\":\"NumberString is empty\"}"},
    {"ParseNumber", &Proxy::ParseNumber, u"{\"numberString\":\"1,234.5\"}", u"{\"value\":1234.5}",
     u"{\"value\":1234.5}"},
};

// The rows fix which check comes first. FormatDate reports null options even without a culture,
// but GetDatePattern and GetNumberPattern then report the missing culture. ParseDate notices an
// empty dateString before it asks for a culture. GetFirstDayOfWeek and GetLocaleName accept text
// that is not JSON, and FormatNumber, ParseNumber and IsDaylightSaving answer without a culture.
// Moving a check inside an operation therefore changes replies a host may depend on.
TEST_F(LocaleTest, FailureMatrixFollowsTheOrderOfChecks) {
    for (const MatrixCase& c : kMatrix) {
        // Names and arguments repeat across rows, so both go into the trace to identify a failing
        // one.
        SCOPED_TRACE(std::string(c.name) + " " + Utf8(c.argument));
        // The previous row left en-US set. Clearing goes through SetWorkingCulture because
        // Proxy::SetCulture rejects an empty name instead of resetting.
        globalization::SetWorkingCulture(nullptr);
        // Both sides are converted to UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(Utf8(c.operation(c.argument)), Utf8(c.withoutCulture));
        Proxy::SetCulture(u"en-US");
        // The same argument again, now with a culture. For FormatDate with {} the missing date
        // counts as zero, the start of 1970 in UTC, which a zone five hours behind shows as 7 PM
        // on December 31, 1969.
        EXPECT_EQ(Utf8(c.operation(c.argument)), Utf8(c.withCulture));
    }
}

// A rejected name must leave the state as it was, tried first with no culture set and then with
// one.
TEST_F(LocaleTest, UnknownCultureKeepsThePreviousOne) {
    // Well-formed tags are refused too when no such culture is known: en-ZZ has a real language
    // with an unknown region, and en-Cyrl-US an unlikely script. The underscore form en_US is not
    // accepted here either.
    for (const std::u16string_view name : {u"en_US", u"", u"xx-XX", u"en-ZZ", u"not a culture", u"und",
                                           u"en-Cyrl-US", u"xx-valencia", u"en-US-abcde"}) {
        EXPECT_THROW(Proxy::SetCulture(name), std::invalid_argument) << Utf8(name);
        // Asked after each refusal, so that one bad name which slipped through is caught at once
        // and not hidden by the next.
        EXPECT_EQ(Proxy::GetLocaleName(u""), u"{\"code\":0,\"message\":\"No culture has been set\"}");
    }
    const std::pair<std::u16string_view, std::u16string_view> known[] = {
        {u"EN-us", u"en-US"},
        {u"de-DE", u"de-DE"},
        // Canonical forms ICU has data for: aliases, an implied script, a variant of a culture.
        {u"en-Latn-US", u"en-US"},
        {u"ji", u"yi"},
        {u"iw-IL", u"he-IL"},
        {u"ca-ES-valencia", u"ca-ES-valencia"},
        {u"sr-Latn-RS", u"sr-Latn-RS"},
        {u"zh-Hant-TW", u"zh-Hant-TW"}};
    // The reply carries the canonical name and not the one passed in: after "EN-us" it is "en-US",
    // and after "ji" it is "yi".
    for (const auto& [name, canonical] : known) {
        Proxy::SetCulture(name);
        EXPECT_EQ(Proxy::GetLocaleName(u""), u"{\"value\":\"" + std::u16string(canonical) + u"\"}");
    }
    EXPECT_THROW(Proxy::SetCulture(u"xx-XX"), std::invalid_argument);
    // This is the last row of the table above, the culture in force when the refused call came.
    // Adding a row at the end of the table means changing this value too.
    EXPECT_EQ(Proxy::GetLocaleName(u""), u"{\"value\":\"zh-Hant-TW\"}");
}

TEST(LocaleService, CultureOnceMadeIsKeptUnderEachName) {
    using platform::locale::Culture;
    // Held for the whole test, so an equal pointer later means the same object and not a new one
    // at a reused address.
    const std::shared_ptr<const Culture> first = Culture::Find(u"de-DE");
    // Another culture is looked up in between, so remembering just the latest one would not be
    // enough to pass.
    Culture::Find(u"fr-FR");
    EXPECT_EQ(Culture::Find(u"de-DE"), first);
    EXPECT_EQ(Culture::Find(u"DE-de"), first);
    // Different spellings of one culture share the object: letter case does not matter, and
    // neither does a script the language already implies.
    EXPECT_EQ(Culture::Find(u"de-Latn-DE"), first);
}

// A POSIX name reads as language_REGION.codeset@modifier. The codeset is dropped, and the modifier
// decides the rest: latin and cyrillic become a script between language and region, valencia a
// variant after the region, and euro disappears. So "sr_RS.UTF-8@latin" gives sr-Latn-RS. C and
// POSIX name no language and give the empty tag, with or without a codeset.
TEST(LocaleService, PosixLocaleNamesReadAsTheTagTheyStandFor) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"sr_RS@latin", "sr-Latn-RS"},
        {"sr_RS.UTF-8@latin", "sr-Latn-RS"},
        {"uz_UZ.UTF-8@cyrillic", "uz-Cyrl-UZ"},
        {"de_DE.ISO-8859-15@euro", "de-DE"},
        {"ca_ES.UTF-8@valencia", "ca-ES-valencia"},
        {"en_US.UTF-8", "en-US"},
        {"sr_RS", "sr-RS"},
        {"C", ""},
        {"POSIX", ""},
        {"C.UTF-8", ""},
    };
    for (const auto& [id, tag] : cases) EXPECT_EQ(platform::locale::Culture::TagOfPosixLocale(id), tag) << id;
}

using runtime::ComPtr;
using runtime::HString;

// Fetches the static interface from the activation factory itself, so no instance is created. It
// uses EXPECT because ASSERT cannot return from a function with a result; the caller has to test
// the pointer before using it.
ComPtr<GlobalizationProxy::IGlobalizationProxyStatic> Statics() {
    const HString name(runtime::kGlobalizationClassName);
    IActivationFactory* factory = nullptr;
    EXPECT_EQ(DllGetActivationFactory(name.get(), &factory), S_OK);
    return ComPtr<IActivationFactory>::Attach(factory).As<GlobalizationProxy::IGlobalizationProxyStatic>();
}

TEST_F(LocaleTest, BinaryFormAnswersThroughTheActivationEntry) {
    const auto statics = Statics();
    ASSERT_TRUE(statics);
    const HString german(u"de-DE");
    ASSERT_EQ(statics->SetCulture(german.get()), S_OK);
    const HString unknown(u"xx-XX");
    // The exception seen by direct callers of Proxy::SetCulture arrives here as E_INVALIDARG. The
    // culture stays de-DE, which the last reply of this test confirms.
    EXPECT_EQ(statics->SetCulture(unknown.get()), E_INVALIDARG);

    // No currency is named, so the culture supplies the euro, and German rules turn 1234.5 into
    // 1.234,50 with a no-break space before the sign.
    const HString options(u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}");
    // A junk handle: the call must overwrite the out parameter without reading or freeing what was
    // there.
    HSTRING reply = reinterpret_cast<HSTRING>(std::uintptr_t{1});
    ASSERT_EQ(statics->FormatNumber(options.get(), &reply), S_OK);
    EXPECT_EQ(runtime::View(reply), u"{\"value\":\"1.234,50\u00a0€\"}");
    // Each reply belongs to the caller and is deleted before the variable is used again, or its
    // text would leak.
    WindowsDeleteString(reply);
    // With nowhere to put the reply the call itself fails, whereas bad options are reported inside
    // a reply with S_OK.
    EXPECT_EQ(statics->FormatNumber(options.get(), nullptr), E_POINTER);

    // The null HSTRING is the empty text: unreadable options, but not a failed call.
    ASSERT_EQ(statics->ParseNumber(nullptr, &reply), S_OK);
    EXPECT_EQ(runtime::View(reply), kUnreadable);
    WindowsDeleteString(reply);
    // The null argument does no harm here, because this operation does not depend on its text.
    ASSERT_EQ(statics->GetLocaleName(nullptr, &reply), S_OK);
    EXPECT_EQ(runtime::View(reply), u"{\"value\":\"de-DE\"}");
    WindowsDeleteString(reply);
}

}  // namespace
}  // namespace zentro::testing
