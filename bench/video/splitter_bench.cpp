// Frame cutting plus Base64 of each picture, on one core, as the reader does it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/video/feed.h"
#include "platform/base64/base64.h"
#include "video/frame_splitter.h"

namespace {

using zentro::video::FrameBuffer;
using zentro::video::FrameSplitter;
using zentro::video::Picture;

constexpr std::size_t kBlock = 1 << 20;  // as the HTTP client receives a streamed body

// Cuts `feed` in reads of `chunk` bytes; `encode` also encodes each picture from where it
// was cut, as its delivery does. Reads come from blocks of 1 MiB the stream shares, so
// pictures that lie whole in one are not copied; with `copied`, every read is copied out
// first, as from a stream that does not share its bytes.
void Split(benchmark::State& state, bool encode, bool copied) {
    const auto pictureSize = static_cast<std::size_t>(state.range(0));
    const auto chunk = static_cast<std::size_t>(state.range(1));
    const std::size_t count = std::max<std::size_t>(4, (32u << 20) / pictureSize);
    const std::string feed = zentro::bench::MultipartFeed(pictureSize, count);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(feed.data()),
                                              feed.size());
    std::vector<std::uint8_t> readBuffer(chunk);
    std::vector<std::shared_ptr<const void>> blocks;
    for (std::size_t at = 0; at < bytes.size(); at += kBlock)
        blocks.emplace_back(bytes.data() + at, [](const void*) {});
    std::size_t pictures = 0;
    std::u16string text;
    const auto sink = [&](Picture picture) {
        ++pictures;
        if (encode) {
            zentro::platform::EncodeBase64U16(picture.bytes, text);
            benchmark::DoNotOptimize(text.data());
        }
        return std::move(picture.frame);
    };
    for (auto _ : state) {
        FrameSplitter splitter(1 << 20, sink);
        for (std::size_t at = 0; at < bytes.size();) {
            // No read crosses a block's end.
            const std::size_t n = std::min({chunk, bytes.size() - at, kBlock - at % kBlock});
            if (copied) {
                std::copy_n(bytes.data() + at, n, readBuffer.data());
                splitter.ProcessChunk(std::span<const std::uint8_t>(readBuffer.data(), n));
            } else {
                splitter.ProcessChunk(bytes.subspan(at, n), blocks[at / kBlock]);
            }
            at += n;
        }
    }
    if (pictures != count * static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("pictures lost");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * feed.size()));
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}

void SplitAndEncode(benchmark::State& state) { Split(state, true, false); }
void SplitOnly(benchmark::State& state) { Split(state, false, false); }
void SplitCopiedAndEncode(benchmark::State& state) { Split(state, true, true); }
void SplitCopiedOnly(benchmark::State& state) { Split(state, false, true); }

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
BENCHMARK(SplitCopiedAndEncode)->ArgsProduct({{100'000, 1 << 20}, {1024}})->UseRealTime();
BENCHMARK(SplitCopiedOnly)->ArgsProduct({{100'000, 1 << 20}, {1024}})->UseRealTime();
BENCHMARK(EncodeOnly)->Arg(100'000)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
