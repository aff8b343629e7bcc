// Servers that misbehave: every failure ends the way a failed request or stream ends, memory
// stays bounded, and the same proxy streams again afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "tests/support/wait_until.h"
#include "tests/video/proxy_fixture.h"
#include "video/mjpeg_decoder.h"
#include "video/testing.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;
using zentro::video::MJPEGDecoder;
using zentro::video::MJPEGDecoderCountsNow;
using zentro::video::ResetMJPEGDecoderPeak;

constexpr std::u16string_view kException = u"VideoProxy: Exception: ";
const std::string kJpegHead = Head(200, "OK", {"Content-Type: image/jpeg"});

enum class Mode { Snapshots, Mjpeg };

// The request a hostile answer meets, and the failure lines it gives: probe and snapshot
// requests log theirs, the stream fails silently.
struct Stage {
    const char* name;
    Mode mode;
    int request;  // which request of the run gets the hostile answer
    std::size_t lines;
};
constexpr Stage kStages[] = {
    {"the probe", Mode::Snapshots, 1, 1},
    {"a snapshot", Mode::Snapshots, 2, 1},
    {"the stream, which fails silently", Mode::Mjpeg, 2, 0},
};

// The probe's answer that picks the mode; a later request is the mode's own.
std::string ProbeAnswer(Mode mode) {
    return mode == Mode::Mjpeg ? kMjpegHead + Part(Jpeg('p', 16))
                               : Response(200, "OK", {"Content-Type: image/jpeg"}, "probe");
}

class HostilePeerTest : public zentro::testing::VideoProxyTest {
protected:
    HostilePeerTest() {
        proxy = NewProxy();
        SetLog(proxy, host);
    }

    // A new host for the next case, on the same proxy.
    void FreshHost() {
        host = HostRecorder::Create();
        SetLog(proxy, host);
    }

    // After the settle, the host saw exactly `exceptions` failure lines and nothing else.
    void ExpectFailureLines(std::size_t exceptions) {
        if (exceptions > 0) {
            ASSERT_TRUE(host->WaitForLinesStartingWith(kException, exceptions));
        }
        Settle(proxy);
        std::size_t failures = 0;
        for (const auto& line : host->Lines()) {
            if (line == u"VideoProxy: marker") continue;
            EXPECT_TRUE(line.starts_with(kException)) << std::string(line.begin(), line.end());
            ++failures;
        }
        EXPECT_EQ(failures, exceptions);
    }

    // The same instance streams from a sound server as a new one would.
    void ExpectAFreshStartWorks() {
        const std::string fresh = Jpeg('f', 64);
        ScriptedServer sound([&](const RecordedRequest&, Connection& c) {
            c.Write(kMjpegHead + Part(fresh));
            c.WaitForPeerClose();
        });
        auto recorder = HostRecorder::Create();
        Start(proxy, sound.Url16(), u"", u"", recorder->ImageDelegate());
        EXPECT_TRUE(recorder->WaitForPicture(fresh));
        Stop(proxy);
    }

    Proxy proxy;
};

// A head that never ends holds a request until the peer goes: the test ends the connection,
// as the 100-second timeout would.
TEST_F(HostilePeerTest, AHeadThatNeverEndsFailsItsRequestWhenTheConnectionCloses) {
    for (const auto& c : kStages) {
        SCOPED_TRACE(c.name);
        Gate stalled, hangUp;
        std::atomic<int> seen{0};
        ScriptedServer server([&](const RecordedRequest&, Connection& conn) {
            if (++seen != c.request) {
                conn.Write(ProbeAnswer(c.mode));
                return conn.Close();
            }
            conn.Write("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nX-Half: ");
            stalled.Open();
            hangUp.Pass();
            conn.Close();
        });
        FreshHost();
        Start(proxy, server.Url16());
        ASSERT_TRUE(stalled.Pass());
        Stop(proxy);  // a request carries no token: the stop waits for it
        hangUp.Open();
        ExpectFailureLines(c.lines);
        EXPECT_TRUE(host->Pictures().empty());
        EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(c.request));
    }
    ExpectAFreshStartWorks();
}

TEST_F(HostilePeerTest, AnEndlessHeadFailsTheProbeWithMemoryBounded) {
    struct Case {
        const char* name;
        std::string start;
        std::string repeated;
    };
    const Case cases[] = {
        {"header lines", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n",
         "X-Filler: " + std::string(1000, 'h') + "\r\n"},
        {"interim responses", "", "HTTP/1.1 100 Continue\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<std::size_t> written{0};
        Gate ended;
        ScriptedServer server([&](const RecordedRequest&, Connection& conn) {
            std::string block;
            while (block.size() < 64 * 1024) block += c.repeated;
            std::size_t total = 0;
            if (conn.Write(c.start))
                while (total < (256u << 20) && conn.Write(block)) total += block.size();
            written = total;
            conn.Close();
            ended.Open();
        });
        FreshHost();
        Start(proxy, server.Url16());
        ExpectFailureLines(1);
        ASSERT_TRUE(ended.Pass());
        EXPECT_TRUE(host->Pictures().empty());
        EXPECT_EQ(server.Requests().size(), 1u);
        EXPECT_LT(written.load(), 32u << 20) << "the client went on reading the head";
    }
    ExpectAFreshStartWorks();
}

TEST_F(HostilePeerTest, AGarbageStatusLineFailsTheRequest) {
    const char* const garbage[] = {
        "garbage\r\n\r\n",
        "HTTP/1.1 OK\r\nContent-Type: image/jpeg\r\n\r\n",
        "HTTP/1.1 2x0 OK\r\nContent-Type: image/jpeg\r\n\r\n",
        "\x16\x03\x01\x02\xff\xd8\xff\xd9\r\n\r\n",
        "HTTP/7.5 200 OK\r\nContent-Type: image/jpeg\r\n\r\n",
    };
    for (const char* bytes : garbage) {
        for (const auto& c : kStages) {
            SCOPED_TRACE(std::string(c.name) + ": " + bytes);
            std::atomic<int> seen{0};
            ScriptedServer server([&](const RecordedRequest&, Connection& conn) {
                conn.Write(++seen == c.request ? std::string(bytes) : ProbeAnswer(c.mode));
                conn.Close();
            });
            FreshHost();
            Start(proxy, server.Url16());
            ASSERT_TRUE(server.WaitForRequests(static_cast<std::size_t>(c.request)));
            ExpectFailureLines(c.lines);
            EXPECT_TRUE(host->Pictures().empty());
            EXPECT_EQ(server.Requests().size(), static_cast<std::size_t>(c.request));
            Stop(proxy);
        }
    }
    ExpectAFreshStartWorks();
}

TEST_F(HostilePeerTest, AStallInsideAPictureEndsAtTheStopOrTheHangUp) {
    const std::string first = Jpeg('1', 500), second = Jpeg('2', 500);
    Gate ended;
    std::atomic<int> seen{0};
    ScriptedServer stream([&](const RecordedRequest&, Connection& c) {
        const bool isStream = ++seen == 2;
        c.Write(kMjpegHead);
        if (!isStream) return c.Close();
        c.Write(Part(first) + Part(second).substr(0, 200));
        c.WaitForPeerClose();
        ended.Open();
    });
    Start(proxy, stream.Url16());
    ASSERT_TRUE(host->WaitForPicture(first));
    Stop(proxy);  // ends the pending read, so the run lets the connection go
    ASSERT_TRUE(ended.Pass());
    ExpectFailureLines(0);
    EXPECT_EQ(host->Pictures(), std::vector<std::string>{first});

    // A snapshot's request holds until its body is whole; the hang-up fails it.
    Gate stalled, hangUp;
    seen = 0;
    ScriptedServer snapshots([&](const RecordedRequest&, Connection& c) {
        if (++seen == 1) {
            c.Write(ProbeAnswer(Mode::Snapshots));
            return;
        }
        c.Write(kJpegHead.substr(0, kJpegHead.size() - 2) + "Content-Length: 1000\r\n\r\n" + first);
        stalled.Open();
        hangUp.Pass();
        c.Close();
    });
    FreshHost();
    Start(proxy, snapshots.Url16());
    ASSERT_TRUE(stalled.Pass());
    hangUp.Open();
    ExpectFailureLines(1);
    EXPECT_TRUE(host->Pictures().empty());
    EXPECT_EQ(snapshots.Requests().size(), 2u);
    ExpectAFreshStartWorks();
}

TEST_F(HostilePeerTest, APictureOverTheFrameLimitEndsTheStreamSilently) {
    const std::string small = Jpeg('s', 100), huge = Jpeg('h', 2u << 20), after = Jpeg('a', 100);
    Gate ended;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        const bool isStream = ++seen == 2;
        c.Write(kMjpegHead);
        if (!isStream) return c.Close();
        if (c.Write(Part(small)) && c.Write(Part(huge))) c.Write(Part(after));
        c.WaitForPeerClose();
        ended.Open();
    });
    Start(proxy, server.Url16());
    ASSERT_TRUE(host->WaitForPicture(small));
    ASSERT_TRUE(ended.Pass()) << "the run did not end at the limit";
    ExpectFailureLines(0);
    EXPECT_EQ(host->Pictures(), std::vector<std::string>{small});

    // As a snapshot the same picture is an ordinary body.
    ScriptedServer snapshot([&](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, huge));
    });
    auto recorder = HostRecorder::Create();
    Start(proxy, snapshot.Url16(), u"", u"", recorder->ImageDelegate());
    EXPECT_TRUE(recorder->WaitForPicture(huge));
    Stop(proxy);
    ExpectAFreshStartWorks();
}

// A live feed of a type other than motion-JPEG never ends: reading it whole as a snapshot
// stops at the client's body limit, which ends the cycle and the loop.
TEST_F(HostilePeerTest, AnEndlessSnapshotBodyEndsTheLoopAtTheBodyLimit) {
    constexpr std::size_t kLimit = 32u << 20;
    std::atomic<std::size_t> written{0};
    Gate ended;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        const bool isSnapshot = ++seen == 2;
        c.Write(kJpegHead);
        const std::string block(64 * 1024, 'x');
        std::size_t total = 0;
        while (total < 4 * kLimit && c.Write(block)) total += block.size();
        c.Close();
        if (isSnapshot) {
            written = total;
            ended.Open();
        }
    });
    Start(proxy, server.Url16());
    ExpectFailureLines(1);
    ASSERT_TRUE(ended.Pass());
    EXPECT_TRUE(host->Pictures().empty());
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_GE(written.load(), kLimit);
    EXPECT_LT(written.load(), kLimit + (16u << 20)) << "the client read past its body limit";
    ExpectAFreshStartWorks();
}

TEST_F(HostilePeerTest, AHangUpInsideAPictureEndsTheRunOrTheCycle) {
    const std::string first = Jpeg('1', 500), second = Jpeg('2', 500);
    struct Case {
        const char* name;
        std::string head;
        std::string body;
        std::size_t lines;
        std::vector<std::string> pictures;
    };
    const std::string chunk = Part(first) + Part(second);
    std::string hex(8, '\0');
    hex.resize(static_cast<std::size_t>(std::snprintf(hex.data(), hex.size(), "%zx", chunk.size())));
    const Case cases[] = {
        {"a stream without length", kMjpegHead, chunk.substr(0, chunk.size() - 300), 0, {first}},
        {"a chunked stream",
         Head(200, "OK",
              {"Content-Type: multipart/x-mixed-replace;boundary=frame", "Transfer-Encoding: chunked"}),
         hex + "\r\n" + chunk.substr(0, chunk.size() - 300),
         0,
         {first}},
        {"a snapshot with its length",
         Head(200, "OK", {"Content-Type: image/jpeg", "Content-Length: 500"}),
         first.substr(0, 250),
         1,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> seen{0};
        ScriptedServer server([&](const RecordedRequest&, Connection& conn) {
            if (++seen == 1) {
                conn.Write(c.head);
                return conn.Close();
            }
            conn.Write(c.head + c.body);
            conn.Close();
        });
        FreshHost();
        Start(proxy, server.Url16());
        ASSERT_TRUE(server.WaitForRequests(2));
        if (!c.pictures.empty()) {
            ASSERT_TRUE(host->WaitForPictures(c.pictures.size()));
        }
        ExpectFailureLines(c.lines);
        EXPECT_EQ(host->Pictures(), c.pictures);
        EXPECT_EQ(server.Requests().size(), 2u);
    }
    ExpectAFreshStartWorks();
}

// A feed as fast as loopback carries it, and a host that takes 200 ms per picture: the reader
// reads on, at most 8 pictures are in delivery at once, and every one delivered is whole.
TEST_F(HostilePeerTest, ASlowHostOnTheFastestFeedKeepsAtMostEightPicturesOutstanding) {
    constexpr int kDroppedAtLeast = 500;
    constexpr int kMax = MJPEGDecoder::kMaxOutstanding;
    Gate ended;
    std::atomic<int> seen{0};
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        const bool isStream = ++seen == 2;
        c.Write(kMjpegHead);
        if (!isStream) return c.Close();
        for (int i = 0; c.Write(Part(Jpeg(static_cast<char>('A' + i % 26), 4096))); ++i) {
        }
        ended.Open();
    });
    const auto slowHost = host->ImageDelegate([] { std::this_thread::sleep_for(200ms); });
    const auto before = MJPEGDecoderCountsNow();
    ResetMJPEGDecoderPeak();
    Start(proxy, server.Url16(), u"", u"", slowHost);
    ASSERT_TRUE(WaitUntil([&] {
        return MJPEGDecoderCountsNow().dropped - before.dropped >= kDroppedAtLeast;
    })) << "the reader waited for the host";
    EXPECT_LE(MJPEGDecoderCountsNow().peakOutstanding, kMax);
    Stop(proxy);
    ASSERT_TRUE(ended.Pass()) << "the stop did not end the run";

    // Once the run has ended, what was handed off drains and nothing else arrives.
    ASSERT_TRUE(WaitUntil([] { return MJPEGDecoderCountsNow().outstanding == 0; }));
    const auto after = MJPEGDecoderCountsNow();
    ExpectFailureLines(0);
    EXPECT_LE(after.peakOutstanding, kMax);
    EXPECT_EQ(MJPEGDecoderCountsNow().handedOff, after.handedOff);
    EXPECT_EQ(host->Pictures().size(), static_cast<std::size_t>(after.handedOff - before.handedOff));
    for (const auto& picture : host->Pictures()) {
        ASSERT_EQ(picture.size(), 4096u);
        EXPECT_EQ(picture, Jpeg(picture[2], 4096));
    }
    ExpectAFreshStartWorks();
}

}  // namespace
