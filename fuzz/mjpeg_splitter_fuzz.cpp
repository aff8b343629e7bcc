// The motion-JPEG splitter on arbitrary bytes cut into arbitrary reads, each in a buffer of
// its own or from shared blocks of several reads: it must cut exactly the pictures that one
// plain pass over the whole buffer cuts, and fail at the same picture when one outgrows the
// frame buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

#include "video/frame_splitter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMaxFrameSize = 1 << 20;
constexpr std::size_t kChunkSize = 1024;

struct Cut {
    std::vector<Bytes> pictures;
    bool overflowed = false;
};

// A picture starts at FF D8 and ends at the first FF D9 after it; a byte that finds the
// frame full ends the scan.
Cut ReferenceScan(const Bytes& buffer, std::size_t limit) {
    Cut cut;
    Bytes frame;
    bool inFrame = false;
    std::uint8_t previous = 0, current = 0;
    for (const std::uint8_t byte : buffer) {
        previous = current;
        current = byte;
        if (!inFrame) {
            if (previous == 0xFF && current == 0xD8) {
                frame = {0xFF, 0xD8};
                inFrame = true;
            }
            continue;
        }
        if (frame.size() == limit) {
            cut.overflowed = true;
            return cut;
        }
        frame.push_back(current);
        if (previous == 0xFF && current == 0xD9) {
            cut.pictures.push_back(frame);
            inFrame = false;
        }
    }
    return cut;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Inputs are short, so a small frame buffer is chosen at times to reach the size limit.
    const std::size_t limit =
        input.ConsumeBool() ? kMaxFrameSize : input.ConsumeIntegralInRange<std::size_t>(2, 64);
    const bool shared = input.ConsumeBool();
    const Bytes splits = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const Bytes buffer = input.ConsumeRemainingBytes<std::uint8_t>();

    // Each finished picture keeps its storage for a while, as a delivery does, and the run is
    // given a spare back for a frame buffer it took; kept storage must still hold its picture
    // when it is let go.
    Cut cut;
    std::vector<zentro::video::FrameBuffer> spares;
    std::deque<std::pair<zentro::video::Picture, std::size_t>> kept;  // picture, its index
    const auto release = [&] {
        auto& [held, index] = kept.front();
        const Bytes& picture = cut.pictures[index];
        if (!std::equal(picture.begin(), picture.end(), held.bytes.begin(), held.bytes.end())) std::abort();
        if (held.frame) spares.push_back(std::move(held.frame));
        kept.pop_front();
    };
    zentro::video::FrameSplitter splitter(
        static_cast<std::int32_t>(limit), [&](zentro::video::Picture picture) {
            cut.pictures.emplace_back(picture.bytes.begin(), picture.bytes.end());
            const bool tookFrame = picture.frame != nullptr;
            kept.emplace_back(std::move(picture), cut.pictures.size() - 1);
            if (kept.size() > 3) release();
            if (!tookFrame) return zentro::video::FrameBuffer();
            if (spares.empty()) return zentro::video::NewFrameBuffer(static_cast<std::int32_t>(limit));
            zentro::video::FrameBuffer next = std::move(spares.back());
            spares.pop_back();
            return next;
        });
    std::size_t next = 0;
    std::shared_ptr<Bytes> block;  // shared: the block of the next reads, let go of when used up
    std::size_t inBlock = 0;
    for (std::size_t at = 0; at < buffer.size() && !cut.overflowed;) {
        // Read lengths from 1 to the chunk size, cycling through the split bytes.
        std::size_t n = splits.empty() ? kChunkSize : 1 + splits[next++ % splits.size()] * kChunkSize / 256;
        if (n > buffer.size() - at) n = buffer.size() - at;
        std::span<const std::uint8_t> read;
        Bytes own;
        if (shared) {
            if (!block || inBlock == block->size()) {
                // A block of four reads' length at most, exactly as large as its bytes.
                const std::size_t size = std::min(buffer.size() - at, 4 * n);
                block = std::make_shared<Bytes>(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                                                buffer.begin() + static_cast<std::ptrdiff_t>(at + size));
                inBlock = 0;
            }
            n = std::min(n, block->size() - inBlock);
            read = std::span<const std::uint8_t>(block->data() + inBlock, n);
            inBlock += n;
        } else {
            // Each read in a buffer of its own size, so a read past it is caught.
            own.assign(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                       buffer.begin() + static_cast<std::ptrdiff_t>(at + n));
            read = own;
        }
        at += n;
        try {
            splitter.ProcessChunk(read, shared ? std::shared_ptr<const void>(block) : nullptr);
        } catch (const std::out_of_range&) {
            cut.overflowed = true;
        }
        if (shared && inBlock == block->size()) block.reset();  // only the splitter may hold it now
    }
    while (!kept.empty()) release();

    const Cut expected = ReferenceScan(buffer, limit);
    if (cut.overflowed != expected.overflowed || cut.pictures != expected.pictures) std::abort();
    return 0;
}
