// ffmpeg's own HTTP server and motion-JPEG muxer as the camera: an independent writer of
// the multipart framing, chunked transfer and real JPEG pictures.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/video/proxy_fixture.h"
#include "tests/video/relay_peers.h"

namespace {

using namespace std::chrono_literals;
using namespace zentro::testing;

constexpr int kFrames = 25;

// Pictures of about 120 KB, so that some cross from one received block into the next.
std::vector<std::string> TestPattern(const char* format, const std::string& output) {
    return {"ffmpeg",
            "-hide_banner",
            "-loglevel",
            "error",
            "-nostdin",
            "-f",
            "lavfi",
            "-i",
            "testsrc2=size=1920x1080:rate=25",
            "-frames:v",
            std::to_string(kFrames),
            "-threads",
            "1",
            "-q:v",
            "2",
            "-f",
            format,
            output};
}

// ffmpeg serves one client per run: every connection here gets an ffmpeg of its own, at
// its live pace, and is relayed to it.
class FfmpegCamera {
public:
    FfmpegCamera()
        : listener_([this](int fd) {
              const std::uint16_t port = FreePort();
              std::vector<std::string> argv =
                  TestPattern("mpjpeg", "http://127.0.0.1:" + std::to_string(port) + "/");
              argv.insert(argv.begin() + 5, "-re");
              argv.insert(argv.end() - 1,
                          {"-content_type", "multipart/x-mixed-replace;boundary=ffmpeg", "-listen", "1"});
              const ChildProcess ffmpeg(argv);
              int backend = -1;
              for (int i = 0; i < 500 && backend < 0; ++i) {
                  backend = listener_.ConnectTo(port);
                  if (backend < 0) std::this_thread::sleep_for(20ms);
              }
              if (backend >= 0) RelayBytes(fd, backend);
              ::shutdown(fd, SHUT_RDWR);
          }) {}
    std::u16string Url() const {
        const std::string url = "http://127.0.0.1:" + std::to_string(listener_.port()) + "/live.mjpg";
        return {url.begin(), url.end()};
    }

private:
    RelayListener listener_;
};

TEST_F(VideoProxyTest, FfmpegsLiveMotionJpegArrivesPictureForPicture) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
    // The same pictures as ffmpeg writes them one file each: what the stream must deliver.
    const auto dir = std::filesystem::temp_directory_path() / ("zentro-ffmpeg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        ChildProcess reference(TestPattern("image2", (dir / "%03d.jpg").string()));
        while (reference.ReadLine()) {
        }
    }
    std::set<std::string> expected;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        std::stringstream bytes;
        bytes << std::ifstream(file.path(), std::ios::binary).rdbuf();
        expected.insert(bytes.str());
    }
    std::filesystem::remove_all(dir);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFrames));

    FfmpegCamera camera;
    const auto p = NewProxy();
    SetLog(p, host);
    Start(p, camera.Url());
    ASSERT_TRUE(host->WaitForPictures(kFrames - 5));
    Settle(p);
    const auto pictures = host->Pictures();
    EXPECT_LE(pictures.size(), static_cast<std::size_t>(kFrames));
    for (const auto& picture : pictures) EXPECT_EQ(expected.count(picture), 1u) << picture.size() << " bytes";
    EXPECT_EQ(host->Lines(), std::vector<std::u16string>{u"VideoProxy: marker"});
}

}  // namespace
