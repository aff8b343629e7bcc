/*
 * Runs the video proxy against scripted local HTTP servers and checks what reaches the host's
 * picture and log callbacks. A start first sends a probe, whose content type selects either a loop
 * of snapshot requests or one long motion-JPEG stream request, so handlers often count requests:
 * the first is the probe, the second begins the chosen mode. Gates hold an answer back so that a
 * stop or a second start falls at a known point. Settle comes before checks that something did not
 * happen, and its marker line appears in the expected logs. Objects a handler captures are
 * declared before its server, so they outlive it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/base64/base64.h"
#include "tests/support/wait_until.h"
#include "tests/video/proxy_fixture.h"
#include "video/mjpeg_decoder.h"
#include "video/testing.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;

// A content type for the probe's answer, and whether it must select the stream mode instead of
// snapshots.
struct ModeCase {
    const char* contentType;
    bool mjpeg;
};

TEST_F(VideoProxyTest, TheProbesContentTypeChoosesTheMode) {
    const std::string jpeg = Jpeg('a', 64);
    // The rule under test is a case-sensitive search anywhere in the header value: the upper-case
    // type falls back to snapshots, while text/plain with the type inside a parameter selects the
    // stream.
    const ModeCase cases[] = {
        {"multipart/x-mixed-replace;boundary=frame", true},
        {"multipart/x-mixed-replace", true},
        {"MULTIPART/X-MIXED-REPLACE; boundary=frame", false},
        {"text/plain; note=\"multipart/x-mixed-replace\"", true},
        {"image/jpeg", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        // Every case serves the same multipart part, so the delivered bytes reveal the mode: the
        // stream cuts out the bare JPEG, and a snapshot hands on the whole body with its part
        // header.
        const std::string body = Part(jpeg);
        ScriptedServer server([&](const RecordedRequest&, Connection& conn) {
            conn.Write(Response(200, "OK", {std::string("Content-Type: ") + c.contentType}, body));
        });
        auto recorder = HostRecorder::Create();
        const auto p = NewProxy();
        Start(p, server.Url16(), u"", u"", recorder->ImageDelegate());
        ASSERT_TRUE(recorder->WaitForPictures(1));
        Stop(p);
        EXPECT_EQ(recorder->Pictures()[0], c.mjpeg ? jpeg : body);
    }
}

TEST_F(VideoProxyTest, WithoutAContentTypeNothingStartsAndNothingIsLogged) {
    ScriptedServer server(
        [](const RecordedRequest&, Connection& c) { c.Write(Response(200, "OK", {}, "x")); });
    const auto p = NewProxy();
    SetLog(p, host);
    Start(p, server.Url16());
    // Without this wait the checks for nothing delivered could pass before the probe had even been
    // sent.
    ASSERT_TRUE(server.WaitForRequests(1));
    Settle(p);
    // The probe alone: neither a snapshot nor a stream request followed it.
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(host->Pictures().empty());
    EXPECT_EQ(host->Lines(), std::vector<std::u16string>{u"VideoProxy: marker"});
}

TEST_F(VideoProxyTest, SnapshotBodiesAreDeliveredWhateverTheirStatus) {
    const std::string page = "<html>missing</html>";
    ScriptedServer missing([&](const RecordedRequest&, Connection& c) {
        c.Write(Response(404, "Not Found", {"Content-Type: text/html"}, page));
    });
    ScriptedServer empty([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, ""));
    });
    const auto p = NewProxy();
    Start(p, missing.Url16());
    // Three pictures show that the loop goes on after a 404 instead of ending at the first one.
    ASSERT_TRUE(host->WaitForPictures(3));
    Stop(p);
    for (const auto& picture : host->Pictures()) EXPECT_EQ(picture, page);

    auto recorder = HostRecorder::Create();
    const auto q = NewProxy();
    Start(q, empty.Url16(), u"", u"", recorder->ImageDelegate());
    ASSERT_TRUE(recorder->WaitForPictures(1));
    Stop(q);
    // An empty body counts as a picture and arrives as empty text; it is not skipped.
    EXPECT_EQ(recorder->Pictures()[0], "");
}

TEST_F(VideoProxyTest, AStopDuringTheProbeLetsNoModeDeliver) {
    for (const char* contentType : {"image/jpeg", "multipart/x-mixed-replace;boundary=frame"}) {
        SCOPED_TRACE(contentType);
        Gate gate;
        ScriptedServer server([&](const RecordedRequest&, Connection& c) {
            // Holds back the probe's answer, so the stop is certain to come before the mode is
            // known.
            gate.Pass();
            c.Write(Response(200, "OK", {std::string("Content-Type: ") + contentType}, Part(Jpeg('p', 16))));
        });
        auto recorder = HostRecorder::Create();
        const auto p = NewProxy();
        SetLog(p, recorder);
        Start(p, server.Url16(), u"", u"", recorder->ImageDelegate());
        ASSERT_TRUE(server.WaitForRequests(1));
        Stop(p);
        gate.Open();
        Settle(p, recorder);
        EXPECT_TRUE(recorder->Pictures().empty());
        // The answer to the probe arrives after the stop and must not lead to a second request in
        // either mode.
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(VideoProxyTest, AStopDuringASnapshotRequestLetsThatPictureThrough) {
    Gate gate;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        // Numbering the bodies shows which request a picture came from: 1 is the probe, 2 the
        // first snapshot.
        const int n = ++seen;
        if (n == 2) gate.Pass();  // the loop's first request
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "picture " + std::to_string(n)));
    });
    const auto p = NewProxy();
    SetLog(p, host);
    Start(p, server.Url16());
    ASSERT_TRUE(server.WaitForRequests(2));
    Stop(p);
    gate.Open();
    ASSERT_TRUE(host->WaitForPictures(1));
    Settle(p);
    // The probe's body is never delivered, so "picture 1" is absent. Request 2 was already under
    // way at the stop and still delivers, but the loop then ends without a request 3.
    EXPECT_EQ(host->Pictures(), std::vector<std::string>{"picture 2"});
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(VideoProxyTest, ASecondStartEndsTheFirstLoopAndKeepsItsPictureToItsOwnCallback) {
    Gate gate;
    std::atomic<int> firstRequests{0};
    ScriptedServer first([&](const RecordedRequest&, Connection& c) {
        // The probe, request 1, passes freely; the comparison is >= so that a loop wrongly going
        // on would still be answered and counted.
        if (++firstRequests >= 2) gate.Pass();  // hold the first loop in its request
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "first"));
    });
    ScriptedServer second([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "second"));
    });
    auto earlier = HostRecorder::Create();
    const auto p = NewProxy();
    SetLog(p, host);
    Start(p, first.Url16(), u"", u"", earlier->ImageDelegate());
    ASSERT_TRUE(first.WaitForRequests(2));
    Start(p, second.Url16());
    // The second run delivers while the first is still held at the gate, so a start does not wait
    // for the earlier loop to finish.
    ASSERT_TRUE(host->WaitForPictures(1));
    gate.Open();  // the picture in flight is the first start's, for the first start's callback
    EXPECT_TRUE(earlier->WaitForPicture("first"));
    Settle(p);
    EXPECT_EQ(firstRequests.load(), 2);  // the first loop ended after that cycle
    Stop(p);
    Settle(p);
    // The count is taken only after the stop has settled, since a snapshot already in flight may
    // still add a request. From then on it must stay the same through the quiet period.
    const std::size_t requests = second.Requests().size();
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(second.Requests().size(), requests);
    for (const auto& picture : host->Pictures()) EXPECT_EQ(picture, "second");
}

TEST_F(VideoProxyTest, TheProbeAndSnapshotsAnswerAChallengeWithTheCredentials) {
    ScriptedServer server([](const RecordedRequest& r, Connection& c) {
        // Both the probe and the snapshots pass through this check. The 401 also has a content
        // type, so a probe that ignored the challenge would start snapshots and deliver "denied".
        if (r.Header("Authorization") == Basic("admin:pw"))
            c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "granted"));
        else
            c.Write(Response(401, "Unauthorized",
                             {"WWW-Authenticate: Basic realm=\"cam\"", "Content-Type: text/html"}, "denied"));
    });
    const auto p = NewProxy();
    Start(p, server.Url16(), u"admin", u"pw");
    ASSERT_TRUE(host->WaitForPictures(2));
    Stop(p);
    EXPECT_EQ(host->Pictures()[0], "granted");
    const auto requests = server.Requests();
    // Probe without credentials, probe with them, then the same pair for the first snapshot: 2 + 2
    // = 4.
    ASSERT_GE(requests.size(), 4u);  // probe and first snapshot, each challenged once
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"), Basic("admin:pw"));
}

TEST_F(VideoProxyTest, AUserOrAPasswordAloneSendsNoCredentials) {
    // Credentials count only when both halves are non-empty; each pair leaves out one of them.
    for (const auto& [user, password] : {std::pair{u"admin", u""}, std::pair{u"", u"pw"}}) {
        ScriptedServer snapshots([](const RecordedRequest&, Connection& c) {
            c.Write(Response(401, "Unauthorized",
                             {"WWW-Authenticate: Basic realm=\"cam\"", "Content-Type: text/html"}, "denied"));
        });
        ScriptedServer stream([](const RecordedRequest&, Connection& c) {
            c.Write(kMjpegHead);
            c.WaitForPeerClose();
        });
        auto recorder = HostRecorder::Create();
        const auto p = NewProxy();
        Start(p, snapshots.Url16(), user, password, recorder->ImageDelegate());
        ASSERT_TRUE(recorder->WaitForPictures(2));  // the 401 page is a picture like any other
        // The stream builds its own Authorization header instead of waiting for a challenge, so it
        // needs its own check.
        const auto q = NewProxy();
        Start(q, stream.Url16(), user, password);
        // The second request is the stream itself; after the probe alone, the header check below
        // would prove nothing about it.
        ASSERT_TRUE(stream.WaitForRequests(2));
        Stop(p);
        Stop(q);
        EXPECT_EQ(recorder->Pictures()[0], "denied");
        for (const auto& r : snapshots.Requests()) EXPECT_FALSE(r.HasHeader("Authorization"));
        for (const auto& r : stream.Requests()) EXPECT_FALSE(r.HasHeader("Authorization"));
    }
}

TEST_F(VideoProxyTest, TheStreamRequestSendsBasicCredentialsAtOnce) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        c.WaitForPeerClose();
    });
    const auto p = NewProxy();
    // The user name has a character outside ASCII and the password has a colon, the separator of
    // Basic credentials.
    Start(p, server.Url16(), u"j\u00fcrgen", u"pa:ss");
    ASSERT_TRUE(server.WaitForRequests(2));
    Stop(p);
    const auto requests = server.Requests();
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));  // the probe waits for a challenge
    // The u-umlaut is sent as '?', and the colon in the password is kept as it is: "j?rgen" + ":"
    // + "pa:ss".
    EXPECT_EQ(requests[1].Header("Authorization"), Basic("j?rgen:pa:ss"));
}

TEST_F(VideoProxyTest, AFailedStreamRequestEndsTheRunSilently) {
    for (const int status : {401, 404}) {
        std::atomic<int> seen{0};
        ScriptedServer server([&](const RecordedRequest&, Connection& c) {
            // Only the probe succeeds and selects the stream mode; the stream request then gets
            // the failing status.
            if (++seen == 1)
                c.Write(Response(200, "OK", {"Content-Type: multipart/x-mixed-replace;boundary=frame"}, ""));
            else
                c.Write(Response(status, "No",
                                 {"Content-Type: image/jpeg", "WWW-Authenticate: Basic realm=\"x\""},
                                 Jpeg('x', 16)));
        });
        auto recorder = HostRecorder::Create();
        const auto p = NewProxy();
        SetLog(p, recorder);
        Start(p, server.Url16());
        ASSERT_TRUE(server.WaitForRequests(2));
        Settle(p, recorder);
        EXPECT_TRUE(recorder->Pictures().empty());
        EXPECT_EQ(recorder->Lines(), std::vector<std::u16string>{u"VideoProxy: marker"});
        // Probe and failed stream request: there is no retry and no fallback to snapshots.
        EXPECT_EQ(server.Requests().size(), 2u);
    }
}

TEST_F(VideoProxyTest, AnUnreachableHostGivesExactlyOneLine) {
    std::uint16_t closedPort;
    {
        // The server lives only long enough to be given a port; once the block ends, nothing
        // listens there and the connection is refused.
        const ScriptedServer gone([](const RecordedRequest&, Connection&) {});
        closedPort = gone.port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    const auto p = NewProxy();
    SetLog(p, host);
    Start(p, std::u16string(url.begin(), url.end()), u"admin", u"topsecret");
    Settle(p);
    const auto lines = host->Lines();
    // One exception line plus the marker, in either order. A loop that kept trying the host would
    // add more lines.
    ASSERT_EQ(lines.size(), 2u);
    const auto& line = lines[0] == u"VideoProxy: marker" ? lines[1] : lines[0];
    EXPECT_TRUE(line.starts_with(u"VideoProxy: Exception: ")) << std::string(line.begin(), line.end());
    // Some text must follow the prefix: an empty exception message is not enough.
    EXPECT_GT(line.size(), std::u16string_view(u"VideoProxy: Exception: ").size());
    EXPECT_EQ(line.find(u"topsecret"), std::u16string::npos);
    EXPECT_TRUE(host->Pictures().empty());
}

TEST_F(VideoProxyTest, AFailedDeliveryDoesNotStopTheStream) {
    const std::string one = Jpeg('1', 32), two = Jpeg('2', 32);
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        // The probe gets both pictures too, as the handler does not tell requests apart. Its body
        // is not decoded for delivery, which is why the delegate is called twice and not four
        // times.
        c.Write(Part(one));
        c.Write(Part(two));
        c.WaitForPeerClose();
    });
    std::atomic<int> calls{0};
    const auto failingOnce = host->ImageDelegate([&] {
        // An exception from the host's callback costs that one picture; the reader must go on to
        // the next.
        if (++calls == 1) throw std::runtime_error("host failed");
    });
    const auto p = NewProxy();
    Start(p, server.Url16(), u"", u"", failingOnce);
    ASSERT_TRUE(host->WaitForPictures(1));
    Stop(p);
    EXPECT_EQ(calls.load(), 2);
    const auto pictures = host->Pictures();
    EXPECT_TRUE(pictures[0] == one || pictures[0] == two);  // deliveries keep no order
}

// Pictures that find no dispatcher are dropped, and the next ones are delivered once there
// is one again.
TEST_F(VideoProxyTest, AStreamDeliversAgainAfterItsPicturesFoundNoDispatcher) {
    const std::string one = Jpeg('1', 32), two = Jpeg('2', 32), three = Jpeg('3', 32);
    // Each gate holds back one picture, so the dispatcher can be changed at a moment when none is
    // on its way.
    Gate second, third;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        if (++seen == 1) return;  // the probe
        c.Write(Part(one));
        if (second.Pass()) c.Write(Part(two));
        if (third.Pass()) c.Write(Part(three));
        c.WaitForPeerClose();
    });
    const auto p = NewProxy();
    Start(p, server.Url16());
    ASSERT_TRUE(host->WaitForPictures(1));
    // From here every hand-over to the user-interface thread fails.
    ZentroSetDispatcher([](void*, void (*)(void*), void*) { return E_FAIL; }, nullptr);
    // Read before the gate opens; otherwise the second picture could already be counted here and
    // the wait below would never see a rise.
    const auto before = zentro::video::MJPEGDecoderCountsNow();
    second.Open();
    ASSERT_TRUE(WaitUntil([&] {
        const auto now = zentro::video::MJPEGDecoderCountsNow();
        // handedOff shows that the second picture was taken up, and outstanding == 0 that its
        // failed delivery is over and its slot given back. Only then can a dispatcher return
        // without delivering it late.
        return now.handedOff > before.handedOff && now.outstanding == 0;
    }));
    ui.Rename();
    third.Open();
    ASSERT_TRUE(host->WaitForPicture(three));
    Stop(p);
    // The second picture is lost for good: it is not kept for the time when a dispatcher is back.
    EXPECT_EQ(host->Pictures(), (std::vector<std::string>{one, three}));
}

TEST_F(VideoProxyTest, AStopEndsAPendingStreamRead) {
    std::promise<void> closed;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        const bool stream = ++seen == 2;
        c.Write(kMjpegHead);
        c.Write(Part(Jpeg('s', 32)));
        // Nothing more is sent after one picture, so the proxy's read is blocked when the stop
        // comes, and only closing the connection can end it.
        c.WaitForPeerClose();
        // The probe's connection closes as well, but must not set the promise: that would pass the
        // test without the stream having ended.
        if (stream) closed.set_value();
    });
    const auto p = NewProxy();
    Start(p, server.Url16());
    ASSERT_TRUE(host->WaitForPictures(1));
    Stop(p);
    EXPECT_EQ(closed.get_future().wait_for(kDeadline), std::future_status::ready);
}

TEST_F(VideoProxyTest, InstanceLinesGoToTheirOwnCallbacksAndDecoderLinesToAll) {
    auto a = HostRecorder::Create(), b = HostRecorder::Create();
    const auto first = NewProxy(), second = NewProxy();
    SetLog(first, a);
    SetLog(first, a);  // twice: every line twice
    SetLog(second, b);
    // A null callback is accepted with S_OK and adds nothing, so the counts below stay as they
    // are.
    ui.Call([&] { EXPECT_EQ(first->SetLogCallback(nullptr), S_OK); });
    Log(first, u"one");
    Log(second, u"two");
    // Written straight to the decoder's list, to which each SetLogCallback also adds its callback:
    // a is there twice and b once.
    zentro::video::MJPEGDecoder::Log(u"shared");
    ASSERT_TRUE(a->WaitForLine(u"MJPEGDecoder: shared"));
    ASSERT_TRUE(b->WaitForLine(u"MJPEGDecoder: shared"));
    ASSERT_TRUE(a->WaitForLine(u"VideoProxy: one"));
    ASSERT_TRUE(b->WaitForLine(u"VideoProxy: two"));
    Settle(first, a);
    const auto count = [](const std::vector<std::u16string>& lines, std::u16string_view line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    // Two registrations of a give two copies of its own lines and of the decoder's, and none of
    // the other instance's lines.
    EXPECT_EQ(count(a->Lines(), u"VideoProxy: one"), 2);
    EXPECT_EQ(count(a->Lines(), u"VideoProxy: marker"), 2);
    EXPECT_EQ(count(a->Lines(), u"MJPEGDecoder: shared"), 2);
    EXPECT_EQ(count(a->Lines(), u"VideoProxy: two"), 0);
    EXPECT_EQ(count(b->Lines(), u"VideoProxy: two"), 1);
    EXPECT_EQ(count(b->Lines(), u"MJPEGDecoder: shared"), 1);
    EXPECT_EQ(count(b->Lines(), u"VideoProxy: one"), 0);
}

// The host's user-interface thread is stuck in the first picture while a fast feed runs to
// its end: the reader reads on, at most 8 pictures wait for delivery, the rest are dropped.
TEST_F(VideoProxyTest, ASlowHostNeverBlocksTheReaderNorGrowsMemory) {
    constexpr int kPictures = 100;
    std::string feed;
    // The fill runs through 26 letters and then repeats, so pictures 0, 26, 52 and 78 have the
    // same bytes.
    for (int i = 0; i < kPictures; ++i) feed += Part(Jpeg(static_cast<char>('A' + i % 26), 10'000));
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        c.Write(feed);
        c.Close();
    });
    Gate release;
    // The first delivery blocks the user-interface thread here until the gate opens, and the later
    // ones queue up behind it.
    const auto slow = host->ImageDelegate([&] { release.Pass(); });
    // These counts are not kept per proxy, so the test works with differences. A peak cannot be
    // subtracted, so it is reset instead.
    const auto before = zentro::video::MJPEGDecoderCountsNow();
    zentro::video::ResetMJPEGDecoderPeak();
    const auto p = NewProxy();
    Start(p, server.Url16(), u"", u"", slow);
    bool consumed = false;
    for (auto until = std::chrono::steady_clock::now() + kDeadline;
         !consumed && std::chrono::steady_clock::now() < until;) {
        const auto now = zentro::video::MJPEGDecoderCountsNow();
        // Each picture ends up either handed off or dropped, so the two rises add up to 100 once
        // the reader has gone through the whole feed, here 8 + 92.
        consumed = now.handedOff - before.handedOff + now.dropped - before.dropped == kPictures;
        if (!consumed) std::this_thread::yield();
    }
    const auto after = zentro::video::MJPEGDecoderCountsNow();
    // Opened before the assertion: a failed ASSERT leaves the test at once, and the user-interface
    // thread would still be stuck in the callback.
    release.Open();
    ASSERT_TRUE(consumed) << "the reader stopped while the host was busy";
    // No slot is freed while the first delivery blocks, so exactly the limit is handed off, the
    // blocked picture included.
    EXPECT_EQ(after.handedOff - before.handedOff, zentro::video::MJPEGDecoder::kMaxOutstanding);
    EXPECT_EQ(after.dropped - before.dropped, kPictures - zentro::video::MJPEGDecoder::kMaxOutstanding);
    EXPECT_LE(after.peakOutstanding, zentro::video::MJPEGDecoder::kMaxOutstanding);
    ASSERT_TRUE(host->WaitForPictures(zentro::video::MJPEGDecoder::kMaxOutstanding));
    for (const auto& picture : host->Pictures()) {
        EXPECT_EQ(picture.size(), 10'000u);
        // A whole picture must be found where its first three bytes first occur. One mixed from
        // two pictures would not be found at all, and the two positions would differ. Pictures
        // with the same fill both resolve to the earliest copy.
        EXPECT_EQ(feed.find(picture), feed.find(picture.substr(0, 3)));  // an exact cut of the feed
    }
}

}  // namespace
