/*
 * Covers the order of starts and stops and the failures around them: a stop without a callback, a
 * second start, a throwing callback, a socket that can't be bound, and a stop that comes before
 * the search task runs. Fake controllers stand in for the network, and the tests wait for recorded
 * events or received datagrams before the next step. Binding the reply port from the test proves
 * that the listener has let go of it.
 */
#include <atomic>
#include <latch>

#include "platform/pool/testing.h"
#include "platform/pool/thread_pool.h"
#include "tests/finder/net/discovery_fixture.h"

namespace zentro::testing {
namespace {

constexpr std::u16string_view kErrorLine = u"NativeZentroFinder: Error, couldn't find Zentros! ";
constexpr char kBroadcastReply[] = "VexNODE: Hall 127.0.0.1 ";

TEST_F(Discovery, StopWithoutCallbackFailsTheCallAndStillStops) {
    StartFakes({}, {kBroadcastReply});
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", 1));
    // Called directly, because the fixture's Stop passes a callback and expects success. TearDown
    // stops once more, so a repeated stop has to succeed too.
    ui.Call([&] { EXPECT_TRUE(Failed(finder->StopSearch(nullptr))); });
    EXPECT_NO_THROW(Socket{kReplyPort});  // the listener is closed
}

TEST_F(Discovery, SecondStartWithoutStopLogsTheBindFailureAndTheFirstListenerServesBoth) {
    StartFakes({});
    const auto first = Found("1");
    const auto second = Found("2");
    Start(first.get());
    // The probe shows that the first search is under way, so it is the second one that finds the
    // reply port taken.
    ASSERT_TRUE(broadcast->WaitForReceived(1));
    Start(second.get());
    ASSERT_TRUE(WaitForEvents("log", 1));
    ASSERT_TRUE(ssdp->WaitForReceived(2));  // the second search's SSDP exchange still runs

    broadcast->SendToFirstSender(kBroadcastReply);
    ASSERT_TRUE(WaitForEvents("found2", 1));
    ASSERT_TRUE(WaitForEvents("found1", 1));
    EXPECT_EQ(broadcast->Received().size(), 1u);  // no second probe
    const auto logs = EventsOf("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].first.starts_with(kErrorLine));
    // Some reason has to follow the fixed prefix; its wording is left open here.
    EXPECT_GT(logs[0].first.size(), kErrorLine.size());

    // One stop closes the first listener: its watcher follows the source of the second start.
    Stop();
    EXPECT_NO_THROW(Socket{kReplyPort});
}

TEST_F(Discovery, FailingFoundCallbackEndsThatReportAloneAndTheListenerGoesOn) {
    StartFakes({});
    const auto failing = MakeTextPairDelegate<NativeZentroFinder::FoundZTCallback>(
        [this](const std::u16string& name, const std::u16string& address) {
            Record({"foundF", name, address});
            // The name keeps the blank in front of the address, so the comparison needs it as
            // well.
            if (name == u"Bad ") throw std::runtime_error("host failure");
        });
    const auto second = Found("2");
    Start(failing.get());
    ASSERT_TRUE(broadcast->WaitForReceived(1));
    Start(second.get());  // its own listener fails to bind; the list has two entries now
    ASSERT_TRUE(WaitForEvents("log", 1));

    broadcast->SendToFirstSender("VexNODE: Bad 127.0.0.1 ");
    ASSERT_TRUE(WaitForEvents("foundF", 1));
    broadcast->SendToFirstSender("VexNODE: Good 127.0.0.1 ");
    ASSERT_TRUE(WaitForEvents("found2", 1));
    // The exception cuts off the rest of the Bad report, so the second callback never sees it. The
    // Good reply then reaches both, which shows that the listener and the failing entry are still
    // in place.
    EXPECT_EQ(EventsOf("foundF"),
              (std::vector<Event>{{"foundF", u"Bad ", u"127.0.0.1"}, {"foundF", u"Good ", u"127.0.0.1"}}));
    EXPECT_EQ(EventsOf("found2"), (std::vector<Event>{{"found2", u"Good ", u"127.0.0.1"}}));
}

TEST_F(Discovery, SsdpSocketThatCannotBeBoundLogsOneLineAndSendsNoProbe) {
    StartFakes({});
    platform::ForceUdpBindFailureForTesting(true);
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("log", 1));
    const auto logs = EventsOf("log");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, std::u16string(kErrorLine) + u"bind: Cannot assign requested address");
    // The failed SSDP bind ends the whole search, so the broadcast side stays silent too.
    EXPECT_TRUE(broadcast->Received().empty());
    EXPECT_TRUE(ssdp->Received().empty());
}

// Keeps every pool worker busy until released, so that a task queued meanwhile waits.
class PoolHold {
public:
    PoolHold() {
        // At least four workers are held, also where hardware_concurrency returns 0 because the
        // number is unknown; with 8 hardware threads it is at least 8.
        const int target = std::max(4, static_cast<int>(std::thread::hardware_concurrency()));
        for (int submitted = 0;;) {
            const auto counts = platform::PoolCountsNow();
            // Finished only when each pool thread runs one of these tasks and enough of them
            // exist. A thread left over from earlier work makes threads larger than submitted, so
            // another task is added to occupy it.
            if (state_->started == submitted && counts.threads == submitted && counts.blocked == 0 &&
                counts.threads >= target)
                return;
            ++submitted;
            platform::RunAsync([state = state_] {
                ++state->started;
                // A plain latch keeps the worker busy without the pool counting it as blocked. A
                // wait on the pool's own Completion is counted, and the pool would then ask for
                // more threads.
                state->release.wait();
            });
            if (!WaitUntil([&] { return state_->started == submitted; }))
                throw std::runtime_error("the pool did not start a worker");
        }
    }
    // Only opens the latch and doesn't wait for the tasks to finish.
    ~PoolHold() { state_->release.count_down(); }
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

private:
    struct State {
        std::atomic<int> started{0};
        std::latch release{1};
    };
    // Shared with the tasks, because they may still be leaving the latch after this object is
    // gone.
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(Discovery, StopBeforeThePoolBeginsTheSearchSendsNothing) {
    StartFakes({}, {kBroadcastReply});
    {
        PoolHold hold;
        const auto found = Found();
        // Start and stop share one UI call while the workers are held, so the search task can
        // begin only after the stop has been made.
        ui.Call([&] {
            EXPECT_EQ(finder->StartSearch(found.get()), S_OK);
            const auto stop = MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([](bool) {});
            EXPECT_EQ(finder->StopSearch(stop.get()), S_OK);
        });
    }
    // A search started afterwards is the only one that reaches the controllers.
    const auto found = Found("2");
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found2", 1));
    ASSERT_TRUE(ssdp->WaitForReceived(1));
    // One datagram on each side belongs to the second search; a request or probe from the stopped
    // one would make it two.
    EXPECT_EQ(ssdp->Received().size(), 1u);
    EXPECT_EQ(broadcast->Received().size(), 1u);
    // A search stopped this early must not be logged as an error.
    EXPECT_TRUE(EventsOf("log").empty());
}

}  // namespace
}  // namespace zentro::testing
