// Formatting on several threads while another switches the working culture.
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "locale_fixture.h"
#include "platform/locale/culture.h"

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

// Threads asking at once for cultures not made yet all get the one culture kept per name.
TEST(LocaleService, CulturesMadeOnSeveralThreadsAtOnceAreOne) {
    using platform::locale::Culture;
    const std::u16string_view names[] = {u"pt-BR", u"pt-PT", u"it-IT", u"nl-NL", u"sv-SE", u"da-DK"};
    constexpr int kThreads = 4;
    std::vector<std::vector<std::shared_ptr<const Culture>>> found(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ++ready;
            while (ready.load() < kThreads) {
            }
            for (const auto name : names) found[t].push_back(Culture::Find(name));
        });
    }
    for (auto& w : workers) w.join();
    for (std::size_t n = 0; n < std::size(names); ++n) {
        EXPECT_EQ(found[0][n]->Name(), names[n]);
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(found[t][n], found[0][n]) << Utf8(names[n]);
    }
}

}  // namespace
}  // namespace zentro::testing
