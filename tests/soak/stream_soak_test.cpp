// A thousand StartStream/StopStream cycles against the local scripted server, in each mode,
// leave no descriptor, socket or thread behind once the work has ended. Run under the
// address sanitizer, the leak check at exit covers memory.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "runtime/classes.h"
#include "runtime/hstring.h"
#include "tests/soak/resource_counts.h"
#include "tests/support/delegates.h"
#include "tests/support/ui_thread.h"
#include "tests/video/scripted_server.h"
#include "zentro/abi.h"

namespace zentro::testing {
namespace {

constexpr int kCycles = 1000;
constexpr auto kDeadline = std::chrono::seconds(30);

const std::string kJpeg = "\xFF\xD8" + std::string(2000, 'j') + "\xFF\xD9";

// Counts the pictures the host was handed; the delegate keeps it alive past the test.
class PictureTally {
public:
    runtime::ComPtr<NativeVideoProxy::ImageCallback> Delegate(const std::shared_ptr<PictureTally>& self) {
        return MakeTextDelegate<NativeVideoProxy::ImageCallback>([self](const std::u16string& text) {
            const std::lock_guard lock(self->mutex_);
            self->count_ += !text.empty();
            self->changed_.notify_all();
        });
    }
    std::size_t Count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }
    bool WaitBeyond(std::size_t seen) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] { return count_ > seen; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
};

// One picture per motion-JPEG response, then the connection is held until the proxy lets go.
void MotionJpegFeed(const RecordedRequest&, Connection& c) {
    const std::string part =
        "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(kJpeg.size()) +
        "\r\n\r\n" + kJpeg + "\r\n";
    if (c.Write(Head(200, "OK", {"Content-Type: multipart/x-mixed-replace;boundary=frame"}) + part))
        c.WaitForPeerClose();
    c.Close();
}

// A whole picture per request, on a connection kept alive.
void SnapshotFeed(const RecordedRequest&, Connection& c) {
    if (!c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, kJpeg))) c.Close();
}

struct FeedCase {
    const char* name;
    ScriptedServer::Script script;
};

void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class StreamSoak : public ::testing::TestWithParam<FeedCase> {
protected:
    // Even cycles wait for a picture of their own before the stop; odd ones stop at once,
    // while the probe is still under way.
    void Cycle(int i) {
        const bool atOnce = i % 2 == 1;
        const std::size_t seen = pictures->Count();
        ui.Call([&] {
            const HString url(server.Url16()), none(u"");
            EXPECT_EQ(proxy->StartStream(url.get(), none.get(), none.get(), false, image.get()), S_OK);
            if (atOnce) {
                EXPECT_EQ(proxy->StopStream(), S_OK);
            }
        });
        if (atOnce) return;
        ASSERT_TRUE(pictures->WaitBeyond(seen)) << "cycle " << i;
        ui.Call([&] { EXPECT_EQ(proxy->StopStream(), S_OK); });
    }

    using HString = runtime::HString;
    ScriptedServer server{GetParam().script};
    const std::shared_ptr<PictureTally> pictures = std::make_shared<PictureTally>();
    const runtime::ComPtr<NativeVideoProxy::ImageCallback> image = pictures->Delegate(pictures);
    UiThread ui;
    const runtime::ComPtr<NativeVideoProxy::IVideoProxyClass> proxy =
        Activate<NativeVideoProxy::IVideoProxyClass>(runtime::kVideoClassName);
};

TEST_P(StreamSoak, StartStopCyclesLeaveNothingOpen) {
    ASSERT_TRUE(proxy);
    ASSERT_NO_FATAL_FAILURE(Cycle(0));  // makes the transfer thread and the pool's workers
    const ResourceCounts baseline = SettledCounts();
    for (int i = 1; i <= kCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(i));
    EXPECT_PRED2([](const ResourceCounts& now, const ResourceCounts& base) { return now.AtMost(base); },
                 WaitForCountsBackTo(baseline), baseline);
}

// Runs nobody stops: each instance starts twice and is then released while it streams. The
// second start ends the first run, the release the second.
TEST_P(StreamSoak, RestartedAndReleasedInstancesLeaveNothingOpen) {
    ASSERT_TRUE(proxy);
    ASSERT_NO_FATAL_FAILURE(Cycle(0));
    const ResourceCounts baseline = SettledCounts();
    for (int i = 0; i < kCycles / 10; ++i) {
        auto instance = Activate<NativeVideoProxy::IVideoProxyClass>(runtime::kVideoClassName);
        ASSERT_TRUE(instance);
        for (int start = 0; start < 2; ++start) {
            const std::size_t seen = pictures->Count();
            ui.Call([&] {
                const HString url(server.Url16()), none(u"");
                EXPECT_EQ(instance->StartStream(url.get(), none.get(), none.get(), false, image.get()), S_OK);
            });
            ASSERT_TRUE(pictures->WaitBeyond(seen)) << "cycle " << i;
        }
        ui.Call([&] { instance = nullptr; });
    }
    EXPECT_PRED2([](const ResourceCounts& now, const ResourceCounts& base) { return now.AtMost(base); },
                 WaitForCountsBackTo(baseline), baseline);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamSoak,
                         ::testing::Values(FeedCase{"MotionJpeg", MotionJpegFeed},
                                           FeedCase{"Snapshot", SnapshotFeed}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zentro::testing
