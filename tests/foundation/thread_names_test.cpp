// Threads the library starts carry names, so a host's debugger or `top -H` can tell them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "platform/http/http_client.h"
#include "platform/net/io_service.h"
#include "platform/pool/thread_pool.h"

namespace {

std::set<std::string> ThreadNames() {
    std::set<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.insert(name);
    }
    return names;
}

TEST(ThreadNames, PoolIoAndHttpThreadsAreNamed) {
    std::promise<void> ran;
    zentro::platform::RunAsync([&] { ran.set_value(); });
    ran.get_future().wait();
    (void)zentro::platform::net::IoContext();
    // Nothing listens on port 1 of loopback: the request fails at once, its engine stays.
    EXPECT_ANY_THROW(zentro::platform::http::HttpClient().Get(
        u"http://127.0.0.1:1/", zentro::platform::http::HttpCompletionOption::ResponseHeadersRead));
    // A thread names itself as it starts: wait for that.
    const std::set<std::string> wanted{"zentro-pool", "zentro-io", "zentro-http"};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::set<std::string> named;
    do {
        named.clear();
        for (const auto& name : ThreadNames())
            if (wanted.contains(name)) named.insert(name);
    } while (named != wanted && std::chrono::steady_clock::now() < deadline &&
             (std::this_thread::sleep_for(std::chrono::milliseconds(5)), true));
    EXPECT_EQ(named, wanted);
}

}  // namespace
