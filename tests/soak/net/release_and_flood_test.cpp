// Discovery under real conditions: a network where nobody answers, a finder the host lets
// go of without a stop, and a flood of large marked replies to a slow host.
#include <atomic>
#include <fstream>
#include <ios>
#include <sstream>
#include <thread>

#include "platform/pool/testing.h"
#include "platform/pool/thread_pool.h"
#include "tests/finder/net/discovery_fixture.h"
#include "tests/soak/resource_counts.h"

namespace zentro::testing {
namespace {

using namespace std::chrono_literals;

// Read from the namespace's socket table: a probing bind could take the port from the finder.
bool ReplyPortTaken() {
    std::ifstream table("/proc/self/net/udp");
    std::ostringstream port;
    port << ':' << std::uppercase << std::hex << kReplyPort << ' ';
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local;
        fields >> slot >> local;
        if ((local + ' ').ends_with(port.str())) return true;
    }
    return false;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long kFloodGrowthKiB = 1024 * 1024;  // shadow memory and the allocator's quarantine
#else
constexpr long kFloodGrowthKiB = 150 * 1024;
#endif

class SilentNetwork : public QuietDiscovery {};

// Nobody answers the SSDP request: after each stop the exchange waits out the request's MX
// and then closes its socket.
TEST_F(SilentNetwork, StartStopCyclesLeaveNoSocketBehind) {
    constexpr int kCycles = 100;
    const auto cycle = [&] {
        Start(found.get());
        ASSERT_TRUE(WaitUntil(ReplyPortTaken));  // both exchanges are set up
        ui.Call([&] { EXPECT_EQ(finder->StopSearch(stop.get()), S_OK); });
        ASSERT_TRUE(WaitUntil([] { return !ReplyPortTaken(); }));
    };
    ASSERT_NO_FATAL_FAILURE(cycle());  // makes the I/O threads and the pool's workers
    const ResourceCounts baseline = SettledCounts(10s);
    for (int i = 0; i < kCycles; ++i) ASSERT_NO_FATAL_FAILURE(cycle()) << "cycle " << i;
    const auto now = WaitForCountsBackTo(baseline, 30s);
    EXPECT_LE(now.Sockets(), baseline.Sockets()) << ::testing::PrintToString(now);
    EXPECT_LE(now.fds.size(), baseline.fds.size()) << ::testing::PrintToString(now);
}

// A finder released without StopSearch lets go of the reply port, so a later search works.
TEST_F(SilentNetwork, AReleasedFinderFreesTheReplyPort) {
    const ResourceCounts before = CountResources();
    auto other = Activate<NativeZentroFinder::IZTFinderClass>(u"NativeZentroFinder.ZTFinder");
    ASSERT_TRUE(other);
    ui.Call([&] { EXPECT_EQ(other->StartSearch(found.get()), S_OK); });
    ASSERT_TRUE(WaitUntil(ReplyPortTaken));
    ui.Call([&] { other = nullptr; });
    ASSERT_TRUE(WaitUntil([] { return !ReplyPortTaken(); }));
    ASSERT_TRUE(WaitUntil([&] { return CountResources().Sockets() <= before.Sockets(); }));

    StartFakes({}, {"VexNODE: Hall 127.0.0.1 "});
    const auto reported = Found();
    Start(reported.get());
    ASSERT_TRUE(WaitForEvents("found", 1));
    EXPECT_TRUE(EventsOf("log").empty());
}

// Marked 60 KB replies flood the reply port while the host takes a millisecond per report:
// memory, threads and the reports queued for the host stay bounded, and the stop closes the
// listener.
TEST_F(Discovery, AFloodOfLargeRepliesToASlowHostStaysBounded) {
    StartFakes({}, {"VexNODE: First 127.0.0.1 "});
    std::atomic<int> reports{0};
    const auto slow = MakeTextPairDelegate<NativeZentroFinder::FoundZTCallback>(
        [&](const std::u16string&, const std::u16string&) {
            std::this_thread::sleep_for(1ms);
            ++reports;
        });
    Start(slow.get());
    ASSERT_TRUE(WaitUntil([&] { return reports > 0; }));
    const long baseline = ResidentKiB();

    const std::string reply = "VexNODE: Flood 127.0.0.1 " + std::string(60 * 1024, 'x');
    std::atomic<bool> flooding{true};
    std::thread sender([&] {
        const Socket socket(0);
        while (flooding) {
            try {
                socket.SendTo(reply, "127.0.0.1", kReplyPort);
            } catch (const std::system_error&) {
                std::this_thread::yield();  // the receiver's buffer is full
            }
        }
    });
    long peak = baseline;
    int peakThreads = 0;
    for (const auto end = std::chrono::steady_clock::now() + 3s; std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(50ms);
        peak = std::max(peak, ResidentKiB());
        peakThreads = std::max(peakThreads, platform::PoolCountsNow().threads);
    }
    flooding = false;
    sender.join();
    // What is queued for the host is bounded too: few reports still come before the stop.
    const int atFloodEnd = reports;
    int atStop = 0;
    ui.Call([&] {
        atStop = reports;
        const auto stop = MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([](bool) {});
        EXPECT_EQ(finder->StopSearch(stop.get()), S_OK);
    });
    EXPECT_TRUE(WaitUntil([] { return !ReplyPortTaken(); }));
    EXPECT_GT(atFloodEnd, 1);
    EXPECT_LE(atStop - atFloodEnd, 64 + 8);
    EXPECT_LT(peak - baseline, kFloodGrowthKiB);
    EXPECT_LE(peakThreads, platform::PoolCountsNow().base);
}

}  // namespace
}  // namespace zentro::testing
