#include "platform/http/http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/http/http_errors.h"
#include "platform/pool/testing.h"
#include "tests/video/scripted_server.h"

namespace {

using namespace std::chrono_literals;
using zentro::platform::http::HttpClient;
using zentro::platform::http::HttpClientHandler;
using zentro::platform::http::HttpCompletionOption;
using zentro::platform::http::HttpRequestError;
using zentro::platform::http::OperationCanceledError;
using zentro::platform::http::ParseMediaTypeHeader;
using zentro::testing::Connection;
using zentro::testing::Head;
using zentro::testing::RecordedRequest;
using zentro::testing::Response;
using zentro::testing::ScriptedServer;

struct ContentTypeCase {
    const char* header;
    const char* rendered;  // nullptr: not a media type
};

TEST(ContentType, RendersMediaTypeThenEachParameter) {
    const ContentTypeCase cases[] = {
        {"multipart/x-mixed-replace;boundary=frame", "multipart/x-mixed-replace; boundary=frame"},
        {"multipart/x-mixed-replace", "multipart/x-mixed-replace"},
        {"Multipart/X-Mixed-Replace ; Boundary=A", "Multipart/X-Mixed-Replace; Boundary=A"},
        {"image/jpeg;a=1;  b=\"x;y\"", "image/jpeg; a=1; b=\"x;y\""},
        {"text/html; flag", "text/html; flag"},
        {"text/plain; note=\"multipart/x-mixed-replace\"", "text/plain; note=\"multipart/x-mixed-replace\""},
        {"", nullptr},
        {"jpeg", nullptr},
        {"image/", nullptr},
        {"image/jpeg junk", nullptr},
        {"/jpeg", nullptr},
        {"ima ge/jpeg", nullptr},
        // Loose values as cameras send them: a value runs to the next ';'.
        {"multipart/x-mixed-replace;boundary=--video boundary--",
         "multipart/x-mixed-replace; boundary=--video boundary--"},
        {"multipart/x-mixed-replace;boundary=ab:cd", "multipart/x-mixed-replace; boundary=ab:cd"},
        {"multipart/x-mixed-replace; boundary=frame  ; x=1 ",
         "multipart/x-mixed-replace; boundary=frame; x=1"},
        {R"( image/jpeg ; a="q\"uo;te" junk; b=2)", R"(image/jpeg; a="q\"uo;te"; b=2)"},
        {R"(image/jpeg; a="open)", R"(image/jpeg; a="open)"},
        // Only the unreadable parameter goes.
        {"image/jpeg; =x; a=1", "image/jpeg; a=1"},
        {"image/jpeg; a=; b=2", "image/jpeg; b=2"},
        {"image/jpeg; a b=1; c=3", "image/jpeg; c=3"},
        {"image/jpeg; a=1; A=2", "image/jpeg; a=1"},
        {"image/jpeg; a=x\x01y; b=2", "image/jpeg; b=2"},
        {"image/jpeg;;; a=1;", "image/jpeg; a=1"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseMediaTypeHeader(c.header);
        if (!c.rendered) {
            EXPECT_FALSE(parsed) << c.header;
            continue;
        }
        ASSERT_TRUE(parsed) << c.header;
        EXPECT_EQ(parsed->ToString(), c.rendered);
    }
}

HttpClient ClientWithCredentials(const char16_t* user, const char16_t* password) {
    HttpClientHandler handler;
    handler.SetServerCredentials({user, password});
    return HttpClient(std::move(handler));
}

TEST(HttpClient, HeadersReadCompletesBeforeAStalledBodyAndACancelEndsTheRead) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Head(200, "OK", {"Content-Type: multipart/x-mixed-replace;boundary=b"}));
        c.Write("--b\r\n");
        c.WaitForPeerClose();
    });
    auto response = HttpClient().Get(server.Url16(), HttpCompletionOption::ResponseHeadersRead);
    EXPECT_EQ(response.StatusCode(), 200);
    ASSERT_TRUE(response.ContentType());
    EXPECT_EQ(response.ContentType()->ToString(), "multipart/x-mixed-replace; boundary=b");

    const auto stream = response.ReadAsInputStream();
    std::stop_source source;
    std::uint8_t buffer[16];
    EXPECT_EQ(stream->Read(buffer, source.get_token()), 5u);
    auto cancel = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(50ms);  // lets the read below block first, mostly
        source.request_stop();
    });
    EXPECT_THROW(stream->Read(buffer, source.get_token()), OperationCanceledError);
    cancel.get();
    EXPECT_THROW(stream->Read(buffer, source.get_token()), OperationCanceledError);
}

// A streamed body in small reads, while some views are kept with their blocks as pictures
// are: every byte arrives as sent, and kept bytes still read as sent once the whole body,
// many blocks longer, has gone through (a block is reused only when nobody holds it).
TEST(HttpClient, AStreamedBodyArrivesWholeAndKeptBlocksStayAsTheyWere) {
    constexpr std::size_t kSize = 24 << 20;
    const auto byteAt = [](std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); };
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        c.Write(Head(200, "OK", {"Content-Type: application/octet-stream"}));
        std::string piece(100'003, '\0');  // pieces that do not line up with the blocks
        for (std::size_t sent = 0; sent < kSize;) {
            const std::size_t n = std::min(piece.size(), kSize - sent);
            for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<char>(byteAt(sent + i));
            if (!c.Write(std::string_view(piece).substr(0, n))) return;
            sent += n;
        }
        c.Close();
    });
    auto response = HttpClient().Get(server.Url16(), HttpCompletionOption::ResponseHeadersRead);
    const auto stream = response.ReadAsInputStream();
    struct Kept {
        std::shared_ptr<const void> block;
        std::span<const std::uint8_t> bytes;
        std::size_t at;
    };
    std::vector<Kept> kept;
    std::size_t at = 0, reads = 0;
    for (;;) {
        const std::span<const std::uint8_t> view = stream->ReadView(1 + reads % 1024, {});
        if (view.empty()) break;
        for (std::size_t i = 0; i < view.size(); ++i)
            if (view[i] != byteAt(at + i)) FAIL() << "byte " << at + i;
        if (reads++ % 97 == 0) {
            ASSERT_TRUE(stream->ViewBlock());
            kept.push_back({stream->ViewBlock(), view, at});
            if (kept.size() > 16) kept.erase(kept.begin());  // let go of older blocks, as deliveries do
        }
        at += view.size();
    }
    EXPECT_EQ(at, kSize);
    for (const Kept& k : kept)
        for (std::size_t i = 0; i < k.bytes.size(); ++i) ASSERT_EQ(k.bytes[i], byteAt(k.at + i)) << k.at + i;
}

// ctest runs each test in a process of its own, where this request starts the client's thread.
TEST(HttpClient, AThreadLimitAtTheFirstRequestFailsItAndTheNextRequestWorks) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "JPEG"));
    });
    const HttpClient client{HttpClientHandler{}};
    zentro::platform::FailThreadCreationForTesting(1);
    bool failed = false;
    try {
        client.Get(server.Url16(), HttpCompletionOption::ResponseContentRead);
    } catch (const HttpRequestError& e) {
        failed = true;
        EXPECT_STREQ(e.what(), "The HTTP client could not be started.");
    }
    zentro::platform::FailThreadCreationForTesting(0);
    if (!failed) GTEST_SKIP() << "the client's thread was already running in this process";
    EXPECT_EQ(client.Get(server.Url16(), HttpCompletionOption::ResponseContentRead).StatusCode(), 200);
}

TEST(HttpClient, AnswersABasicChallengeAndTakesTheFinalHead) {
    ScriptedServer server([](const RecordedRequest& r, Connection& c) {
        if (!r.HasHeader("Authorization"))
            c.Write(Response(401, "Unauthorized",
                             {"WWW-Authenticate: Basic realm=\"cam\"", "Content-Type: text/html"},
                             "<p>no</p>"));
        else
            c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "JPEG"));
    });
    auto response = ClientWithCredentials(u"admin", u"s3cret")
                        .Get(server.Url16(), HttpCompletionOption::ResponseContentRead);
    EXPECT_EQ(response.StatusCode(), 200);
    ASSERT_TRUE(response.ContentType());
    EXPECT_EQ(response.ContentType()->ToString(), "image/jpeg");
    std::uint8_t buffer[16];
    EXPECT_EQ(response.ReadAsInputStream()->Read(buffer, {}), 4u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].HasHeader("Authorization"));
    EXPECT_EQ(requests[1].Header("Authorization"),
              "Basic " + zentro::platform::EncodeBase64(std::span<const std::uint8_t>(
                             reinterpret_cast<const std::uint8_t*>("admin:s3cret"), 12)));
}

TEST(HttpClient, AnswersADigestChallengeWithHeadersOnly) {
    ScriptedServer server([](const RecordedRequest& r, Connection& c) {
        if (!r.Header("Authorization").starts_with("Digest "))
            c.Write(Response(401, "Unauthorized",
                             {"WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\", qop=\"auth\""}, ""));
        else
            c.Write(Head(200, "OK", {"Content-Type: image/jpeg"})), c.WaitForPeerClose();
    });
    const auto response =
        ClientWithCredentials(u"admin", u"pw").Get(server.Url16(), HttpCompletionOption::ResponseHeadersRead);
    EXPECT_EQ(response.StatusCode(), 200);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].Header("Authorization").find("username=\"admin\""), std::string::npos);
}

TEST(HttpClient, AChallengeAfterTheAnswerIsTheResult) {
    ScriptedServer server([](const RecordedRequest& r, Connection& c) {
        if (!r.HasHeader("Authorization")) {
            c.Write(Response(401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"cam\""}, "no"));
            return;
        }
        c.Write(
            Head(401, "Unauthorized", {"WWW-Authenticate: Basic realm=\"cam\"", "Content-Type: text/html"}));
        c.WaitForPeerClose();  // a body that never ends: the head alone completes the request
    });
    const auto response = ClientWithCredentials(u"admin", u"wrong")
                              .Get(server.Url16(), HttpCompletionOption::ResponseHeadersRead);
    EXPECT_EQ(response.StatusCode(), 401);
    ASSERT_TRUE(response.ContentType());
    EXPECT_EQ(response.ContentType()->mediaType, "text/html");
}

TEST(HttpClient, CredentialsAndAuthorizationStayWithTheirHost) {
    ScriptedServer other([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "x"));
    });
    ScriptedServer first([&](const RecordedRequest& r, Connection& c) {
        if (r.target == "/same")
            c.Write(Response(302, "Found", {"Location: /final"}, ""));
        else if (r.target == "/final")
            c.Write(Response(200, "OK", {}, "y"));
        else
            c.Write(Response(302, "Found", {"Location: " + other.Url("/elsewhere")}, ""));
    });
    HttpClient client = ClientWithCredentials(u"admin", u"pw");
    client.SetDefaultRequestHeader("Authorization", "Basic YWRtaW46cHc=");
    EXPECT_EQ(client.Get(first.Url16("/same"), HttpCompletionOption::ResponseContentRead).StatusCode(), 200);
    EXPECT_EQ(first.Requests().back().Header("Authorization"), "Basic YWRtaW46cHc=");
    EXPECT_EQ(client.Get(first.Url16("/away"), HttpCompletionOption::ResponseContentRead).StatusCode(), 200);
    ASSERT_EQ(other.Requests().size(), 1u);
    EXPECT_FALSE(other.Requests()[0].HasHeader("Authorization"));
}

TEST(HttpClient, OnlySuccessFailsTheStreamRequest) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Response(404, "Not Found", {"Content-Type: text/html"}, "<h1>404</h1>"));
    });
    const HttpClient client;
    EXPECT_EQ(client.Get(server.Url16(), HttpCompletionOption::ResponseContentRead).StatusCode(), 404);
    try {
        client.GetInputStream(server.Url16());
        FAIL() << "a 404 stream request succeeded";
    } catch (const HttpRequestError& e) {
        EXPECT_NE(std::string(e.what()).find("404"), std::string::npos);
    }
}

TEST(HttpClient, TimeoutBoundsTheHeadOrTheWholeBody) {
    ScriptedServer silent([](const RecordedRequest&, Connection& c) { c.WaitForPeerClose(); });
    ScriptedServer trickle([](const RecordedRequest&, Connection& c) {
        c.Write(Head(200, "OK", {"Content-Length: 100"}));
        c.WaitForPeerClose();
    });
    HttpClient client;
    client.SetTimeout(300ms);
    EXPECT_THROW(client.Get(silent.Url16(), HttpCompletionOption::ResponseHeadersRead), HttpRequestError);
    EXPECT_THROW(client.Get(silent.Url16(), HttpCompletionOption::ResponseContentRead), HttpRequestError);
    EXPECT_THROW(client.Get(trickle.Url16(), HttpCompletionOption::ResponseContentRead), HttpRequestError);
    EXPECT_EQ(client.Get(trickle.Url16(), HttpCompletionOption::ResponseHeadersRead).StatusCode(), 200);
}

TEST(HttpClient, ABodyBeyondTheBufferLimitFails) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        const std::size_t size = HttpClient::kMaxResponseContentBufferSize + 1;
        c.Write(Head(200, "OK", {"Content-Length: " + std::to_string(size)}));
        const std::string block(1 << 20, 'x');
        for (std::size_t sent = 0; sent < size; sent += block.size())
            if (!c.Write(std::string_view(block).substr(0, std::min(block.size(), size - sent)))) return;
    });
    EXPECT_THROW(HttpClient().Get(server.Url16(), HttpCompletionOption::ResponseContentRead),
                 HttpRequestError);
}

TEST(HttpClient, RefusesWhatIsNotAnAbsoluteHttpUrlAndKeepsSecretsOutOfMessages) {
    for (const char16_t* url :
         {u"", u"relative/path", u"/root", u"ftp://127.0.0.1/", u"file:///etc/passwd", u"http://"}) {
        EXPECT_THROW(HttpClient().Get(url, HttpCompletionOption::ResponseHeadersRead), HttpRequestError);
    }
    std::uint16_t closedPort;
    {
        ScriptedServer gone([](const RecordedRequest&, Connection&) {});
        closedPort = gone.port();
    }
    const std::string url = "http://carol:hunter22@127.0.0.1:" + std::to_string(closedPort) + "/";
    try {
        ClientWithCredentials(u"alice", u"topsecret9")
            .Get(std::u16string(url.begin(), url.end()), HttpCompletionOption::ResponseHeadersRead);
        FAIL() << "a closed port answered";
    } catch (const HttpRequestError& e) {
        const std::string message = e.what();
        EXPECT_FALSE(message.empty());
        for (const char* secret : {"hunter22", "topsecret9", "carol"})
            EXPECT_EQ(message.find(secret), std::string::npos);
    }
}

TEST(HttpClient, AUrlWithUserInformationSendsNothing) {
    ScriptedServer server([](const RecordedRequest&, Connection& c) {
        c.Write(Response(200, "OK", {"Content-Type: image/jpeg"}, "x"));
    });
    for (const std::string userInfo : {"dave:pa55@", "dave@", ":pa55@", "dave:@"}) {
        const std::string url = "http://" + userInfo + "127.0.0.1:" + std::to_string(server.port()) + "/";
        const std::u16string url16(url.begin(), url.end());
        EXPECT_THROW(HttpClient().Get(url16, HttpCompletionOption::ResponseContentRead), HttpRequestError)
            << userInfo;
        EXPECT_THROW((void)HttpClient().GetInputStream(url16), HttpRequestError) << userInfo;
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
