/*
 * Checks the binary interface that a host sees: interface ids, HSTRING ownership, activation by
 * class name, reference counts and the mapping of exceptions to HRESULTs. The parameterized test
 * walks one path for each class, from the activation entry through the factory to an instance and
 * its interfaces. Out parameters are often preset to a junk non-null value, so that a call which
 * leaves them untouched is noticed. The Probe class and its global counter serve the lifetime
 * test, which resets the counter first.
 */
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdlib>
#include <string>

#include "runtime/classes.h"
#include "runtime/delegate.h"
#include "runtime/errors.h"
#include "runtime/hstring.h"
#include "runtime/object.h"
#include "tests/support/delegates.h"

namespace {

using zentro::runtime::ComPtr;
using zentro::runtime::HString;

// Name-based (SHA-1, version 5) UUID of `name` in the library's own namespace.
GUID DeriveIid(const std::string& name) {
    // The namespace bytes are hashed ahead of the name, in this order; changing one of them
    // changes every derived id.
    const unsigned char ns[16] = {0x5b, 0x40, 0xcf, 0xeb, 0x21, 0x28, 0x4d, 0x19,
                                  0xa1, 0xc3, 0x65, 0xf5, 0x94, 0x4a, 0x84, 0x1c};
    std::string input(reinterpret_cast<const char*>(ns), 16);
    input += name;
    unsigned char h[SHA_DIGEST_LENGTH];
    // SHA-1 gives 20 bytes, of which the id uses the first 16.
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), h);
    // The high nibble becomes the version, 5, and the low nibble keeps its hash bits: 0xAB turns
    // into 0x5B.
    h[6] = static_cast<unsigned char>((h[6] & 0x0f) | 0x50);
    // The top two bits become the variant, binary 10, so 0xFF turns into 0xBF.
    h[8] = static_cast<unsigned char>((h[8] & 0x3f) | 0x80);
    GUID g{};
    // The digest is read with its most significant byte first: 12 34 56 78 gives Data1 0x12345678
    // on any host. Copying the bytes straight into the struct would reverse the integer fields on
    // a little-endian machine.
    g.Data1 = (std::uint32_t{h[0]} << 24) | (std::uint32_t{h[1]} << 16) | (std::uint32_t{h[2]} << 8) | h[3];
    g.Data2 = static_cast<std::uint16_t>((h[4] << 8) | h[5]);
    g.Data3 = static_cast<std::uint16_t>((h[6] << 8) | h[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = h[8 + i];
    return g;
}

TEST(Abi, InterfaceIdsAreDerivedFromTypeNames) {
    // The left column is the exact text that is hashed, with a dot between namespace and type.
    // Renaming an interface here without deriving its id anew makes its row fail.
    const std::pair<const char*, GUID> table[] = {
        {"IUnknown", IUnknown::iid},
        {"IInspectable", IInspectable::iid},
        {"IActivationFactory", IActivationFactory::iid},
        {"NativeZentroFinder.IZTFinderClass", NativeZentroFinder::IZTFinderClass::iid},
        {"NativeZentroFinder.JSLogCallback", NativeZentroFinder::JSLogCallback::iid},
        {"NativeZentroFinder.FoundZTCallback", NativeZentroFinder::FoundZTCallback::iid},
        {"NativeZentroFinder.StopSearchCallback", NativeZentroFinder::StopSearchCallback::iid},
        {"NativeVideoProxy.IVideoProxyClass", NativeVideoProxy::IVideoProxyClass::iid},
        {"NativeVideoProxy.JSLogCallback", NativeVideoProxy::JSLogCallback::iid},
        {"NativeVideoProxy.ImageCallback", NativeVideoProxy::ImageCallback::iid},
        {"GlobalizationProxy.IGlobalizationProxyStatic", GlobalizationProxy::IGlobalizationProxyStatic::iid},
        {"GlobalizationProxy.IGlobalizationProxyClass", GlobalizationProxy::IGlobalizationProxyClass::iid},
    };
    for (const auto& [name, iid] : table) EXPECT_TRUE(DeriveIid(name) == iid) << name;
}

TEST(Abi, StringsRoundTripWithEmbeddedNulsAndSurrogates) {
    // The length counts UTF-16 units, so the character beyond the basic plane takes two of them,
    // and the embedded NUL does not end the text.
    const std::u16string text(u"a\0b\U0001F600\xFFFF z", 7);
    HSTRING s = nullptr;
    ASSERT_EQ(WindowsCreateString(text.data(), static_cast<std::uint32_t>(text.size()), &s), S_OK);
    HSTRING copy = nullptr;
    ASSERT_EQ(WindowsDuplicateString(s, &copy), S_OK);
    ASSERT_EQ(WindowsDeleteString(s), S_OK);  // the duplicate keeps the text alive
    std::uint32_t length = 0;
    const char16_t* raw = WindowsGetStringRawBuffer(copy, &length);
    EXPECT_EQ(std::u16string(raw, length), text);
    // A terminator follows the counted text, so reading one unit past the length is allowed.
    EXPECT_EQ(raw[length], u'\0');
    WindowsDeleteString(copy);
}

TEST(Abi, NullStringIsTheEmptyString) {
    // Starts at 99 so that the zero expected below must have been written by the call.
    std::uint32_t length = 99;
    EXPECT_EQ(std::u16string(WindowsGetStringRawBuffer(nullptr, &length)), u"");
    EXPECT_EQ(length, 0u);
    // A junk handle that is never dereferenced; it shows that creating an empty string stores
    // null.
    HSTRING s = reinterpret_cast<HSTRING>(1);
    EXPECT_EQ(WindowsCreateString(nullptr, 0, &s), S_OK);
    EXPECT_EQ(s, nullptr);
    // The length decides whether a null source is an error: with 0 it means the empty string, with
    // 3 there is text missing.
    EXPECT_EQ(WindowsCreateString(nullptr, 3, &s), E_POINTER);
    EXPECT_EQ(WindowsCreateString(u"x", 1, nullptr), E_POINTER);
    HSTRING dup = reinterpret_cast<HSTRING>(1);
    EXPECT_EQ(WindowsDuplicateString(nullptr, &dup), S_OK);
    EXPECT_EQ(dup, nullptr);
    EXPECT_EQ(WindowsDeleteString(nullptr), S_OK);
}

TEST(Abi, ActivationEntryRefusesBadNames) {
    // The entry must clear the result even when it refuses the name, hence the non-null start
    // value.
    IActivationFactory* factory = reinterpret_cast<IActivationFactory*>(1);
    EXPECT_EQ(DllGetActivationFactory(nullptr, &factory), E_POINTER);
    EXPECT_EQ(factory, nullptr);
    const HString name(u"NativeZentroFinder.ZTFinder");
    EXPECT_EQ(DllGetActivationFactory(name.get(), nullptr), E_POINTER);
    // Names are compared exactly: an unknown class, a different letter case and a trailing space
    // are all refused.
    for (const auto* unknown :
         {u"Nope.Nothing", u"nativezentrofinder.ztfinder", u"NativeZentroFinder.ZTFinder "}) {
        const HString bad(unknown);
        // Set again in each round, because the previous refusal has left it null.
        factory = reinterpret_cast<IActivationFactory*>(1);
        EXPECT_EQ(DllGetActivationFactory(bad.get(), &factory), CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(factory, nullptr);
    }
}

struct ClassCase {
    const char16_t* name;
    IID iid;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Narrowing each
// unit to char loses nothing, since the class names are ASCII.
void PrintTo(const ClassCase& c, std::ostream* os) {
    const std::u16string_view name(c.name);
    *os << std::string(name.begin(), name.end());
}

class ActivatedClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(ActivatedClass, AnswersItsInterfacesAndName) {
    const HString name(GetParam().name);
    IActivationFactory* raw = nullptr;
    const HRESULT hr = DllGetActivationFactory(name.get(), &raw);
    // A build may leave out some of the classes, which counts as a skip; any other failure is a
    // real one.
    if (hr == CLASS_E_CLASSNOTAVAILABLE) GTEST_SKIP() << "class not in this build";
    ASSERT_EQ(hr, S_OK);
    // The entry hands over a counted reference, which the ComPtr takes on, so no explicit Release
    // follows. The instance below is handled the same way.
    const auto factory = ComPtr<IActivationFactory>::Attach(raw);
    IInspectable* made = nullptr;
    ASSERT_EQ(factory->ActivateInstance(&made), S_OK);
    const auto instance = ComPtr<IInspectable>::Attach(made);

    void* out = nullptr;
    ASSERT_EQ(instance->QueryInterface(GetParam().iid, &out), S_OK);
    // A successful QueryInterface adds a reference, which has to be given back before the pointer
    // is reused.
    static_cast<IUnknown*>(out)->Release();
    ASSERT_EQ(instance->QueryInterface(IUnknown::iid, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    const IID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A refused query must null the result as well as return E_NOINTERFACE.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(instance->QueryInterface(unknown, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    HSTRING className = nullptr;
    ASSERT_EQ(instance->GetRuntimeClassName(&className), S_OK);
    EXPECT_EQ(zentro::runtime::ToU16(className), GetParam().name);
    WindowsDeleteString(className);

    std::uint32_t count = 0;
    IID* iids = nullptr;
    ASSERT_EQ(instance->GetIids(&count, &iids), S_OK);
    ASSERT_GE(count, 1u);
    EXPECT_TRUE(iids[0] == GetParam().iid);
    // The array belongs to the caller and is released with free, so GetIids has to allocate it to
    // match.
    std::free(iids);
}

INSTANTIATE_TEST_SUITE_P(
    Classes, ActivatedClass,
    ::testing::Values(ClassCase{u"NativeZentroFinder.ZTFinder", NativeZentroFinder::IZTFinderClass::iid},
                      ClassCase{u"NativeVideoProxy.VideoProxy", NativeVideoProxy::IVideoProxyClass::iid},
                      ClassCase{u"GlobalizationProxy.GlobalizationProxy",
                                GlobalizationProxy::IGlobalizationProxyClass::iid}),
    [](const auto& info) {
        const std::u16string_view name(info.param.name);
        // Test names may not contain a dot, so the part before it is used:
        // "NativeVideoProxy.VideoProxy" gives "NativeVideoProxy".
        return std::string(name.begin(), name.begin() + static_cast<long>(name.find(u'.')));
    });

// An object that counts its destructions.
int destroyed = 0;
inline constexpr char16_t kProbeName[] = u"Test.Probe";
// Implements a real interface so that it can be queried and counted like a library class; its two
// stream methods throw inside Guard to produce known failures.
class Probe final
    : public zentro::runtime::InspectableObject<kProbeName, NativeVideoProxy::IVideoProxyClass> {
public:
    ~Probe() override { ++destroyed; }
    HRESULT Log(HSTRING) override { return S_OK; }
    HRESULT SetLogCallback(NativeVideoProxy::JSLogCallback*) override { return S_OK; }
    HRESULT StartStream(HSTRING, HSTRING, HSTRING, bool, NativeVideoProxy::ImageCallback*) override {
        return zentro::runtime::Guard([] { throw std::invalid_argument("bad"); });
    }
    HRESULT StopStream() override {
        return zentro::runtime::Guard([] { throw std::bad_alloc(); });
    }
};

TEST(Abi, ReferenceCountingDestroysOnceAndGuardMapsFailures) {
    // The counter is global, so a repeated run in the same process would otherwise start from the
    // last result.
    destroyed = 0;
    auto* p = new Probe;  // one reference
    EXPECT_EQ(p->AddRef(), 2u);
    void* inspectable = nullptr;
    // The count is 3 after this: one from new, one from AddRef, one from the query. The releases
    // below then return 2, 1 and 0.
    ASSERT_EQ(p->QueryInterface(IInspectable::iid, &inspectable), S_OK);
    EXPECT_EQ(p->StartStream(nullptr, nullptr, nullptr, false, nullptr), E_INVALIDARG);
    EXPECT_EQ(p->StopStream(), E_OUTOFMEMORY);
    // Something thrown that is not a standard exception still ends as an HRESULT, the general
    // E_FAIL.
    EXPECT_EQ(zentro::runtime::Guard([] { throw 42; }), E_FAIL);
    // Releasing through another interface pointer lowers the same count, since it belongs to the
    // object and not to the interface.
    EXPECT_EQ(static_cast<IInspectable*>(inspectable)->Release(), 2u);
    EXPECT_EQ(p->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(Abi, FailingDelegateRaisesInsideTheLibrary) {
    const auto failing = zentro::testing::MakeTextDelegate<NativeVideoProxy::ImageCallback>(
        [](const std::u16string&) { throw 1; });
    const auto callback = zentro::runtime::WrapTextDelegate(failing.get());
    // The delegate throws an int, yet the caller sees HResultError: the original exception does
    // not cross the interface.
    EXPECT_THROW(callback(u"x"), zentro::runtime::HResultError);
    // A null delegate wraps to an empty callback that tests false. The type is spelled out because
    // it cannot be deduced from nullptr.
    EXPECT_FALSE(zentro::runtime::WrapTextDelegate<NativeVideoProxy::ImageCallback>(nullptr));
}

}  // namespace
