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

class FrameSplitter {
public:
    // Given each finished picture, the first `length` bytes of `picture`, to keep as it is;
    // returns the buffer the next picture is assembled in (maxFrameSize bytes): a spare, or
    // `picture` itself when it is not kept.
    using PictureSink = std::function<FrameBuffer(FrameBuffer picture, std::int32_t length)>;

    // Throws std::length_error for a negative maxFrameSize.
    FrameSplitter(std::int32_t maxFrameSize, PictureSink complete);

    // Scans one read. Throws std::out_of_range when a picture outgrows maxFrameSize, and
    // the run it belongs to ends there.
    void ProcessChunk(std::span<const std::uint8_t> readBuffer);

private:
    // Each consumes at least one byte from `position` and returns where the scan goes on.
    std::size_t FindFrameStart(std::span<const std::uint8_t> readBuffer, std::size_t position);
    std::size_t ReadFrame(std::span<const std::uint8_t> readBuffer, std::size_t position);

    const std::int32_t maxFrameSize;
    const PictureSink complete;
    FrameBuffer frameBuffer;
    std::int32_t frameLength = 0;
    bool inFrame = false;
    std::uint8_t previousByte = 0;
    std::uint8_t currentByte = 0;
};

}  // namespace zentro::video
