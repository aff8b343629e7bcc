// Frame cutting plus Base64 of each picture, on one core, as the reader does it.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/video/feed.h"
#include "platform/base64/base64.h"
#include "video/frame_splitter.h"

namespace {

using zentro::video::FrameBuffer;
using zentro::video::FrameSplitter;

// Cuts `feed` in reads of `chunk` bytes; `encode` also encodes each picture from the buffer
// it was cut into, as its delivery does.
void Split(benchmark::State& state, bool encode) {
    const auto pictureSize = static_cast<std::size_t>(state.range(0));
    const auto chunk = static_cast<std::size_t>(state.range(1));
    const std::size_t count = std::max<std::size_t>(4, (32u << 20) / pictureSize);
    const std::string feed = zentro::bench::MultipartFeed(pictureSize, count);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(feed.data()),
                                              feed.size());
    std::vector<std::uint8_t> readBuffer(chunk);
    std::size_t pictures = 0;
    std::u16string text;
    const auto sink = [&](FrameBuffer picture, std::int32_t length) {
        ++pictures;
        if (encode) {
            zentro::platform::EncodeBase64U16(
                std::span<const std::uint8_t>(picture.get(), static_cast<std::size_t>(length)), text);
            benchmark::DoNotOptimize(text.data());
        }
        return picture;
    };
    for (auto _ : state) {
        FrameSplitter splitter(1 << 20, sink);
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            const std::size_t n = std::min(chunk, bytes.size() - at);
            std::copy_n(bytes.data() + at, n, readBuffer.data());  // as the stream read does
            splitter.ProcessChunk(std::span<const std::uint8_t>(readBuffer.data(), n));
        }
    }
    if (pictures != count * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("pictures lost");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void SplitAndEncode(benchmark::State& state) { Split(state, true); }
void SplitOnly(benchmark::State& state) { Split(state, false); }

void EncodeOnly(benchmark::State& state) {
    const std::string picture = zentro::bench::Picture(static_cast<std::size_t>(state.range(0)), 1);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(picture.data()),
                                              picture.size());
    for (auto _ : state) {
        auto text = zentro::platform::EncodeBase64U16(bytes);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * picture.size()));
}

// Picture sizes 100 KB to 1 MiB; reads of 1 KiB as the proxy asks, and 64 KiB.
BENCHMARK(SplitAndEncode)->ArgsProduct({{100'000, 300'000, 1 << 20}, {1024, 65536}})->UseRealTime();
BENCHMARK(SplitOnly)->ArgsProduct({{100'000, 1 << 20}, {1024}})->UseRealTime();
BENCHMARK(EncodeOnly)->Arg(100'000)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
