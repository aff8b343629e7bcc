// The motion-JPEG splitter on arbitrary bytes cut into arbitrary reads: it must cut exactly
// the pictures that one plain pass over the whole buffer cuts, and fail at the same picture
// when one outgrows the frame buffer.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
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
    const Bytes splits = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const Bytes buffer = input.ConsumeRemainingBytes<std::uint8_t>();

    // Each finished picture keeps its buffer for a while, as a delivery does, and the run is
    // given a spare back; a kept buffer must still hold its picture when it is let go.
    Cut cut;
    std::vector<zentro::video::FrameBuffer> spares;
    std::deque<std::pair<zentro::video::FrameBuffer, std::size_t>> kept;  // buffer, picture index
    const auto release = [&] {
        auto& [buffer, index] = kept.front();
        const Bytes& picture = cut.pictures[index];
        if (!std::equal(picture.begin(), picture.end(), buffer.get())) std::abort();
        spares.push_back(std::move(buffer));
        kept.pop_front();
    };
    zentro::video::FrameSplitter splitter(
        static_cast<std::int32_t>(limit), [&](zentro::video::FrameBuffer picture, std::int32_t length) {
            cut.pictures.emplace_back(picture.get(), picture.get() + length);
            kept.emplace_back(std::move(picture), cut.pictures.size() - 1);
            if (kept.size() > 3) release();
            if (spares.empty()) return zentro::video::NewFrameBuffer(static_cast<std::int32_t>(limit));
            zentro::video::FrameBuffer next = std::move(spares.back());
            spares.pop_back();
            return next;
        });
    std::size_t next = 0;
    for (std::size_t at = 0; at < buffer.size() && !cut.overflowed;) {
        // Read lengths from 1 to the chunk size, cycling through the split bytes.
        std::size_t n = splits.empty() ? kChunkSize : 1 + splits[next++ % splits.size()] * kChunkSize / 256;
        if (n > buffer.size() - at) n = buffer.size() - at;
        // Each read in a buffer of its own size, so a read past it is caught.
        const Bytes read(buffer.begin() + static_cast<std::ptrdiff_t>(at),
                         buffer.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        try {
            splitter.ProcessChunk(read);
        } catch (const std::out_of_range&) {
            cut.overflowed = true;
        }
    }
    while (!kept.empty()) release();

    const Cut expected = ReferenceScan(buffer, limit);
    if (cut.overflowed != expected.overflowed || cut.pictures != expected.pictures) std::abort();
    return 0;
}
