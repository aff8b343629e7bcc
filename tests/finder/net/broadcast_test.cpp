#include <algorithm>

#include "platform/pool/completion.h"
#include "platform/pool/testing.h"
#include "platform/pool/thread_pool.h"
#include "tests/finder/net/discovery_fixture.h"

namespace zentro::testing {
namespace {

// Answers every probe last; once it is reported, the replies before it have been read.
constexpr char kLastReply[] = "VexNODE: Last 127.0.0.1 ";

std::string Utf16LeWithMark(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

struct BroadcastCase {
    const char* name;
    std::vector<std::string> replies;
    std::vector<std::pair<std::u16string, std::u16string>> reports;
};

void PrintTo(const BroadcastCase& c, std::ostream* os) { *os << c.name; }

class BroadcastReplies : public Discovery, public ::testing::WithParamInterface<BroadcastCase> {};

TEST_P(BroadcastReplies, MarkedOnesAreReportedWithNameAndAddress) {
    auto replies = GetParam().replies;
    replies.push_back(kLastReply);
    StartFakes({}, replies);
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", GetParam().reports.size() + 1));
    std::vector<Event> expected{{"found", u"Last ", u"127.0.0.1"}};
    for (const auto& [name, address] : GetParam().reports) expected.push_back({"found", name, address});
    auto events = Events();
    // Replies are handled concurrently: their reports come in any order.
    const auto byText = [](const Event& a, const Event& b) {
        return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    };
    std::sort(events.begin(), events.end(), byText);
    std::sort(expected.begin(), expected.end(), byText);
    EXPECT_EQ(events, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Finder, BroadcastReplies,
    ::testing::Values(
        BroadcastCase{
            "TrailingBlankInName", {"VexNODE: Kitchen 127.0.0.1 v2"}, {{u"Kitchen ", u"127.0.0.1"}}},
        BroadcastCase{
            "AddressWithPort", {"VexNODE: Hall 127.0.0.1:8081 v2"}, {{u"Hall ", u"127.0.0.1:8081"}}},
        BroadcastCase{"NoNamePrefix", {"VexNODE-Hall 127.0.0.1:1 v2"}, {{u"", u"127.0.0.1:1"}}},
        BroadcastCase{"NoSenderAddressText", {"VexNODE: Hall 10.0.0.9 v2"}, {{u"", u"127.0.0.1"}}},
        BroadcastCase{
            "NoBlankAfterTheAddress", {"VexNODE: Hall 127.0.0.1:80\r\n"}, {{u"Hall ", u"127.0.0.1"}}},
        BroadcastCase{"Utf16WithByteOrderMark",
                      {Utf16LeWithMark(u"VexNODE: H\u00E4ll 127.0.0.1:9 x")},
                      {{u"H\u00E4ll ", u"127.0.0.1:9"}}},
        BroadcastCase{"SameControllerTwice",
                      {"VexNODE: Hall 127.0.0.1 x", "VexNODE: Hall 127.0.0.1 x"},
                      {{u"Hall ", u"127.0.0.1"}, {u"Hall ", u"127.0.0.1"}}},
        BroadcastCase{"UnmarkedIgnored", {"vexnode: Hall 127.0.0.1 x", "", "Anyone out there?\r\n"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, ProbeIsOneLineDatagramSentWhileTheListenerIsReady) {
    StartFakes({}, {kLastReply});  // answered at once: only a ready listener can report it
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", 1));
    const auto probes = broadcast->Received();
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(probes[0].bytes, "Anyone out there?\r\n");
    EXPECT_EQ(probes[0].host, "127.0.0.1");
}

TEST_F(Discovery, NoReplyIsReportedOnceTheWatcherClosedTheListener) {
    StartFakes({}, {kLastReply});
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", 1));
    ASSERT_TRUE(ssdp->WaitForReceived(1));
    Stop();
    broadcast->SendToFirstSender("VexNODE: Late 127.0.0.1 ");
    // The reply port is free again, and a marked SSDP datagram still comes after the stop.
    EXPECT_NO_THROW(Socket{kReplyPort});
    ssdp->SendToFirstSender("Varuno Zentro Barrier UPnP");
    ASSERT_TRUE(WaitForSsdpClosed());
    const std::vector<Event> expected{
        {"found", u"Last ", u"127.0.0.1"}, {"stopped", u"true", {}}, {"found", u" Barrier ", u""}};
    EXPECT_EQ(Events(), expected);
}

// While no thread can be started, the listener still reports every reply on the workers
// there are, and goes on once threads can be made again.
TEST_F(Discovery, ListenerKeepsReportingWhileNoThreadCanBeStarted) {
    StartFakes({}, {kLastReply});
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", 1));
    platform::FailThreadCreationForTesting(1'000'000);
    // Every worker waits, so each datagram's task asks for a new thread, in vain.
    const platform::Completion gate;
    const int workers = platform::PoolCountsNow().threads;
    for (int i = 0; i < workers; ++i) platform::RunAsync([gate] { gate.Wait(); });
    ASSERT_TRUE(WaitUntil([&] { return platform::PoolCountsNow().blocked == workers; }));
    const int attempts = platform::ThreadCreationAttemptsForTesting();
    for (int i = 0; i < 20; ++i) broadcast->SendToFirstSender("VexNODE: Hall 127.0.0.1 ");
    EXPECT_TRUE(WaitUntil([&] { return platform::ThreadCreationAttemptsForTesting() > attempts + 1; }));
    gate.Complete();
    const bool reported = WaitForEvents("found", 21);
    platform::FailThreadCreationForTesting(0);
    ASSERT_TRUE(reported);
    broadcast->SendToFirstSender("VexNODE: After 127.0.0.1 ");
    ASSERT_TRUE(WaitForEvents("found", 22));
    EXPECT_EQ(EventsOf("found").back(), (Event{"found", u"After ", u"127.0.0.1"}));
}

// The I/O threads are first asked for while none can be started: that search fails with
// its one line. Once threads can be made, searches are served, also after a stop has left
// the I/O threads nothing to do.
TEST_F(Discovery, SearchesWorkOnceIoThreadsCanBeStartedAgain) {
    const runtime::HString warm(u"warm");
    ui.Call([&] { EXPECT_EQ(finder->Log(warm.get()), S_OK); });
    ASSERT_TRUE(WaitForEvents("log", 1));  // a worker exists for the search task
    platform::FailThreadCreationForTesting(1'000'000);
    const auto found = Found();
    Start(found.get());
    const bool failed = WaitForEvents("log", 2);
    platform::FailThreadCreationForTesting(0);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(
        EventsOf("log").back().first.starts_with(u"NativeZentroFinder: Error, couldn't find Zentros! "));

    StartFakes({"HTTP/1.1 200 OK\r\n\r\n"}, {kLastReply});  // the unmarked reply ends the SSDP exchange
    for (std::size_t search = 1; search <= 2; ++search) {
        Start(found.get());
        ASSERT_TRUE(WaitForEvents("found", search)) << "search " << search;
        Stop();
        ASSERT_TRUE(WaitForSsdpClosed());
    }
    EXPECT_EQ(EventsOf("found").back(), (Event{"found", u"Last ", u"127.0.0.1"}));
}

}  // namespace
}  // namespace zentro::testing
