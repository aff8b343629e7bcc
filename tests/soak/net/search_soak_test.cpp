// A thousand StartSearch/StopSearch cycles against fake controllers leave no descriptor,
// socket or thread behind once the work has ended. The SSDP fake answers every search with
// an unmarked datagram, so every SSDP exchange ends; the stop closes the broadcast ones.
#include "tests/finder/net/discovery_fixture.h"
#include "tests/soak/resource_counts.h"

namespace zentro::testing {
namespace {

constexpr int kCycles = 1000;

class SearchSoak : public QuietDiscovery {
protected:
    // Even cycles stop once the probe is out (both exchanges are set up); odd ones stop at
    // once, mostly before the pool begins the search.
    void Cycle(int i) {
        const bool atOnce = i % 2 == 1;
        const std::size_t probes = broadcast->Received().size();
        ui.Call([&] {
            EXPECT_EQ(finder->StartSearch(found.get()), S_OK);
            if (atOnce) {
                EXPECT_EQ(finder->StopSearch(stop.get()), S_OK);
            }
        });
        if (atOnce) return;
        ASSERT_TRUE(broadcast->WaitForReceived(probes + 1)) << "cycle " << i;
        ui.Call([&] { EXPECT_EQ(finder->StopSearch(stop.get()), S_OK); });
    }
};

TEST_F(SearchSoak, StartStopCyclesLeaveNothingOpen) {
    StartFakes({std::string(1024, 'x')}, {"VexNODE: Hall 127.0.0.1 "});
    ASSERT_NO_FATAL_FAILURE(Cycle(0));  // makes the I/O threads and the pool's workers
    ASSERT_TRUE(WaitForSsdpClosed());
    const ResourceCounts baseline = SettledCounts();
    for (int i = 1; i <= kCycles; ++i) ASSERT_NO_FATAL_FAILURE(Cycle(i));
    EXPECT_PRED2([](const ResourceCounts& now, const ResourceCounts& base) { return now.AtMost(base); },
                 WaitForCountsBackTo(baseline), baseline);
}

}  // namespace
}  // namespace zentro::testing
