// Debian's own servers as cameras and proxy: Apache and lighttpd check the credentials
// themselves (Basic, and Digest with MD5 and with SHA-256), nginx serves over TLS with
// HTTP/2, and tinyproxy forwards and tunnels as a deployed proxy does.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/http/http_client.h"
#include "tests/support/wait_until.h"
#include "tests/video/network_path.h"
#include "tests/video/relay_peers.h"

namespace {

using namespace zentro::testing;
namespace fs = std::filesystem;

// alice's password in the realm "cams": as `htpasswd` (apr1) and `htdigest` (MD5) store it.
constexpr char16_t kUser[] = u"alice";
// Both stored hashes below and the plain file written in SetUp stand for this password, so they
// change together.
constexpr char16_t kPassword[] = u"s3cret";
constexpr char kApr1Line[] = "alice:$apr1$zentro$UmkOyhIUeYeL.TUEwCrj31\n";
// The hash covers user, realm and password together, so the realm here has to equal the AuthName
// that StartApache writes.
constexpr char kDigestLine[] = "alice:cams:aad239ba846b94cd99f74e9e322500b2\n";

// The program's path, or empty when it is not installed; servers live in sbin, which a
// user's PATH may lack.
std::string Program(const std::string& name) {
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
        if (::access((dir + name).c_str(), X_OK) == 0) return dir + name;
    return {};
}

// A file that cannot be opened gives an empty string, so a log that does not exist yet reads as
// one without lines.
std::string Read(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The temporary stream closes at the end of its statement, so the whole text is on disk before the
// permissions change and before a server started next reads it.
void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
}

// A server from Debian's packages, run in the foreground with its configuration in the
// test's directory; ended by its process id when the test ends.
struct Peer {
    // Members are initialised in the order they are declared, so the wait for the port begins
    // after the process was launched. A program that did not start makes ready false at once,
    // without waiting for a listener.
    Peer(const std::vector<std::string>& argv, std::uint16_t listening)
        : process(argv), port(listening), ready(process.Started() && WaitForListener(listening)) {}
    ChildProcess process;
    const std::uint16_t port;
    const bool ready;
};

// What Check demands of a run. Every outcome but OneLine also requires that no line besides the
// markers reached the host.
enum class Expect {
    Snapshot,  // the snapshot file, picture after picture
    Refused,   // the server's own answer to a failed login, delivered as a snapshot
    Stream,    // the feed's pictures, each once
    OneLine,   // no picture, one failure line
};

struct Case {
    const char* name;
    std::string url;
    bool withCredentials;
    // The list only refers to its elements, so a Case is usable no longer than the braces it was
    // initialised from; the arrays in the tests keep theirs alive through the loop.
    std::initializer_list<std::pair<const char*, std::string>> environment;
    Expect expect;
    // Defaults to the right password, so only the cases about a wrong one name it. Unused when
    // withCredentials is false.
    const char16_t* password = kPassword;
};

// Each Start method picks a port, writes a configuration into dir_ and hands the command line to
// Add, which launches the server and waits for it. Check then runs one Case against whatever is
// up, and the tests read the servers' logs afterwards to see what really went over the wire.
class DebianPeersTest : public NetworkPathTest {
protected:
    void SetUp() override {
        ::signal(SIGPIPE, SIG_IGN);  // servers end the connections of dropped probes
        // The process id keeps test processes that run side by side out of each other's files.
        dir_ = fs::temp_directory_path() / ("zentro-peers-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "logs");
        // Servers drop to an unprivileged user when started as root: it must read the files.
        for (const fs::path& d : {dir_, dir_ / "logs"}) fs::permissions(d, fs::perms::all);
        // The same two files lie in all three directories, so only the path decides whether a
        // login is needed. The feed is an ordinary file of three parts back to back, so it has an
        // end.
        for (const char* d : {"www", "www/basic", "www/digest"}) {
            Write(dir_ / d / "snap.jpg", snapshot_);
            Write(dir_ / d / "feed.mjpg", Part(frames_[0]) + Part(frames_[1]) + Part(frames_[2]));
        }
        // Apache and nginx share the htpasswd file and Apache alone reads the htdigest one. That
        // one holds an MD5 hash, which cannot serve a SHA-256 login, so lighttpd works from the
        // plain text.
        Write(dir_ / "basic.htpasswd", kApr1Line);
        Write(dir_ / "digest.htdigest", kDigestLine);
        Write(dir_ / "users.plain", "alice:s3cret\n");
    }
    void TearDown() override {
        zentro::platform::http::SetCaFileForTesting("");
        // The servers end before their directory goes, since they keep their logs in it. An error
        // while removing it is dropped and does not fail the test.
        peers_.clear();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // The first of these programs that is not installed, or empty.
    static std::string Missing(std::initializer_list<const char*> programs) {
        for (const char* p : programs)
            if (Program(p).empty()) return p;
        return {};
    }
    std::string Origin(const Peer& peer, const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(peer.port);
    }

    // Basic and MD5 Digest, a redirect to another host name of the same server, and a log
    // of every request's Authorization header as Apache received it.
    const Peer& StartApache() {
        const std::uint16_t port = FreePort();
        const std::string d = dir_.string(), modules = "/usr/lib/apache2/modules/";
        std::string conf = "ServerRoot " + d + "\nDefaultRuntimeDir " + d + "/logs\nPidFile " + d +
                           "/logs/apache.pid\nListen 127.0.0.1:" + std::to_string(port) +
                           "\nServerName 127.0.0.1\nUser nobody\nGroup nogroup\n";
        // Each name gives both the module and its file: "mime" becomes "LoadModule mime_module
        // /usr/lib/apache2/modules/mod_mime.so".
        for (const char* m : {"mpm_event", "authn_core", "authn_file", "authz_core", "authz_user",
                              "auth_basic", "auth_digest", "mime", "alias"})
            conf += "LoadModule " + std::string(m) + "_module " + modules + "mod_" + m + ".so\n";
        // The access log holds host, request line, status and Authorization, split by bars. Apache
        // writes "-" for an absent header, so a request without credentials ends in "|-", which
        // the test relies on. TypesConfig names an empty file, leaving the two AddType lines to
        // set the types. Redirect keeps the rest of the path: /elsewhere/snap.jpg leads to
        // /basic/snap.jpg on localhost, the same server under another name.
        conf += "ErrorLog " + d + "/logs/apache-error.log\n" +
                "LogFormat \"%{Host}i|%r|%>s|%{Authorization}i\" auth\nCustomLog " + d +
                "/logs/apache-access.log auth\nDocumentRoot " + d + "/www\nTypesConfig /dev/null\n" +
                "AddType image/jpeg .jpg\nAddType multipart/x-mixed-replace;boundary=frame .mjpg\n" +
                "<Directory " + d + "/www>\n  Require all granted\n</Directory>\n" + "<Directory " + d +
                "/www/basic>\n  AuthType Basic\n  AuthName cams\n  AuthUserFile " + d +
                "/basic.htpasswd\n  Require valid-user\n</Directory>\n" + "<Directory " + d +
                "/www/digest>\n  AuthType Digest\n  AuthName cams\n  AuthDigestProvider file\n" +
                "  AuthUserFile " + d + "/digest.htdigest\n  Require valid-user\n</Directory>\n" +
                "Redirect /elsewhere/ http://localhost:" + std::to_string(port) + "/basic/\n";
        Write(dir_ / "apache.conf", conf);
        // A server that went to the background would leave the process that Peer holds, and ending
        // that process would no longer end the server. The other Start methods pass their own
        // switch for the same reason.
        return Add({Program("apache2"), "-f", d + "/apache.conf", "-DFOREGROUND"}, port);
    }
    // Digest with SHA-256, which Apache does not offer.
    const Peer& StartLighttpd() {
        const std::uint16_t port = FreePort();
        const std::string d = dir_.string();
        // Only /digest/ asks for a login here; the copy below /basic/ is open on this server.
        Write(
            dir_ / "lighttpd.conf",
            "server.document-root = \"" + d + "/www\"\nserver.bind = \"127.0.0.1\"\nserver.port = " +
                std::to_string(port) + "\nserver.errorlog = \"" + d +
                "/logs/lighttpd-error.log\"\nserver.modules = (\"mod_auth\", \"mod_authn_file\")\n" +
                "mimetype.assign = (\".jpg\" => \"image/jpeg\")\nauth.backend = \"plain\"\n" +
                "auth.backend.plain.userfile = \"" + d + "/users.plain\"\n" +
                "auth.require = (\"/digest/\" => (\"method\" => \"digest\", \"algorithm\" => \"SHA-256\", " +
                "\"realm\" => \"cams\", \"require\" => \"valid-user\"))\n");
        return Add({Program("lighttpd"), "-D", "-f", d + "/lighttpd.conf"}, port);
    }
    // TLS with HTTP/2 offered, and plain HTTP on a second port; Basic below /basic/. Returns
    // the TLS port's.
    const Peer& StartNginx(const TestCa& ca, std::uint16_t* plainPort) {
        const std::uint16_t port = FreePort();
        *plainPort = FreePort();
        const std::string d = dir_.string();
        std::string conf = "pid " + d + "/logs/nginx.pid;\nevents {}\nhttp {\n";
        // The built-in locations of these directories may not be writable for an ordinary user, so
        // each is moved: "proxy" becomes "proxy_temp_path" with a directory below logs.
        for (const char* t : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf += std::string("  ") + t + "_temp_path " + d + "/logs/" + t + ";\n";
        // One server block listens on both ports, so the files and the login below /basic/ are the
        // same on each; HTTP/2 is offered on the TLS port alone.
        conf += "  access_log " + d + "/logs/nginx-access.log;\n" +
                "  types { image/jpeg jpg; multipart/x-mixed-replace mjpg; }\n  root " + d + "/www;\n" +
                "  server {\n    listen 127.0.0.1:" + std::to_string(port) + " ssl http2;\n" +
                "    listen 127.0.0.1:" + std::to_string(*plainPort) + ";\n    ssl_certificate " +
                ca.certFile() + ";\n    ssl_certificate_key " + ca.keyFile() + ";\n" +
                "    location /basic/ { auth_basic cams; auth_basic_user_file " + d + "/basic.htpasswd; }\n" +
                "  }\n}\n";
        Write(dir_ / "nginx.conf", conf);
        // Naming the error log on the command line puts it in the test's directory even for errors
        // met while the configuration is still being read.
        const Peer& tls = Add({Program("nginx"), "-p", d, "-c", d + "/nginx.conf", "-e",
                               d + "/logs/nginx-error.log", "-g", "daemon off;"},
                              port);
        // Peer has waited for the TLS port only. Zero tells the caller that the plain port did not
        // open, and the test checks it along with ready.
        if (!WaitForListener(*plainPort)) *plainPort = 0;
        return tls;
    }
    const Peer& StartTinyproxy() {
        const std::uint16_t port = FreePort();
        // The nginx test searches this log for CONNECT and GET requests, so the level must be one
        // that records them.
        Write(dir_ / "tinyproxy.conf",
              "Port " + std::to_string(port) +
                  "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 30\nLogLevel Info\n" + "LogFile \"" +
                  (dir_ / "logs/tinyproxy.log").string() + "\"\n");
        return Add({Program("tinyproxy"), "-d", "-c", (dir_ / "tinyproxy.conf").string()}, port);
    }

    void Check(const Case& c) {
        // Stays in scope until Check returns, so the case's proxy settings cover the whole run.
        const ProxyEnvironment environment(c.environment);
        auto to = HostRecorder::Create();
        // How many pictures the run is to bring: three for a stream, one for each frame, and none
        // where a failure line is expected instead.
        const std::size_t wanted = c.expect == Expect::Stream     ? frames_.size()
                                   : c.expect == Expect::Snapshot ? 2
                                   : c.expect == Expect::Refused  ? 1
                                                                  : 0;
        RunOnce(U16(c.url), wanted, to, c.withCredentials ? kUser : u"",
                c.withCredentials ? c.password : u"");
        auto pictures = to->Pictures();
        const auto lines = LinesBesidesMarkers(to);
        switch (c.expect) {
            case Expect::Snapshot:
                // A failed ASSERT leaves Check before the indexing below, and the test's loop
                // still goes on to its next case. More than two pictures are fine, since snapshots
                // repeat.
                ASSERT_GE(pictures.size(), 2u) << c.name;
                EXPECT_EQ(pictures[0], snapshot_) << c.name;
                EXPECT_EQ(pictures[1], snapshot_) << c.name;
                break;
            case Expect::Refused:
                ASSERT_FALSE(pictures.empty()) << c.name;
                // The wording of the refusal is the server's own, so it only has to be something
                // other than the snapshot and not empty.
                EXPECT_NE(pictures[0], snapshot_) << c.name;
                EXPECT_FALSE(pictures[0].empty()) << c.name;
                break;
            case Expect::Stream:
                // Order of arrival is not checked, but number is: a doubled first frame would sort
                // to a, a, b, c and differ from the three in frames_.
                std::sort(pictures.begin(), pictures.end());
                EXPECT_EQ(pictures, frames_) << c.name;
                break;
            case Expect::OneLine:
                EXPECT_TRUE(pictures.empty()) << c.name;
                ASSERT_EQ(lines.size(), 1u) << c.name;
                EXPECT_TRUE(lines[0].starts_with(u"VideoProxy: Exception: ")) << c.name;
                // Leaves before the check below, which would reject the one line wanted here.
                return;
        }
        EXPECT_TRUE(lines.empty()) << c.name;
    }

    // The lines of a server's log that contain `text`.
    std::vector<std::string> LogLines(const char* file, std::string_view text) const {
        std::vector<std::string> found;
        // The file is read afresh on every call, so a caller can poll a log that is still growing.
        std::istringstream log(Read(dir_ / "logs" / file));
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

    fs::path dir_;
    const std::string snapshot_ = Jpeg('s', 9000);
    // Keep these in ascending order, because Check compares its sorted pictures with them
    // directly.
    const std::vector<std::string> frames_ = {Jpeg('a', 3000), Jpeg('b', 4000), Jpeg('c', 5000)};  // sorted

private:
    const Peer& Add(const std::vector<std::string>& argv, std::uint16_t port) {
        // Each Peer has its own allocation, so the references that the Start methods return stay
        // valid when a later server makes the vector grow.
        return *peers_.emplace_back(std::make_unique<Peer>(argv, port));
    }
    std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(DebianPeersTest, ApacheAndLighttpdCheckTheCredentialsThemselves) {
    if (const auto missing = Missing({"apache2", "lighttpd"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";
    const Peer& apache = StartApache();
    const Peer& lighttpd = StartLighttpd();
    ASSERT_TRUE(apache.ready) << Read(dir_ / "logs/apache-error.log");
    ASSERT_TRUE(lighttpd.ready) << Read(dir_ / "logs/lighttpd-error.log");
    const std::string a = Origin(apache), l = Origin(lighttpd);
    const Case cases[] = {
        {"Basic, Apache", a + "/basic/snap.jpg", true, {}, Expect::Snapshot},
        {"MD5 Digest, Apache", a + "/digest/snap.jpg", true, {}, Expect::Snapshot},
        {"MD5 Digest, a wrong password", a + "/digest/snap.jpg", true, {}, Expect::Refused, u"s3cret!"},
        {"SHA-256 Digest, lighttpd", l + "/digest/snap.jpg", true, {}, Expect::Snapshot},
        {"SHA-256 Digest, a wrong password", l + "/digest/snap.jpg", true, {}, Expect::Refused, u"S3cret"},
        {"the stream's Basic, Apache", a + "/basic/feed.mjpg", true, {}, Expect::Stream},
        // Another host name of the same server: what it asks, the credentials do not answer.
        {"a redirect to another host", a + "/elsewhere/snap.jpg", true, {}, Expect::Refused},
    };
    for (const Case& c : cases) Check(c);

    // As Apache saw them: the snapshots' credentials only after a challenge, the stream's with
    // its first request, none to the other host.
    const auto authorized = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(), [](const auto& l) { return !l.ends_with("|-"); });
    };
    // Polled, as Apache may log a request after the client already has the answer. More than half
    // of the feed's requests must carry credentials: two of three pass, one of two does not, and
    // an empty log keeps the poll going.
    EXPECT_TRUE(WaitUntil([&] {
        const auto feed = LogLines("apache-access.log", "/basic/feed.mjpg");
        return authorized(feed) > static_cast<long>(feed.size()) - authorized(feed);
    })) << Read(dir_ / "logs/apache-access.log");
    // Here it is the other way round: each authorized request needs a bare one that drew the
    // challenge, so two bare and two authorized pass, while one bare and two authorized fail.
    for (const char* path : {"GET /basic/snap.jpg", "GET /digest/snap.jpg"}) {
        const auto lines = LogLines("apache-access.log", path);
        EXPECT_GE(static_cast<long>(lines.size()) - authorized(lines), authorized(lines)) << path;
    }
    for (const auto& line : LogLines("apache-access.log", "localhost:"))
        EXPECT_TRUE(line.ends_with("|-")) << line;
    // Without this the loop above would also pass if the redirect had never been followed.
    EXPECT_FALSE(LogLines("apache-access.log", "localhost:").empty());
}

TEST_F(DebianPeersTest, NginxOverTlsAndHttp2DirectAndThroughTinyproxy) {
    if (const auto missing = Missing({"nginx", "tinyproxy", "openssl"}); !missing.empty())
        GTEST_SKIP() << missing << " is not installed (scripts/install-deps.sh installs it)";
    const auto ca = TestCa::Make();
    ASSERT_TRUE(ca) << "no CA could be made with openssl";
    std::uint16_t plainPort = 0;
    const Peer& nginx = StartNginx(*ca, &plainPort);
    const Peer& tinyproxy = StartTinyproxy();
    ASSERT_TRUE(nginx.ready && plainPort != 0) << Read(dir_ / "logs/nginx-error.log");
    ASSERT_TRUE(tinyproxy.ready) << Read(dir_ / "logs/tinyproxy.log");
    const std::string tls = Origin(nginx, "https"), proxy = Origin(tinyproxy);
    const std::string plain = "http://127.0.0.1:" + std::to_string(plainPort);

    // Has to run before the CA file is set; with it set, the same address is the first case below
    // and must deliver snapshots.
    Check({"an unknown CA", tls + "/snap.jpg", false, {}, Expect::OneLine});
    zentro::platform::http::SetCaFileForTesting(ca->caFile());
    // The scheme decides which variable applies: https_proxy makes the client tunnel with CONNECT,
    // http_proxy makes it send the full URL for the proxy to forward.
    const Case cases[] = {
        {"snapshots over TLS", tls + "/snap.jpg", false, {}, Expect::Snapshot},
        {"the stream over TLS", tls + "/feed.mjpg", false, {}, Expect::Stream},
        {"Basic over HTTP/2", tls + "/basic/snap.jpg", true, {}, Expect::Snapshot},
        {"the stream's Basic over HTTP/2", tls + "/basic/feed.mjpg", true, {}, Expect::Stream},
        {"snapshots tunnelled", tls + "/snap.jpg", false, {{"https_proxy", proxy}}, Expect::Snapshot},
        {"the stream tunnelled", tls + "/feed.mjpg", false, {{"https_proxy", proxy}}, Expect::Stream},
        {"Basic forwarded", plain + "/basic/snap.jpg", true, {{"http_proxy", proxy}}, Expect::Snapshot},
        {"the stream's Basic forwarded",
         plain + "/basic/feed.mjpg",
         true,
         {{"http_proxy", proxy}},
         Expect::Stream},
    };
    for (const Case& c : cases) Check(c);

    // Pictures alone would also arrive on a direct connection, so the logs prove the route. A
    // tunnel shows the proxy only host and port, a forwarded request the whole URL.
    EXPECT_FALSE(LogLines("tinyproxy.log", "CONNECT 127.0.0.1:" + std::to_string(nginx.port)).empty());
    EXPECT_FALSE(LogLines("tinyproxy.log", "GET " + plain + "/basic/feed.mjpg").empty());
    // The protocol in nginx's own request line shows that HTTP/2 was really negotiated, not merely
    // offered.
    EXPECT_FALSE(LogLines("nginx-access.log", "GET /feed.mjpg HTTP/2.0\" 200").empty())
        << Read(dir_ / "logs/nginx-access.log");
}

}  // namespace
