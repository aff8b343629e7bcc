// Formatting on several threads while another switches the working culture.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "locale_fixture.h"

namespace zentro::testing {
namespace {

TEST_F(LocaleTest, FormattingWhileTheCultureChanges) {
    const std::u16string_view cultures[] = {u"en-US", u"de-DE", u"fr-FR"};
    const std::u16string_view currency = u"{\"number\":1234.5,\"options\":{\"type\":\"currency\"}}";
    const std::u16string_view date = u"{\"date\":1719835200000,\"options\":{\"selector\":\"date\"}}";
    std::set<std::u16string> expected;
    for (const auto culture : cultures) {
        Proxy::SetCulture(culture);
        expected.insert(Proxy::FormatNumber(currency) + Proxy::FormatDate(date));
    }
    ASSERT_EQ(expected.size(), 3u);

    std::atomic<bool> stop{false};
    std::atomic<int> unexpected{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                // Each operation sees one culture; the two may see different ones.
                const std::u16string number = Proxy::FormatNumber(currency);
                const std::u16string day = Proxy::FormatDate(date);
                bool numberKnown = false, dayKnown = false;
                for (const auto& reply : expected) {
                    numberKnown = numberKnown || reply.starts_with(number);
                    dayKnown = dayKnown || reply.ends_with(day);
                }
                if (!numberKnown || !dayKnown) ++unexpected;
            }
        });
    }
    for (int i = 0; i < 300; ++i) Proxy::SetCulture(cultures[i % 3]);
    stop = true;
    for (auto& w : workers) w.join();
    EXPECT_EQ(unexpected.load(), 0);
}

}  // namespace
}  // namespace zentro::testing
