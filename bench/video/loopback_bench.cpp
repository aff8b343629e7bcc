// End to end on loopback: a local feed of 100 KB pictures read by a video proxy whose host
// callback does nothing, beside ffmpeg's motion-JPEG demuxer copying the same feed.
//
//   bench_video_loopback [PICTURES] [PAIRS]   as fast as loopback takes it (800000, 5)
//   bench_video_loopback --live [SECONDS]     a live feed of 25 pictures/s, both at once
//
// The feed is served by a child process, so the CPU time this process uses is the proxy's
// alone, and ffmpeg's is its own. In the first mode the two sides read the feed in turns,
// PAIRS times; each feed is long enough that each side's one-off start-up (measured on a
// feed of one picture and printed) is under 1 % of its run, so no start-up is subtracted.
// The figure is the median of the per-pair ratios, with their range.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/video/feed.h"
#include "runtime/classes.h"
#include "runtime/hstring.h"
#include "runtime/object.h"
#include "tests/support/ui_thread.h"
#include "tests/video/scripted_server.h"
#include "video/testing.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zentro::video::MJPEGDecoderCountsNow;

constexpr std::size_t kPictureSize = 100'000;
constexpr std::size_t kBlock = 8;  // distinct pictures, served in turn
constexpr auto kLiveInterval = 40ms;

// The host's picture callback, doing nothing but count.
class CountingCallback final : public zentro::runtime::Object<NativeVideoProxy::ImageCallback> {
public:
    explicit CountingCallback(std::atomic<long>& count) : count_(count) {}
    HRESULT Invoke(HSTRING) override {
        count_.fetch_add(1, std::memory_order_relaxed);
        return S_OK;
    }

private:
    std::atomic<long>& count_;
};

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Run {
    double seconds = 0;
    double cpu = 0;
    long pictures = 0;  // delivered (proxy) or asked for (ffmpeg)
    long long dropped = 0;
};

// Eight real JPEG pictures from ffmpeg's encoder (1280x720 test pattern) as multipart
// parts, for the live feed: ffmpeg's null muxer wants pictures it can read.
std::vector<std::string> EncodedParts() {
    char dir[] = "/tmp/zentro-live-XXXXXX";
    if (!mkdtemp(dir)) std::exit(1);
    const std::string d = dir;
    const std::string command =
        "ffmpeg -hide_banner -nostdin -loglevel error -f lavfi -i testsrc2=size=1280x720 "
        "-frames:v 8 -q:v 3 " +
        d + "/%d.jpg";
    std::vector<std::string> parts;
    if (std::system(command.c_str()) == 0) {
        for (int i = 1; i <= 8; ++i) {
            const std::string path = d + "/" + std::to_string(i) + ".jpg";
            std::string picture;
            if (FILE* f = std::fopen(path.c_str(), "rb")) {
                char buffer[65536];
                for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
                    picture.append(buffer, n);
                std::fclose(f);
            }
            std::remove(path.c_str());
            parts.push_back("--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                            std::to_string(picture.size()) + "\r\n\r\n" + picture + "\r\n");
        }
    }
    rmdir(dir);
    return parts;
}

// Path "/N": N synthetic pictures as fast as the socket takes them; "/live/N": N encoded
// pictures, one every 40 ms.
void Serve(const zentro::testing::RecordedRequest& request, zentro::testing::Connection& c,
           const std::string& block, const std::vector<std::string>& encoded) {
    const bool live = request.target.starts_with("/live/");
    const long count = std::atol(request.target.c_str() + (live ? 6 : 1));
    if (!c.Write("HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n")) return;
    if (live) {
        auto next = Clock::now();
        for (long sent = 0; sent < count && !encoded.empty(); ++sent) {
            if (!c.Write(encoded[static_cast<std::size_t>(sent) % encoded.size()])) return;
            std::this_thread::sleep_until(next += kLiveInterval);
        }
        c.Close();
        return;
    }
    const std::size_t part = block.size() / kBlock;
    for (long sent = 0; sent < count;) {
        // Whole blocks where they fit, else single parts.
        const long n = count - sent >= static_cast<long>(kBlock) ? static_cast<long>(kBlock) : 1;
        const std::size_t at = n == 1 ? static_cast<std::size_t>(sent) % kBlock * part : 0;
        if (!c.Write(std::string_view(block).substr(at, static_cast<std::size_t>(n) * part))) return;
        sent += n;
    }
    c.Close();
}

struct Server {
    pid_t child = -1;
    int stop = -1;  // the child serves until this is closed
    int port = 0;
};

Server StartServer(bool live) {
    int portPipe[2], stopPipe[2];
    if (pipe(portPipe) != 0 || pipe(stopPipe) != 0) std::exit(1);
    const pid_t child = fork();
    if (child < 0) std::exit(1);
    if (child == 0) {
        close(portPipe[0]);
        close(stopPipe[1]);
        const std::string block = zentro::bench::MultipartFeed(kPictureSize, kBlock);
        const std::vector<std::string> encoded = live ? EncodedParts() : std::vector<std::string>{};
        zentro::testing::ScriptedServer server(
            [&](const zentro::testing::RecordedRequest& r, zentro::testing::Connection& c) {
                Serve(r, c, block, encoded);
            });
        const int port = server.port();
        if (write(portPipe[1], &port, sizeof port) != sizeof port) _exit(1);
        char byte;
        while (read(stopPipe[0], &byte, 1) > 0) {
        }
        _exit(0);  // the server's threads go with the process
    }
    close(portPipe[1]);
    close(stopPipe[0]);
    int port = 0;
    if (read(portPipe[0], &port, sizeof port) != sizeof port) std::exit(1);
    close(portPipe[0]);
    return {child, stopPipe[1], port};
}

// `poll`: how often the end is looked for; each look costs this process a wake-up.
Run RunProxy(const std::string& url, long pictures, std::chrono::milliseconds poll = 1ms) {
    zentro::testing::UiThread ui;
    std::atomic<long> delivered{0};
    const auto callback =
        zentro::runtime::ComPtr<NativeVideoProxy::ImageCallback>::Attach(new CountingCallback(delivered));
    IActivationFactory* factory = nullptr;
    const zentro::runtime::HString name(zentro::runtime::kVideoClassName);
    if (Failed(DllGetActivationFactory(name.get(), &factory))) std::exit(1);
    IInspectable* instance = nullptr;
    factory->ActivateInstance(&instance);
    factory->Release();
    const auto proxy =
        zentro::runtime::ComPtr<IInspectable>::Attach(instance).As<NativeVideoProxy::IVideoProxyClass>();

    const auto before = MJPEGDecoderCountsNow();
    const double cpuBefore = CpuSeconds(RUSAGE_SELF);
    const auto start = Clock::now();
    ui.Call([&] {
        const zentro::runtime::HString u(std::u16string(url.begin(), url.end())), empty;
        proxy->StartStream(u.get(), empty.get(), empty.get(), false, callback.get());
    });
    // Done once every picture was cut and none is still in delivery.
    for (;;) {
        const auto now = MJPEGDecoderCountsNow();
        if (now.handedOff - before.handedOff + now.dropped - before.dropped >= pictures &&
            now.outstanding == 0 && delivered.load() >= now.handedOff - before.handedOff)
            break;
        if (Clock::now() - start > 600s) {
            std::fprintf(stderr, "the proxy run did not finish\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(poll);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
    ui.Call([&] { proxy->StopStream(); });
    return {seconds, cpu, delivered.load(), MJPEGDecoderCountsNow().dropped - before.dropped};
}

// ffmpeg copying the feed to `output`; seconds < 0 when it failed.
Run RunFfmpeg(const std::string& url, long pictures, const char* output) {
    const std::string command =
        "ffmpeg -hide_banner -nostdin -f mpjpeg -i " + url + " -c copy " + output + " >/dev/null 2>/dev/null";
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {status == 0 ? seconds : -1, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore, pictures, 0};
}

constexpr const char* kCopyOut = "-f image2pipe -";
constexpr const char* kNullOut = "-f null -";

std::string Feed(const std::string& base, long pictures) { return base + "/" + std::to_string(pictures); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int Throughput(const std::string& base, long pictures, int pairs) {
    // Start-up alone: a feed of one picture.
    const Run proxyStart = RunProxy(Feed(base, 1), 1);
    const Run ffmpegStart = RunFfmpeg(Feed(base, 1), 1, kCopyOut);
    if (ffmpegStart.seconds < 0) {
        std::printf("ffmpeg not found or failed\n");
        return 1;
    }
    std::vector<double> ratios, proxyRates, ffmpegRates, proxyCpu, ffmpegCpu;
    std::vector<double> proxyShare, ffmpegShare;
    for (int pair = 0; pair < pairs; ++pair) {
        // The sides take turns at going first.
        Run p, f;
        if (pair % 2 == 0) {
            p = RunProxy(Feed(base, pictures), pictures);
            f = RunFfmpeg(Feed(base, pictures), pictures, kCopyOut);
        } else {
            f = RunFfmpeg(Feed(base, pictures), pictures, kCopyOut);
            p = RunProxy(Feed(base, pictures), pictures);
        }
        if (f.seconds < 0) return 1;
        const double pr = static_cast<double>(p.pictures) / p.seconds;
        const double fr = static_cast<double>(f.pictures) / f.seconds;
        std::printf(
            "pair %d: proxy %.0f delivered/s (%lld dropped, %.1f s, CPU %.1f s), ffmpeg %.0f pictures/s "
            "(%.1f s, CPU %.1f s): ratio %.2f\n",
            pair + 1, pr, p.dropped, p.seconds, p.cpu, fr, f.seconds, f.cpu, pr / fr);
        ratios.push_back(pr / fr);
        proxyRates.push_back(pr);
        ffmpegRates.push_back(fr);
        proxyCpu.push_back(p.cpu * 1000 / static_cast<double>(p.pictures + p.dropped));
        ffmpegCpu.push_back(f.cpu * 1000 / static_cast<double>(f.pictures));
        proxyShare.push_back(proxyStart.seconds / p.seconds);
        ffmpegShare.push_back(ffmpegStart.seconds / f.seconds);
    }
    const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf(
        "start-up (a feed of one picture): proxy %.1f ms, ffmpeg %.1f ms; at most %.2f %% and %.2f %% of a "
        "run\n",
        proxyStart.seconds * 1e3, ffmpegStart.seconds * 1e3,
        100 * *std::max_element(proxyShare.begin(), proxyShare.end()),
        100 * *std::max_element(ffmpegShare.begin(), ffmpegShare.end()));
    std::printf(
        "median of %d pairs of %ld pictures: ratio %.2f (range %.2f-%.2f); proxy %.0f delivered/s, ffmpeg "
        "%.0f "
        "pictures/s; CPU seconds per 1000 pictures: proxy %.3f, ffmpeg %.3f; the proxy's process at most "
        "%.0f "
        "MB resident\n",
        pairs, pictures, Median(ratios), *lo, *hi, Median(proxyRates), Median(ffmpegRates), Median(proxyCpu),
        Median(ffmpegCpu), static_cast<double>(usage.ru_maxrss) / 1024);
    return 0;
}

// Both sides read their own connection to a 25 pictures/s feed at the same time.
int Live(const std::string& base, int seconds) {
    const long pictures = seconds * (1000 / kLiveInterval.count());
    const std::string url = base + "/live/" + std::to_string(pictures);
    const Run proxyStart = RunProxy(base + "/live/1", 1, 20ms);
    const Run ffmpegStart = RunFfmpeg(base + "/live/1", 1, kNullOut);
    if (ffmpegStart.seconds < 0) {
        std::printf("ffmpeg not found or failed\n");
        return 1;
    }
    Run f;
    std::thread ffmpeg([&] { f = RunFfmpeg(url, pictures, kNullOut); });
    const Run p = RunProxy(url, pictures, 20ms);
    ffmpeg.join();
    if (f.seconds < 0) return 1;
    const auto perPicture = [&](const Run& r, const Run& start) {
        return std::make_pair(r.cpu / static_cast<double>(pictures) * 1e6,
                              (r.cpu - start.cpu) / static_cast<double>(pictures - 1) * 1e6);
    };
    const auto [pAll, pOwn] = perPicture(p, proxyStart);
    const auto [fAll, fOwn] = perPicture(f, ffmpegStart);
    std::printf("live feed, %ld pictures at 25/s: proxy %ld delivered, %lld dropped\n", pictures, p.pictures,
                p.dropped);
    std::printf(
        "CPU per picture: proxy %.0f us (%.0f us without its start-up of %.1f ms CPU), "
        "ffmpeg %.0f us (%.0f us without its start-up of %.1f ms CPU)\n",
        pAll, pOwn, proxyStart.cpu * 1e3, fAll, fOwn, ffmpegStart.cpu * 1e3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists, as fork wants.
    const bool live = argc > 1 && std::strcmp(argv[1], "--live") == 0;
    const Server server = StartServer(live);
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port);
    int result = 0;
    if (live)
        result = Live(base, argc > 2 ? std::atoi(argv[2]) : 60);
    else
        result = Throughput(base, argc > 1 ? std::atol(argv[1]) : 800000, argc > 2 ? std::atoi(argv[2]) : 5);
    close(server.stop);
    waitpid(server.child, nullptr, 0);
    return result;
}
