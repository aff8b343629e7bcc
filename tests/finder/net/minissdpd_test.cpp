// An independent SSDP responder: minissdpd (Debian's package) answers our search for every
// service registered with it, with headers of its own, one reply per service.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "tests/finder/net/discovery_fixture.h"

// POSIX leaves it to the program to declare this variable; it hands the test's own environment on
// to the daemon.
extern char** environ;

namespace zentro::testing {
namespace {

constexpr char kMinissdpd[] = "/usr/sbin/minissdpd";

struct Service {
    std::string st, usn, server, location;
};

// Runs one daemon per test, with its socket and pid file in a fresh temporary directory so that
// runs don't meet. Tests register services with Submit before they start a search, and the daemon
// then answers that search over loopback.
class Minissdpd : public Discovery {
protected:
    void SetUp() override {
        Discovery::SetUp();
        // A skip or fatal failure in the base returns only from the base's SetUp; without this
        // check the daemon would be started all the same.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!std::filesystem::exists(kMinissdpd)) GTEST_SKIP() << "minissdpd is not installed";
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array.
        char dir[] = "/tmp/zentro-minissdpd-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        socket_ = dir_ / "sock";
        const std::string socketPath = socket_.string(), pidPath = (dir_ / "pid").string();
        // With -d the daemon stays in the foreground, so the spawned pid is the daemon itself and
        // TearDown can signal and reap it.
        std::vector<std::string> args{kMinissdpd, "-d", "-i", "lo", "-s", socketPath, "-p", pidPath};
        // Holds pointers into the strings of args, which must stay unchanged until the spawn is
        // done; the list ends with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid_, kMinissdpd, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The spawn returns before the daemon has created its socket.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(socket_); }));
    }

    void TearDown() override {
        // After a skipped SetUp the pid is still -1, and kill with -1 would signal every process
        // this user may signal.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            // Reaps the child and makes sure it has ended before its directory is removed.
            waitpid(pid_, nullptr, 0);
        }
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
        Discovery::TearDown();
    }

    // Returns a connected descriptor that the caller has to close, or -1.
    int Connect() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return -1;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        // Limits a read to one second, so a daemon that doesn't answer makes Knows return false
        // instead of hanging the test.
        const timeval timeout{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // Asks for every service it knows (request type 3) and looks for `usn` in the answer.
    bool Knows(const std::string& usn) {
        const int fd = Connect();
        if (fd < 0) return false;
        const char request[] = {'\x03', '\x00'};
        std::string answer;
        // A failed write or read leaves the answer empty, which counts as not known; the wait in
        // Submit then simply asks again.
        if (::write(fd, request, sizeof request) == sizeof request) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) answer.assign(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return answer.find(usn) != std::string::npos;
    }

    // Registers a service through minissdpd's socket (request type 4, each text behind its
    // length) and waits until it is known.
    void Submit(const Service& service) {
        std::string request(1, '\x04');
        for (const std::string* text : {&service.st, &service.usn, &service.server, &service.location}) {
            ASSERT_LT(text->size(), 128u);  // a one-byte length
            // The st text used below has 35 characters, so it goes out as the byte 0x23 followed
            // by the text.
            request += static_cast<char>(text->size());
            request += *text;
        }
        const int fd = Connect();
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        ::close(fd);
        // No answer to the registration is read, so asking for the usn is what confirms it.
        ASSERT_TRUE(WaitUntil([&] { return Knows(service.usn); })) << service.usn;
    }

    std::filesystem::path dir_, socket_;
    pid_t pid_ = -1;
};

TEST_F(Minissdpd, EachRegisteredControllerIsReportedFromItsReply) {
    // A fatal assertion inside Submit leaves only Submit; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(
        Submit({"urn:schemas-upnp-org:device:Basic:1", "uuid:hall::urn:schemas-upnp-org:device:Basic:1",
                "Varuno Zentro Hall UPnP/1.0", "http://127.0.0.1:8080/upnp.xml"}));
    // This server text has a UPnP ahead of the name marker too. The name must end at the UPnP
    // behind the marker, which gives " Kitchen ".
    ASSERT_NO_FATAL_FAILURE(
        Submit({"urn:schemas-upnp-org:device:Basic:1", "uuid:kitchen::urn:schemas-upnp-org:device:Basic:1",
                "Linux/6.1 UPnP/1.1 Varuno Zentro Kitchen UPnP/1.0", "http://127.0.0.1:8081/upnp.xml"}));
    const auto found = Found();
    Start(found.get());
    ASSERT_TRUE(WaitForEvents("found", 2)) << ::testing::PrintToString(Events());
    auto events = EventsOf("found");
    // The order of the two replies is not relied on; sorting by address puts port 8080 before
    // 8081.
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b) { return a.second < b.second; });
    const std::vector<Event> expected{{"found", u" Hall ", u"127.0.0.1:8080"},
                                      {"found", u" Kitchen ", u"127.0.0.1:8081"}};
    EXPECT_EQ(events, expected);
}

}  // namespace
}  // namespace zentro::testing
