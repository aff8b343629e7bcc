#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/video/scripted_server.h"

namespace {

using zentro::testing::Connection;
using zentro::testing::Head;
using zentro::testing::RecordedRequest;
using zentro::testing::ScriptedServer;

std::string RunHost(const std::string& command) {
    std::string output;
    FILE* const pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

TEST(HostCommand, PrintsAndWritesTheFirstPictures) {
    const std::string first = "\xFF\xD8" + std::string(100, 'a') + "\xFF\xD9";
    const std::string second = "\xFF\xD8" + std::string(7, 'b') + "\xFF\xD9";
    ScriptedServer server([&](const RecordedRequest&, Connection& c) {
        c.Write(Head(200, "OK", {"Content-Type: multipart/x-mixed-replace; boundary=x"}));
        c.Write("--x\r\n\r\n" + first + "\r\n--x\r\n\r\n" + second + "\r\n");
        c.WaitForPeerClose();
    });
    const auto dir = std::filesystem::temp_directory_path() / ("zentro-video-" + std::to_string(::getpid()));
    const std::string output = RunHost(std::string(ZENTRO_HOST_PATH) + " video " + server.Url() +
                                       " --frames 1 --seconds 20 --out " + dir.string());
    EXPECT_TRUE(output == "picture\t104\n" || output == "picture\t11\n") << output;
    const auto file = dir / "000001.jpg";
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_TRUE(bytes.str() == first || bytes.str() == second);
    std::filesystem::remove_all(dir);
}

TEST(HostCommand, RefusesBadArguments) {
    EXPECT_NE(RunHost(std::string(ZENTRO_HOST_PATH) + " video 2>&1").find("usage: zentro-host"),
              std::string::npos);
    EXPECT_NE(
        RunHost(std::string(ZENTRO_HOST_PATH) + " video http://127.0.0.1:9/ --frames 0 2>&1").find("usage:"),
        std::string::npos);
}

}  // namespace
