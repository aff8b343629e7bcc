// The motion-JPEG frame splitter: cuts pictures out of a byte stream by their markers alone
// (FF D8 up to the first FF D9 after it), one read at a time. The last two bytes scanned
// carry over from one read to the next, so a marker split between reads is found.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace zentro::video {

// The storage of one picture being assembled: maxFrameSize bytes, left unfilled.
using FrameBuffer = std::unique_ptr<std::uint8_t[]>;

FrameBuffer NewFrameBuffer(std::int32_t maxFrameSize);

// A finished picture: `bytes`, kept alive by `frame` when it was assembled in the frame
// buffer, or by `block` when it lies whole in one block the stream shared.
struct Picture {
    std::span<const std::uint8_t> bytes;
    FrameBuffer frame;
    std::shared_ptr<const void> block;
};

class FrameSplitter {
public:
    // Given each finished picture, to keep as it is. When the picture took the frame buffer,
    // returns the buffer the next one is assembled in (maxFrameSize bytes): a spare, or
    // `frame` itself when the picture is not kept; otherwise returns null.
    using PictureSink = std::function<FrameBuffer(Picture picture)>;

    // Throws std::length_error for a negative maxFrameSize.
    FrameSplitter(std::int32_t maxFrameSize, PictureSink complete);

    // Scans one read. `block`, when not null, holds the read's bytes unchanged for as long as
    // it is held, and consecutive reads from one block are adjacent in it: a picture that lies
    // whole in one block is handed on where it lies, without a copy. Throws std::out_of_range
    // when a picture outgrows maxFrameSize, and the run it belongs to ends there.
    void ProcessChunk(std::span<const std::uint8_t> readBuffer,
                      const std::shared_ptr<const void>& block = {});

private:
    // Each consumes at least one byte from `position` and returns where the scan goes on.
    std::size_t FindFrameStart(std::span<const std::uint8_t> readBuffer, std::size_t position,
                               const std::shared_ptr<const void>& block);
    std::size_t ReadFrame(std::span<const std::uint8_t> readBuffer, std::size_t position,
                          const std::shared_ptr<const void>& block);
    void Complete();

    const std::int32_t maxFrameSize;
    const PictureSink complete;
    FrameBuffer frameBuffer;
    std::int32_t frameLength = 0;
    bool inFrame = false;
    std::uint8_t previousByte = 0;
    std::uint8_t currentByte = 0;
    // While the picture lies in a shared block: where it starts, and the block.
    const std::uint8_t* frameStart = nullptr;
    std::shared_ptr<const void> frameBlock;
};

}  // namespace zentro::video
