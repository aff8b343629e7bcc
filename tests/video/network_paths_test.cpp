// The video proxy over the paths real networks put between it and a camera: loose
// Content-Types, proxies named by the environment, TLS with a CA made for the test.

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "platform/http/http_client.h"
#include "tests/video/network_path.h"
#include "tests/video/relay_peers.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;

std::string ClosedPortUrl() {
    std::uint16_t port;
    {
        const ScriptedServer gone([](const RecordedRequest&, Connection&) {});
        port = gone.port();
    }
    return "http://127.0.0.1:" + std::to_string(port);
}

TEST_F(NetworkPathTest, LooseBoundaryValuesStartTheStreamWithExactPictures) {
    const std::string one = Jpeg('1', 300), two = Jpeg('2', 40);
    // The body is the same in all four cases and is delimited by "--" plus "--video boundary--".
    // Only the first header names that boundary; with the others the pictures must come out exact
    // although the declared value does not occur in the body. The parts carry no Content-Length
    // that could give the size instead.
    for (const std::string boundary : {"boundary=--video boundary--", "boundary=ab:cd",
                                       "boundary=\"q\\\"x\"; =junk", "BOUNDARY = x ; boundary=y"}) {
        ScriptedServer server([&](const RecordedRequest&, Connection& c) {
            c.Write(Head(200, "OK", {"Content-Type: multipart/x-mixed-replace;" + boundary}));
            c.Write("----video boundary--\r\nContent-Type: image/jpeg\r\n\r\n" + one + "\r\n");
            c.Write("----video boundary--\r\nContent-Type: image/jpeg\r\n\r\n" + two + "\r\n");
            // Holds the connection open, so the end of the stream cannot be what delivers the
            // second picture.
            c.WaitForPeerClose();
        });
        auto to = HostRecorder::Create();
        RunOnce(server.Url16(), 2, to);
        auto pictures = to->Pictures();
        // The order of arrival is not under test. Both pictures start with the same two bytes, so
        // the fill '1' or '2' decides the sort and puts `one` first.
        std::sort(pictures.begin(), pictures.end());
        EXPECT_EQ(pictures, (std::vector<std::string>{one, two})) << boundary;
        EXPECT_EQ(server.Requests().size(), 2u) << boundary;  // the probe, then the stream
    }
}

TEST_F(NetworkPathTest, ProxiesNamedByTheEnvironmentAreUsedAsCurlUsesThem) {
    // Echoes the request target. A client sends a plain http proxy the absolute URL, so the
    // picture itself shows that the request came this way.
    ScriptedServer proxy([](const RecordedRequest& r, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "via " + r.target));
    });
    ScriptedServer camera([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "direct"));
    });
    ConnectProxy tunnel;
    const std::string closed = ClosedPortUrl();
    // Names under .invalid never resolve, so a picture from this URL can only have come through a
    // proxy.
    const std::string far = "http://camera.invalid/snap.jpg";
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, std::string>> environment;
        std::string url;
        const char* picture;  // nullptr: one failure line
    };
    const Case cases[] = {
        {"http_proxy", {{"http_proxy", proxy.Url()}}, far, "via http://camera.invalid/snap.jpg"},
        {"all_proxy", {{"all_proxy", proxy.Url()}}, far, "via http://camera.invalid/snap.jpg"},
        {"no_proxy", {{"http_proxy", closed}, {"no_proxy", "127.0.0.1"}}, camera.Url("/snap.jpg"), "direct"},
        {"unreachable", {{"http_proxy", closed}}, camera.Url("/snap.jpg"), nullptr},
        // The tunnel's 502 is the proxy's, not a response of the camera's.
        {"tunnel refused",
         {{"https_proxy", tunnel.Url()}},
         "https" + closed.substr(4) + "/snap.jpg",
         nullptr},
    };
    for (const Case& c : cases) {
        // Must stand before RunOnce, so that the variables are set when the run starts; they are
        // unset again at the end of each round.
        const ProxyEnvironment environment(c.environment);
        auto to = HostRecorder::Create();
        RunOnce(U16(c.url), c.picture ? 1 : 0, to);
        if (c.picture) {
            // ASSERT and not EXPECT, since front() on an empty vector is undefined.
            ASSERT_FALSE(to->Pictures().empty()) << c.name;
            EXPECT_EQ(to->Pictures().front(), c.picture) << c.name;
            EXPECT_TRUE(LinesBesidesMarkers(to).empty()) << c.name;
        } else {
            const auto lines = LinesBesidesMarkers(to);
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_TRUE(lines[0].starts_with(u"VideoProxy: Exception: ")) << c.name;
            EXPECT_TRUE(to->Pictures().empty()) << c.name;
        }
    }
    EXPECT_TRUE(camera.Requests().size() >= 1u);
}

// `openssl s_server -WWW` in a directory of its own: a real TLS web server serving files.
class OpensslWebServer {
public:
    // Port 0 lets the system choose, so the constructor has to learn the port from the output and
    // blocks until it is printed. -WWW resolves request paths against the working directory, which
    // is why `root` is passed to the child process.
    OpensslWebServer(const TestCa& ca, const std::filesystem::path& root)
        : process_({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", ca.certFile(), "-key",
                    ca.keyFile(), "-WWW"},
                   root) {
        // "ACCEPT 127.0.0.1:PORT" once it listens, after a line or two of its own.
        while (const auto line = process_.ReadLine()) {
            const std::size_t colon = line->rfind(':');
            if (line->starts_with("ACCEPT") && colon != std::string::npos) {
                port_ = static_cast<std::uint16_t>(std::stoi(line->substr(colon + 1)));
                break;
            }
        }
    }
    std::uint16_t port() const { return port_; }

private:
    ChildProcess process_;
    // Stays 0 if the output ended or timed out before the ACCEPT line; tests check for that.
    std::uint16_t port_ = 0;
};

class TlsTest : public NetworkPathTest {
protected:
    void SetUp() override {
        ca_ = TestCa::Make();
        if (!ca_) GTEST_SKIP() << "the openssl command is missing: no CA can be made";
        ::signal(SIGPIPE, SIG_IGN);  // the TLS front writes to connections the client drops
    }
    void TearDown() override { zentro::platform::http::SetCaFileForTesting(""); }

    // Owns the directory with the keys and certificates. As a fixture member it outlives the
    // servers declared in a test body, which work with those files.
    std::unique_ptr<TestCa> ca_;
};

// No CA file is set here, so the client has no reason to accept the certificate. TlsFront connects
// to its backend only after a completed handshake, hence the server must see no request at all.
TEST_F(TlsTest, AnUnknownCaFailsTheProbeWithOneLine) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "never"));
    });
    const TlsFront front(*ca_, server.port());
    auto to = HostRecorder::Create();
    RunOnce(front.Url16("/snap.jpg"), 0, to);
    const auto lines = LinesBesidesMarkers(to);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(u"VideoProxy: Exception: "));
    EXPECT_TRUE(to->Pictures().empty());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(TlsTest, ATrustedCaCarriesSnapshotsAndTheStreamAlsoThroughATunnel) {
    const std::string snapshot = Jpeg('t', 3000), frame = Jpeg('f', 500);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the web server starts.
    std::ofstream(ca_->dir() / "snap.jpg", std::ios::binary) << snapshot;
    const OpensslWebServer web(*ca_, ca_->dir());
    ASSERT_NE(web.port(), 0) << "openssl s_server did not start";
    ScriptedServer feed([&](const RecordedRequest&, Connection& c) {
        c.Write(kMjpegHead);
        c.Write(Part(frame) + Part(frame));
        c.WaitForPeerClose();
    });
    const TlsFront front(*ca_, feed.port());
    ConnectProxy tunnel;
    zentro::platform::http::SetCaFileForTesting(ca_->caFile());
    const std::u16string snapshotUrl = U16("https://127.0.0.1:" + std::to_string(web.port()) + "/snap.jpg");
    for (const bool tunnelled : {false, true}) {
        // Both arms are temporaries of the same type, so the chosen one is built in place although
        // ProxyEnvironment cannot be copied. The empty one still has an effect: it clears proxy
        // variables inherited from the shell.
        const ProxyEnvironment environment =
            tunnelled ? ProxyEnvironment{{"https_proxy", tunnel.Url()}} : ProxyEnvironment{};
        for (const auto& [url, picture] :
             {std::pair{snapshotUrl, snapshot}, std::pair{front.Url16(), frame}}) {
            auto to = HostRecorder::Create();
            RunOnce(url, 2, to);
            const auto pictures = to->Pictures();
            ASSERT_GE(pictures.size(), 2u) << tunnelled;
            EXPECT_EQ(pictures[0], picture) << tunnelled;
            EXPECT_EQ(pictures[1], picture) << tunnelled;
            EXPECT_TRUE(LinesBesidesMarkers(to).empty()) << tunnelled;
        }
    }
    const auto targets = tunnel.Targets();
    ASSERT_FALSE(targets.empty());
    // The tunnelled round starts with the snapshot URL, so the first CONNECT names the web server
    // and not the TLS front.
    EXPECT_EQ(targets.front(), "127.0.0.1:" + std::to_string(web.port()));
}

}  // namespace
