/*
 * Sends prepared datagrams from a fake controller into the SSDP side of a search and compares the
 * reports in exact order. The exchange reads on as long as datagrams carry the marker and ends at
 * the first one without it. The table test therefore puts an unmarked datagram last and waits
 * until the exchange's port is free, and only then is the event list complete. Two further tests
 * check the request that is sent and what a stop does to an exchange still waiting for a reply.
 */
#include "tests/finder/net/discovery_fixture.h"

namespace zentro::testing {
namespace {

constexpr char kRequest[] =
    "M-SEARCH VexNODE "
    "HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nMAN:\"ssdp:discover\"\r\nST:ssdp:all\r\nMX:3\r\n\r\n";

// Fills the whole receive buffer without the marker: the exchange ends there.
const std::string kUnmarked(1024, 'x');

// Takes the location as a whole header line, so that cases can vary its letter case and the blank
// after the colon. It stands ahead of the server text, which matters when a shorter datagram
// overwrites the buffer.
std::string Reply(const std::string& location, const std::string& server) {
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\n" + location + "\r\nSERVER: " + server +
           "\r\n\r\n";
}

struct SsdpCase {
    const char* name;
    std::vector<std::string> datagrams;
    // Expected name and address. Blanks around the name are kept, and a marked reply in which one
    // of the two can't be found is still reported, with an empty string in its place.
    std::vector<std::pair<std::u16string, std::u16string>> reports;
};

void PrintTo(const SsdpCase& c, std::ostream* os) { *os << c.name; }

class SsdpReplies : public Discovery, public ::testing::WithParamInterface<SsdpCase> {};

TEST_P(SsdpReplies, AreReportedInOrderUntilTheFirstUnmarkedDatagram) {
    auto datagrams = GetParam().datagrams;
    // A short unmarked datagram might not end the exchange, since a marker left from the previous
    // reply could still stand in the rest of the buffer.
    datagrams.push_back(kUnmarked);
    StartFakes(datagrams);
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForSsdpClosed());
    std::vector<Event> expected;
    for (const auto& [name, address] : GetParam().reports) expected.push_back({"found", name, address});
    EXPECT_EQ(Events(), expected);
    // Comparing events ignores the thread, so it is checked on its own.
    for (const auto& e : Events()) EXPECT_TRUE(e.onUiThread);
}

INSTANTIATE_TEST_SUITE_P(
    Finder, SsdpReplies,
    ::testing::Values(SsdpCase{"NameBetweenMarkersWithBlanks",
                               {Reply("LOCATION: http://10.0.0.7:80/upnp.xml",
                                      "Varuno Zentro Living Room UPnP/1.0")},
                               {{u" Living Room ", u"10.0.0.7:80"}}},
                      SsdpCase{"NoBlankAfterLocationAndNoPort",
                               {Reply("LOCATION:http://10.0.0.8/upnp.xml", "Varuno ZentroX UPnP")},
                               {{u"X ", u"10.0.0.8"}}},
                      SsdpCase{"MarkerWithoutNameMarker",
                               {Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno")},
                               {{u"", u"10.0.0.7"}}},
                      SsdpCase{"LocationInOtherLetterCase",
                               {Reply("Location: http://10.0.0.7/upnp.xml", "Varuno Zentro A UPnP")},
                               {{u" A ", u""}}},
                      SsdpCase{"LocationNotEndingInUpnpXml",
                               {Reply("LOCATION: http://10.0.0.7/desc.xml", "Varuno Zentro A UPnP")},
                               {{u" A ", u""}}},
                      SsdpCase{"SameControllerTwice",
                               {Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno Zentro A UPnP"),
                                Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno Zentro A UPnP")},
                               {{u" A ", u"10.0.0.7"}, {u" A ", u"10.0.0.7"}}},
                      // The buffer is decoded whole: the rest of the longer datagram follows the shorter one.
                      SsdpCase{"ShorterDatagramAfterALongerOne",
                               {Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno Zentro Long Name UPnP"),
                                "HTTP/1.1 200 OK\r\nLOCATION: http://10.0.0.9/upnp.xml\r\n"},
                               {{u" Long Name ", u"10.0.0.7"}, {u" Long Name ", u"10.0.0.9"}}},
                      SsdpCase{"FirstReplyUnmarkedEndsTheExchange",
                               {"HTTP/1.1 200 OK\r\nSERVER: Router\r\n\r\n",
                                Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno Zentro A UPnP")},
                               {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Discovery, SendsTheSearchRequestOnceToTheGroup) {
    StartFakes({kUnmarked});
    // A search without a callback is accepted too and still has to send its request.
    Start(nullptr);
    ASSERT_TRUE(ssdp->WaitForReceived(1));
    const auto received = ssdp->Received();
    EXPECT_EQ(received[0].bytes, kRequest);
    EXPECT_EQ(received[0].bytes.size(), 96u);
    ASSERT_TRUE(WaitForSsdpClosed());
    // Counted only after the exchange has ended, so a request repeated during it would be noticed.
    EXPECT_EQ(ssdp->Received().size(), 1u);
}

TEST_F(Discovery, MarkedDatagramAfterStopIsReportedAfterTheNoticeThenTheExchangeEnds) {
    StartFakes({});
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(ssdp->WaitForReceived(1));
    ASSERT_TRUE(broadcast->WaitForReceived(1));  // the search task has set both exchanges up
    Stop();
    // The stop alone doesn't end an exchange that waits for a datagram: it still takes this one,
    // reports it and then closes its socket.
    ssdp->SendToFirstSender(Reply("LOCATION: http://10.0.0.7/upnp.xml", "Varuno Zentro A UPnP"));
    ASSERT_TRUE(WaitForSsdpClosed());
    // Goes to a port that has been given up by now, so B must be missing from the expected list.
    ssdp->SendToFirstSender(Reply("LOCATION: http://10.0.0.8/upnp.xml", "Varuno Zentro B UPnP"));
    const std::vector<Event> expected{{"stopped", u"true", {}}, {"found", u" A ", u"10.0.0.7"}};
    EXPECT_EQ(Events(), expected);
}

}  // namespace
}  // namespace zentro::testing
