// The finder's log path and a stop before any search: no datagram is involved.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pool/testing.h"
#include "platform/pool/thread_pool.h"
#include "tests/support/delegates.h"
#include "tests/support/ui_thread.h"
#include "zentro/abi.h"

namespace {

using namespace NativeZentroFinder;
using zentro::runtime::ComPtr;
using zentro::runtime::HString;
using namespace zentro::testing;

constexpr auto kDeadline = std::chrono::seconds(30);

// The test UI thread, named through a dispatcher that counts the items it has run.
class CountingUi {
public:
    CountingUi() { ZentroSetDispatcher(&Post, this); }

    bool WaitForItems(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return ran_ >= count; });
    }
    bool WaitForPosted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return posted_ >= count; });
    }

private:
    static HRESULT Post(void* context, void (*run)(void*), void* item) {
        auto* self = static_cast<CountingUi*>(context);
        {
            const std::lock_guard lock(self->mutex_);
            ++self->posted_;
            self->changed_.notify_all();
        }
        return self->ui.Post([self, run, item] {
            run(item);
            const std::lock_guard lock(self->mutex_);
            ++self->ran_;
            self->changed_.notify_all();
        })
                   ? S_OK
                   : E_FAIL;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int ran_ = 0;
    int posted_ = 0;

public:
    UiThread ui;  // last: joined before what its items use is gone
};

class FinderLog : public ::testing::Test {
protected:
    std::vector<std::u16string> Lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    bool WaitForLines(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return lines_.size() >= count; });
    }
    ComPtr<JSLogCallback> MakeLog() {
        return MakeTextDelegate<JSLogCallback>([this](const std::u16string& line) {
            const std::lock_guard lock(mutex_);
            lines_.push_back(line);
            changed_.notify_all();
        });
    }
    void Log(std::u16string_view message) {
        const HString text(message);
        ASSERT_EQ(finder->Log(text.get()), S_OK);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::u16string> lines_;
    CountingUi dispatcher;  // after what its callbacks use
    const ComPtr<IZTFinderClass> finder = Activate<IZTFinderClass>(u"NativeZentroFinder.ZTFinder");
};

TEST_F(FinderLog, LineIsPrefixedAndReachesEveryEntryOfTheListReadAtDelivery) {
    ASSERT_TRUE(finder);
    EXPECT_EQ(finder->SetLogCallback(nullptr), S_OK);
    Log(u"lost");  // no callback when its handler runs
    ASSERT_TRUE(dispatcher.WaitForItems(1));
    const auto log = MakeLog();
    dispatcher.ui.Call([&] {
        EXPECT_EQ(finder->SetLogCallback(log.get()), S_OK);
        EXPECT_EQ(finder->SetLogCallback(log.get()), S_OK);
        Log(u"");
    });
    ASSERT_TRUE(WaitForLines(2));
    EXPECT_EQ(Lines(), (std::vector<std::u16string>{u"NativeZentroFinder: ", u"NativeZentroFinder: "}));
}

TEST_F(FinderLog, CallbackSetRightAfterLogStillGetsTheLine) {
    const auto log = MakeLog();
    dispatcher.ui.Call([&] {
        Log(u"early");
        EXPECT_EQ(finder->SetLogCallback(log.get()), S_OK);
    });
    ASSERT_TRUE(WaitForLines(1));
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"NativeZentroFinder: early"});
}

// While the host's UI thread is busy, waiting lines hold no thread, so other library work
// goes on; every line arrives once the thread is free.
TEST_F(FinderLog, ABurstWaitingForABusyUiThreadHoldsNoThreads) {
    constexpr int kLines = 1000;
    const auto log = MakeLog();
    ASSERT_EQ(finder->SetLogCallback(log.get()), S_OK);
    std::promise<void> release;
    dispatcher.ui.Post([held = release.get_future().share()] { held.wait(); });
    for (int i = 0; i < kLines; ++i) Log(u"burst");
    ASSERT_TRUE(dispatcher.WaitForPosted(kLines));
    std::promise<void> otherWork;
    zentro::platform::RunAsync([&] { otherWork.set_value(); });
    EXPECT_EQ(otherWork.get_future().wait_for(kDeadline), std::future_status::ready);
    const auto counts = zentro::platform::PoolCountsNow();
    EXPECT_LE(counts.threads, counts.base);
    EXPECT_EQ(counts.blocked, 0);
    release.set_value();
    ASSERT_TRUE(WaitForLines(kLines));
    EXPECT_EQ(Lines(), std::vector<std::u16string>(kLines, u"NativeZentroFinder: burst"));
}

// Host calls from a second thread while lines are delivered (run under the sanitizers).
TEST_F(FinderLog, CallbacksSetFromAnotherThreadWhileLinesAreDelivered) {
    constexpr int kLines = 300;
    const auto log = MakeLog();
    ASSERT_EQ(finder->SetLogCallback(log.get()), S_OK);
    const auto other = MakeTextDelegate<JSLogCallback>([](const std::u16string&) {});
    std::thread setter([&] {
        for (int i = 0; i < kLines; ++i) EXPECT_EQ(finder->SetLogCallback(other.get()), S_OK);
    });
    for (int i = 0; i < kLines; ++i) Log(u"x");
    setter.join();
    ASSERT_TRUE(WaitForLines(kLines));
    EXPECT_EQ(Lines().size(), static_cast<std::size_t>(kLines));
}

TEST_F(FinderLog, StopBeforeAnyStartOnlyCallsBack) {
    std::vector<std::pair<bool, std::thread::id>> calls;
    const auto stop = MakeFlagDelegate<StopSearchCallback>(
        [&](bool stopped) { calls.emplace_back(stopped, std::this_thread::get_id()); });
    EXPECT_EQ(finder->StopSearch(stop.get()), S_OK);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].first);
    EXPECT_EQ(calls[0].second, std::this_thread::get_id());
    EXPECT_EQ(finder->StopSearch(nullptr), E_INVALIDARG);
}

}  // namespace
