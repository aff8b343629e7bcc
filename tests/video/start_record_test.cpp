// Each start is one set of parameters, and it ends the runs before it.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>

#include "platform/base64/base64.h"
#include "tests/video/proxy_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;

// A camera that wants its own Basic credentials: it challenges a request without them, and
// counts any other credentials it is sent.
class Camera {
public:
    Camera(std::string name, std::string credentials)
        : name_(std::move(name)),
          expected_(Basic(credentials)),
          server_([this](const RecordedRequest& r, Connection& c) {
              // A request without credentials is only challenged and never counted, because a
              // client may wait for the 401 before it sends any.
              if (!r.HasHeader("Authorization")) {
                  c.Write(Response(401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"cam\""}, ""));
                  return;
              }
              // Wrong credentials still get a picture, so the run goes on and the test sees the
              // mix-up in the count and in whose callback received the name.
              if (r.Header("Authorization") != expected_) ++foreign_;
              c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, name_));
          }) {}
    std::u16string Url() const { return server_.Url16(); }
    int foreign() const { return foreign_.load(); }

private:
    const std::string name_;
    const std::string expected_;
    std::atomic<int> foreign_{0};
    // Declared last so that it is built after the fields its handler uses and destroyed before
    // them.
    ScriptedServer server_;
};

TEST_F(VideoProxyTest, BackToBackStartsSendEachCameraOnlyItsOwnCredentials) {
    Camera a("A", "alice:alice-secret"), b("B", "bob:bob-secret");
    auto forA = HostRecorder::Create(), forB = HostRecorder::Create();
    const auto toA = forA->ImageDelegate(), toB = forB->ImageDelegate();
    const auto p = NewProxy();
    SetLog(p, host);
    // Alternating 100 times with no wait lets a start land while the run before it is still
    // probing or fetching.
    for (int i = 0; i < 100; ++i) {
        Start(p, a.Url(), u"alice", u"alice-secret", toA);
        Start(p, b.Url(), u"bob", u"bob-secret", toB);
    }
    // Only B is waited for: its start is the last one, while each start of A is soon ended and may
    // deliver nothing.
    ASSERT_TRUE(forB->WaitForPictures(3));
    Stop(p);
    Settle(p);
    EXPECT_EQ(a.foreign(), 0);
    EXPECT_EQ(b.foreign(), 0);
    for (const auto& picture : forA->Pictures()) EXPECT_EQ(picture, "A");
    for (const auto& picture : forB->Pictures()) EXPECT_EQ(picture, "B");
}

// A feed that sends a picture every few milliseconds until its stream's reader goes.
class EndlessFeed {
public:
    explicit EndlessFeed(char fill)
        : server_([this, fill](const RecordedRequest&, Connection& c) {
              // Request 1 is the probe and request 2 the stream. Only the stream may reach
              // set_value, which throws when called a second time.
              const bool stream = ++requests_ == 2;
              c.Write(kMjpegHead);
              if (!stream) return c.WaitForPeerClose();
              while (c.Write(Part(Jpeg(fill, 64)))) std::this_thread::sleep_for(5ms);
              closed_.set_value();
          }) {}
    std::u16string Url() const { return server_.Url16(); }
    // Can be called once per feed, since a promise gives out its future a single time.
    bool StreamClosed() { return closed_.get_future().wait_for(kDeadline) == std::future_status::ready; }

private:
    std::atomic<int> requests_{0};
    std::promise<void> closed_;
    ScriptedServer server_;
};

TEST_F(VideoProxyTest, ASecondStartClosesTheEarlierStreamAndKeepsItsPicturesAway) {
    EndlessFeed first('a'), second('b');
    auto earlier = HostRecorder::Create();
    const auto p = NewProxy();
    Start(p, first.Url(), u"", u"", earlier->ImageDelegate());
    // A delivered picture proves that the first stream is open and being read before the second
    // start.
    ASSERT_TRUE(earlier->WaitForPictures(1));
    Start(p, second.Url());
    EXPECT_TRUE(first.StreamClosed());
    ASSERT_TRUE(host->WaitForPictures(5));
    Stop(p);
    EXPECT_TRUE(second.StreamClosed());
    // The fill byte tells the feeds apart: an 'a' picture here would have come from the first feed
    // through the second start's callback.
    for (const auto& picture : host->Pictures()) EXPECT_EQ(picture, Jpeg('b', 64));
}

TEST_F(VideoProxyTest, ReleasingTheLastReferenceStopsTheRun) {
    EndlessFeed feed('r');
    auto p = Activate<NativeVideoProxy::IVideoProxyClass>(zentro::runtime::kVideoClassName);
    ASSERT_TRUE(p);
    Start(p, feed.Url());
    ASSERT_TRUE(host->WaitForPictures(1));
    // No Stop comes first: dropping the reference, on the user-interface thread, has to close the
    // stream by itself.
    ui.Call([&] { p = nullptr; });
    EXPECT_TRUE(feed.StreamClosed());
}

TEST_F(VideoProxyTest, AUrlWithUserInformationFailsLikeAMalformedOne) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "never"));
    });
    // User with password, user alone, and password alone.
    for (const std::string userInfo : {"alice:s3cret@", "alice@", ":s3cret@"}) {
        auto logs = HostRecorder::Create();
        const std::string url =
            "http://" + userInfo + "127.0.0.1:" + std::to_string(server.port()) + "/snap.jpg";
        const auto p = NewProxy();
        SetLog(p, logs);
        Start(p, std::u16string(url.begin(), url.end()));
        Settle(p, logs);
        const auto lines = logs->Lines();
        // The marker left by Settle and one exception line, which may arrive in either order.
        ASSERT_EQ(lines.size(), 2u) << userInfo;
        const auto& line = lines[0] == u"VideoProxy: marker" ? lines[1] : lines[0];
        EXPECT_TRUE(line.starts_with(u"VideoProxy: Exception: "));
        // The message must not repeat any part of the user information.
        EXPECT_EQ(line.find(u"alice"), std::u16string::npos);
        EXPECT_EQ(line.find(u"s3cret"), std::u16string::npos);
        EXPECT_TRUE(logs->Pictures().empty());
    }
    // The URL is refused before anything is sent, so not even a probe arrives.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
