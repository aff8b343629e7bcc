// End to end on loopback: a local feed of 100 KB pictures served as fast as the socket
// takes it, read by a video proxy whose host callback does nothing, beside ffmpeg's
// motion-JPEG demuxer copying the same feed. Prints pictures per second of both and the
// ratio. Usage: bench_video_loopback [PICTURES] [RUNS]
//
// Each side also reads a short feed of the same pictures, and its rate is taken over the
// difference: (pictures - short) / (time - short time). That leaves out what each pays once
// per feed (ffmpeg's process start alone is tens of milliseconds, the proxy's activation and
// probe far less), so both are compared on the pictures alone.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/video/feed.h"
#include "runtime/classes.h"
#include "runtime/hstring.h"
#include "runtime/object.h"
#include "tests/support/ui_thread.h"
#include "tests/video/scripted_server.h"
#include "video/mjpeg_decoder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using zentro::video::MJPEGDecoder;

constexpr std::size_t kPictureSize = 100'000;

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

struct ProxyRun {
    double seconds;
    long delivered;
    long long dropped;
};

struct Rate {
    double perSecond;
    ProxyRun full;  // proxy runs only
};

ProxyRun RunProxy(const std::string& url, long pictures) {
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

    const auto before = MJPEGDecoder::CountsNow();
    const auto start = Clock::now();
    ui.Call([&] {
        const zentro::runtime::HString u(std::u16string(url.begin(), url.end())), empty;
        proxy->StartStream(u.get(), empty.get(), empty.get(), false, callback.get());
    });
    // Done once every picture was cut and none is still in delivery.
    for (;;) {
        const auto now = MJPEGDecoder::CountsNow();
        if (now.handedOff - before.handedOff + now.dropped - before.dropped >= pictures &&
            now.outstanding == 0 && delivered.load() >= now.handedOff - before.handedOff)
            break;
        if (Clock::now() - start > 120s) {
            std::fprintf(stderr, "the proxy run did not finish\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(200us);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ui.Call([&] { proxy->StopStream(); });
    return {seconds, delivered.load(), MJPEGDecoder::CountsNow().dropped - before.dropped};
}

// Seconds of ffmpeg copying the feed, or a negative value without ffmpeg.
double RunFfmpeg(const std::string& url) {
    const std::string command = "ffmpeg -hide_banner -nostdin -f mpjpeg -i " + url +
                                " -c copy -f image2pipe - >/dev/null 2>/dev/null";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

Rate ProxyRate(const std::string& full, const std::string& brief, long pictures, long briefPictures) {
    const ProxyRun b = RunProxy(brief, briefPictures);
    const ProxyRun f = RunProxy(full, pictures);
    return {static_cast<double>(f.delivered - b.delivered) / (f.seconds - b.seconds), f};
}

double FfmpegRate(const std::string& full, const std::string& brief, long pictures, long briefPictures) {
    const double b = RunFfmpeg(brief);
    const double f = RunFfmpeg(full);
    if (b < 0 || f < 0) return -1;
    return static_cast<double>(pictures - briefPictures) / (f - b);
}

}  // namespace

int main(int argc, char** argv) {
    const long pictures = argc > 1 ? std::atol(argv[1]) : 3000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const long briefPictures = std::max(1L, pictures / 100);
    const std::string feed = zentro::bench::MultipartFeed(kPictureSize, static_cast<std::size_t>(pictures));
    const std::string brief =
        zentro::bench::MultipartFeed(kPictureSize, static_cast<std::size_t>(briefPictures));
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n\r\n";
    zentro::testing::ScriptedServer server(
        [&](const zentro::testing::RecordedRequest& request, zentro::testing::Connection& c) {
            const std::string_view body = request.target == "/brief" ? brief : feed;
            if (!c.Write(head)) return;
            constexpr std::size_t kPiece = 1 << 20;
            for (std::size_t at = 0; at < body.size(); at += kPiece)
                if (!c.Write(body.substr(at, kPiece))) return;
            c.Close();
        });
    const bool ffmpeg = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
    std::printf("rates over %ld pictures less a feed of %ld\n", pictures, briefPictures);
    std::vector<double> proxyRates, ffmpegRates;
    for (int run = 0; run < runs; ++run) {
        const Rate p = ProxyRate(server.Url(), server.Url("/brief"), pictures, briefPictures);
        std::printf(
            "proxy : %ld pictures of %zu bytes: %ld delivered, %lld dropped, %.0f delivered/s (%.2f GB/s)\n",
            pictures, kPictureSize, p.full.delivered, p.full.dropped, p.perSecond,
            p.perSecond * kPictureSize / 1e9);
        proxyRates.push_back(p.perSecond);
        if (!ffmpeg) continue;
        const double f = FfmpegRate(server.Url(), server.Url("/brief"), pictures, briefPictures);
        if (f > 0) std::printf("ffmpeg: %.0f pictures/s\n", f);
        if (f > 0) ffmpegRates.push_back(f);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    if (!ffmpegRates.empty())
        std::printf("median of %d runs: proxy %.0f delivered/s, ffmpeg %.0f pictures/s, ratio %.2f\n", runs,
                    median(proxyRates), median(ffmpegRates), median(proxyRates) / median(ffmpegRates));
    else
        std::printf("median of %d runs: proxy %.0f delivered/s (ffmpeg not found)\n", runs,
                    median(proxyRates));
    return 0;
}
