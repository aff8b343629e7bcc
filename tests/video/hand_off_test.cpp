// Waiting for the host holds no thread: log lines, snapshot cycles and stream pictures wait
// for a busy user-interface thread as posted items, not as blocked pool threads.
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "platform/pool/testing.h"
#include "platform/pool/thread_pool.h"
#include "tests/video/proxy_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;

TEST_F(VideoProxyTest, ABusyHostHoldsNoThreadForLinesOrPictures) {
    ScriptedServer snapshots([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "snap"));
    });
    ScriptedServer stream([](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        while (c.Write(Part(Jpeg('s', 64)))) std::this_thread::sleep_for(1ms);
    });
    auto pictures = HostRecorder::Create();
    const auto snapshotProxy = NewProxy(), streamProxy = NewProxy(), logProxy = NewProxy();
    SetLog(logProxy, host);
    Start(snapshotProxy, snapshots.Url16(), u"", u"", pictures->ImageDelegate());
    Start(streamProxy, stream.Url16(), u"", u"", pictures->ImageDelegate());
    ASSERT_TRUE(pictures->WaitForPicture("snap"));
    ASSERT_TRUE(pictures->WaitForPicture(Jpeg('s', 64)));

    // 1000 lines, then the host's thread is held until the pool has had time to grow.
    std::promise<void> release;
    std::promise<zentro::platform::PoolCounts> held;
    ui.Post([&] {
        for (int i = 0; i < 1000; ++i) {
            const zentro::runtime::HString m(u"line");
            logProxy->Log(m.get());
        }
        std::this_thread::sleep_for(1s);
        held.set_value(zentro::platform::PoolCountsNow());
        release.get_future().wait();
    });
    const auto counts = held.get_future().get();
    release.set_value();
    // The stream's reader may wait in its read; nothing waits for the host. A thread per
    // waiting item would be a thousand; a few workers may not have retired yet.
    EXPECT_LE(counts.blocked, 1);
    EXPECT_LT(counts.threads, counts.base + 8);
    EXPECT_TRUE(host->WaitForLinesStartingWith(u"VideoProxy: line", 1000));
    const std::size_t before = pictures->Pictures().size();
    EXPECT_TRUE(pictures->WaitForPictures(before + 10));  // both runs go on
}

}  // namespace
