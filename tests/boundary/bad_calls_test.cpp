// Every interface method given null pointers, null and empty strings, null or failing
// delegates and very long strings answers its documented result or a failing HRESULT.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/hstring.h"
#include "tests/support/delegates.h"
#include "tests/support/netns.h"
#include "tests/support/ui_thread.h"
#include "zentro/abi.h"

namespace {

using namespace std::chrono_literals;
using zentro::runtime::ComPtr;
using zentro::runtime::HString;
using zentro::testing::Activate;
using zentro::testing::MakeFlagDelegate;
using zentro::testing::MakeTextDelegate;

constexpr char16_t kFinder[] = u"NativeZentroFinder.ZTFinder";
constexpr char16_t kVideo[] = u"NativeVideoProxy.VideoProxy";
constexpr char16_t kLocale[] = u"GlobalizationProxy.GlobalizationProxy";

// Log lines as they reach the host.
class Lines {
public:
    void Add(const std::u16string& line) {
        const std::lock_guard lock(mutex_);
        lines_.push_back(line);
        changed_.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 30s, [&] { return lines_.size() >= count; });
    }
    std::vector<std::u16string> Get() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> lines_;
};

ComPtr<IActivationFactory> Factory(const char16_t* name) {
    const HString className(name);
    IActivationFactory* factory = nullptr;
    EXPECT_EQ(DllGetActivationFactory(className.get(), &factory), S_OK);
    return ComPtr<IActivationFactory>::Attach(factory);
}

TEST(BadCalls, NullOutPointersAreRefused) {
    for (const char16_t* name : {kFinder, kVideo, kLocale}) {
        const auto factory = Factory(name);
        ASSERT_TRUE(factory);
        EXPECT_EQ(factory->ActivateInstance(nullptr), E_POINTER);
        EXPECT_EQ(factory->QueryInterface(IUnknown::iid, nullptr), E_POINTER);
        IInspectable* raw = nullptr;
        ASSERT_EQ(factory->ActivateInstance(&raw), S_OK);
        const auto instance = ComPtr<IInspectable>::Attach(raw);
        EXPECT_EQ(instance->QueryInterface(IInspectable::iid, nullptr), E_POINTER);
        EXPECT_EQ(instance->GetRuntimeClassName(nullptr), E_POINTER);
        EXPECT_EQ(instance->GetTrustLevel(nullptr), E_POINTER);
        IID* iids = nullptr;
        std::uint32_t count = 0;
        EXPECT_EQ(instance->GetIids(nullptr, &iids), E_POINTER);
        EXPECT_EQ(instance->GetIids(&count, nullptr), E_POINTER);
    }
    const auto statics = Factory(kLocale).As<GlobalizationProxy::IGlobalizationProxyStatic>();
    ASSERT_TRUE(statics);
    EXPECT_EQ(statics->GetLocaleName(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(statics->FormatNumber(nullptr, nullptr), E_POINTER);
}

using LocaleOperation = HRESULT (GlobalizationProxy::IGlobalizationProxyStatic::*)(HSTRING, HSTRING*);
constexpr LocaleOperation kJsonOperations[] = {
    &GlobalizationProxy::IGlobalizationProxyStatic::FormatDate,
    &GlobalizationProxy::IGlobalizationProxyStatic::GetDateNames,
    &GlobalizationProxy::IGlobalizationProxyStatic::GetDatePattern,
    &GlobalizationProxy::IGlobalizationProxyStatic::GetFirstDayOfWeek,
    &GlobalizationProxy::IGlobalizationProxyStatic::GetLocaleName,
    &GlobalizationProxy::IGlobalizationProxyStatic::GetNumberPattern,
    &GlobalizationProxy::IGlobalizationProxyStatic::IsDaylightSaving,
    &GlobalizationProxy::IGlobalizationProxyStatic::FormatNumber,
    &GlobalizationProxy::IGlobalizationProxyStatic::ParseDate,
    &GlobalizationProxy::IGlobalizationProxyStatic::ParseNumber,
};

TEST(BadCalls, LocaleOperationsAnswerNullEmptyAndHugeTexts) {
    const auto statics = Factory(kLocale).As<GlobalizationProxy::IGlobalizationProxyStatic>();
    ASSERT_TRUE(statics);
    EXPECT_TRUE(Failed(statics->SetCulture(nullptr)));  // the empty name is no culture
    ASSERT_EQ(statics->SetCulture(HString(u"en-US").get()), S_OK);

    const std::u16string hugeString = u"{\"numberString\":\"" + std::u16string(1 << 20, u'7') + u"\"}";
    const std::u16string hugeNesting = std::u16string(1 << 19, u'[') + std::u16string(1 << 19, u']');
    const std::u16string hugeGarbage(1 << 20, u'\xD800');  // lone surrogates
    const HString inputs[] = {HString(), HString(u""), HString(hugeString), HString(hugeNesting),
                              HString(hugeGarbage)};
    for (const auto operation : kJsonOperations) {
        for (const auto& input : inputs) {
            HSTRING reply = reinterpret_cast<HSTRING>(1);
            const HRESULT hr = (statics.get()->*operation)(input.get(), &reply);
            ASSERT_EQ(hr, S_OK);
            const std::u16string text = zentro::runtime::ToU16(reply);
            WindowsDeleteString(reply);
            ASSERT_FALSE(text.empty());
            EXPECT_EQ(text.front(), u'{');
            EXPECT_EQ(text.back(), u'}');
        }
    }
}

TEST(BadCalls, VideoProxyTakesNullStringsAndDelegates) {
    zentro::testing::UiThread ui;
    Lines lines;
    const auto proxy = Activate<NativeVideoProxy::IVideoProxyClass>(kVideo);
    ASSERT_TRUE(proxy);
    const auto log =
        MakeTextDelegate<NativeVideoProxy::JSLogCallback>([&](const std::u16string& l) { lines.Add(l); });
    ui.Call([&] {
        EXPECT_EQ(proxy->SetLogCallback(nullptr), S_OK);
        EXPECT_EQ(proxy->SetLogCallback(log.get()), S_OK);
        EXPECT_EQ(proxy->StopStream(), S_OK);  // before any start
        // No URL: the probe fails, which is one log line; no picture callback at all.
        EXPECT_EQ(proxy->StartStream(nullptr, nullptr, nullptr, false, nullptr), S_OK);
    });
    ASSERT_TRUE(lines.WaitFor(1));
    EXPECT_TRUE(lines.Get()[0].starts_with(u"VideoProxy: Exception: "));
    ui.Call([&] { EXPECT_EQ(proxy->StopStream(), S_OK); });
}

// Log lines of any size, with a first callback that fails and a second that records.
template <class Class, class LogCallback>
void CheckLogging(const char16_t* className, const std::u16string& prefix) {
    zentro::testing::UiThread ui;
    Lines lines;
    const auto object = Activate<Class>(className);
    ASSERT_TRUE(object);
    const auto recording = MakeTextDelegate<LogCallback>([&](const std::u16string& l) { lines.Add(l); });
    const std::u16string huge(1 << 20, u'x');
    ui.Call([&] {
        EXPECT_EQ(object->SetLogCallback(recording.get()), S_OK);
        EXPECT_EQ(object->Log(nullptr), S_OK);
        EXPECT_EQ(object->Log(HString(huge).get()), S_OK);
    });
    ASSERT_TRUE(lines.WaitFor(2));
    std::vector<std::u16string> got = lines.Get();
    std::sort(got.begin(), got.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], prefix);
    EXPECT_EQ(got[1].size(), prefix.size() + huge.size());
    EXPECT_TRUE(got[1] == prefix + huge);  // not printed: a megabyte

    // On another instance, a failing first callback ends the list for each line: the
    // recorder behind it is never called, and the library goes on logging.
    Lines failures, behind;
    const auto second = Activate<Class>(className);
    ASSERT_TRUE(second);
    const auto failFirst = MakeTextDelegate<LogCallback>([&](const std::u16string& l) {
        failures.Add(l);
        throw std::runtime_error("host failed");
    });
    const auto recordBehind = MakeTextDelegate<LogCallback>([&](const std::u16string& l) { behind.Add(l); });
    ui.Call([&] {
        EXPECT_EQ(second->SetLogCallback(failFirst.get()), S_OK);
        EXPECT_EQ(second->SetLogCallback(recordBehind.get()), S_OK);
        EXPECT_EQ(second->Log(HString(u"one").get()), S_OK);
        EXPECT_EQ(second->Log(HString(u"two").get()), S_OK);
    });
    ASSERT_TRUE(failures.WaitFor(2));
    ui.Call([] {});  // the handler of the second line has finished
    EXPECT_TRUE(behind.Get().empty());
}

TEST(BadCalls, FinderLogsNullHugeAndSurvivesFailingCallbacks) {
    CheckLogging<NativeZentroFinder::IZTFinderClass, NativeZentroFinder::JSLogCallback>(
        kFinder, u"NativeZentroFinder: ");
}

TEST(BadCalls, VideoLogsNullHugeAndSurvivesFailingCallbacks) {
    CheckLogging<NativeVideoProxy::IVideoProxyClass, NativeVideoProxy::JSLogCallback>(kVideo,
                                                                                      u"VideoProxy: ");
}

TEST(BadCalls, FinderStopNeedsACallbackAndFailingOnesFailTheCall) {
    zentro::testing::UiThread ui;
    const auto finder = Activate<NativeZentroFinder::IZTFinderClass>(kFinder);
    ASSERT_TRUE(finder);
    const auto failing = MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([](bool) { throw 1; });
    ui.Call([&] {
        EXPECT_TRUE(Failed(finder->StopSearch(nullptr)));
        EXPECT_TRUE(Failed(finder->StopSearch(failing.get())));
        EXPECT_EQ(finder->SetLogCallback(nullptr), S_OK);
    });
}

TEST(BadCalls, FinderSearchesWithoutAFoundCallback) {
    if (!zentro::testing::OnlyLoopbackHere())
        GTEST_SKIP() << "sends datagrams: runs only through netns_run.sh";
    zentro::testing::UiThread ui;
    const auto finder = Activate<NativeZentroFinder::IZTFinderClass>(kFinder);
    ASSERT_TRUE(finder);
    bool stopped = false;
    const auto stop = MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([&](bool s) { stopped = s; });
    ui.Call([&] {
        EXPECT_EQ(finder->StartSearch(nullptr), S_OK);
        EXPECT_EQ(finder->StopSearch(stop.get()), S_OK);
    });
    EXPECT_TRUE(stopped);
}

}  // namespace
