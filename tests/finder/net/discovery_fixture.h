// Drives a finder through its binary interface on a test UI thread, with fake controllers.
// Refuses to run outside a network namespace whose only interface is loopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/net/testing.h"
#include "platform/pool/testing.h"
#include "tests/finder/fakes/fake_controllers.h"
#include "tests/support/delegates.h"
#include "tests/support/netns.h"
#include "tests/support/ui_thread.h"
#include "tests/support/wait_until.h"
#include "zentro/abi.h"

namespace zentro::testing {

struct Event {
    std::string kind;  // "found:TAG", "log" or "stopped"
    std::u16string first, second;
    bool onUiThread = false;
    // The thread flag is left out, so expected events can be written without it; a test that cares
    // about the thread checks the flag itself.
    bool operator==(const Event& o) const { return kind == o.kind && first == o.first && second == o.second; }
};

inline void PrintTo(const Event& e, std::ostream* os) {
    *os << e.kind << "(" << std::string(e.first.begin(), e.first.end()) << ", "
        << std::string(e.second.begin(), e.second.end()) << ")";
}

// Callbacks from the finder become Events in one list, in order of arrival, and tests block until
// the list holds enough of a kind. Calls into the finder go through ui.Call, so they run on the
// test's UI thread.
class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves only this function, so a derived SetUp has to check IsSkipped before it
        // goes on.
        if (!OnlyLoopbackHere()) GTEST_SKIP() << "discovery tests run only through netns_run.sh";
        ASSERT_TRUE(finder);
        const auto log =
            MakeTextDelegate<NativeZentroFinder::JSLogCallback>([this](const std::u16string& line) {
                Record({"log", line, {}});
            });
        ui.Call([&] { EXPECT_EQ(finder->SetLogCallback(log.get()), S_OK); });
    }

    void TearDown() override {
        // The forced failure is not tied to this fixture object and would otherwise reach into the
        // next test.
        platform::ForceUdpBindFailureForTesting(false);
        if (finder) Stop();  // frees the reply port for the next test
    }

    // Until this has run, ssdp and broadcast are null, so the tests that use them and
    // WaitForSsdpClosed need it first.
    void StartFakes(std::vector<std::string> ssdpReplies, std::vector<std::string> broadcastReplies = {}) {
        ssdp = std::make_unique<FakeController>(kSsdpPort, kSsdpGroup, std::move(ssdpReplies));
        broadcast = std::make_unique<FakeController>(kProbePort, "", std::move(broadcastReplies), kReplyPort);
    }

    // The tag tells several callbacks apart in the one list: Found("2") records events of the kind
    // "found2".
    runtime::ComPtr<NativeZentroFinder::FoundZTCallback> Found(std::string tag = "") {
        return MakeTextPairDelegate<NativeZentroFinder::FoundZTCallback>(
            [this, tag](const std::u16string& name, const std::u16string& address) {
                Record({"found" + tag, name, address});
            });
    }

    void Start(NativeZentroFinder::FoundZTCallback* callback) {
        ui.Call([&] { EXPECT_EQ(finder->StartSearch(callback), S_OK); });
    }
    // The callback adds a "stopped" event, which a test comparing the full list after a stop has
    // to expect.
    void Stop() {
        const auto stop = MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([this](bool stopped) {
            Record({"stopped", stopped ? u"true" : u"false", {}});
        });
        ui.Call([&] { EXPECT_EQ(finder->StopSearch(stop.get()), S_OK); });
    }

    std::vector<Event> Events() {
        // The caller gets a copy made under the lock and can walk through it while callbacks go on
        // recording.
        const std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<Event> EventsOf(const std::string& kind) {
        std::vector<Event> of;
        for (auto& e : Events())
            if (e.kind == kind) of.push_back(e);
        return of;
    }
    // Counts from the start of the test, not from the last wait: after one report, waiting for the
    // next means asking for 2. More events than asked for also satisfy it, and false means the
    // deadline passed.
    bool WaitForEvents(const std::string& kind, std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kDeadline, [&] {
            std::size_t n = 0;
            for (const auto& e : events_) n += e.kind == kind;
            return n >= count;
        });
    }
    // The SSDP exchange's socket is closed once its port can be bound again.
    bool WaitForSsdpClosed() {
        // Without a received datagram there is no sender port to try, and index 0 below would be
        // out of range. With several searches it is the first sender's port that gets tried.
        if (!ssdp->WaitForReceived(1)) return false;
        const std::uint16_t port = ssdp->Received()[0].port;
        return WaitUntil([port] {
            try {
                // A bind that throws means the port is still taken, so WaitUntil tries again.
                const Socket probe(port);
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        });
    }

    void Record(Event e) {
        // Has to be read here, on the thread that runs the callback; the test looks at the event
        // from its own thread later.
        e.onUiThread = ui.OnThisThread();
        const std::lock_guard lock(mutex_);
        events_.push_back(std::move(e));
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;

protected:
    UiThread ui;  // after what its callbacks use
    // Members are destroyed in reverse order, so this reference is released while the UI thread
    // still exists, and the event list and its mutex outlive both.
    const runtime::ComPtr<NativeZentroFinder::IZTFinderClass> finder =
        Activate<NativeZentroFinder::IZTFinderClass>(u"NativeZentroFinder.ZTFinder");
    std::unique_ptr<FakeController> ssdp;
    std::unique_ptr<FakeController> broadcast;
};

// For tests that count what a search leaves behind, not what it reports.
class QuietDiscovery : public Discovery {
protected:
    // These delegates record nothing, so the event list does not grow with each report and disturb
    // the counts.
    const runtime::ComPtr<NativeZentroFinder::FoundZTCallback> found =
        MakeTextPairDelegate<NativeZentroFinder::FoundZTCallback>(
            [](const std::u16string&, const std::u16string&) {});
    const runtime::ComPtr<NativeZentroFinder::StopSearchCallback> stop =
        MakeFlagDelegate<NativeZentroFinder::StopSearchCallback>([](bool) {});
};

}  // namespace zentro::testing
