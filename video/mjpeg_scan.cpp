// The frame splitter. Each step consumes bytes with the meaning of a byte-by-byte scan
// (previousByte/currentByte are the last two bytes seen) but looks for marker pairs sixteen
// positions at a time and stores picture bytes with memcpy.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <stdexcept>

#include "video/mjpeg_decoder.h"

namespace zentro::video {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStart = 0xD8;
constexpr std::uint8_t kEnd = 0xD9;

// The index of the second byte of the first FF `second` pair at or after `from`, where the
// byte before `from` is `before`; `end` when none completes before it.
std::int32_t FindPair(const std::uint8_t* bytes, std::int32_t from, std::int32_t end, std::uint8_t before,
                      std::uint8_t second) {
    if (from >= end) return end;
    if (before == kMarker && bytes[from] == second) return from;
    std::int32_t p = from;  // pairs start at p or later
#if defined(__SSE2__)
    // Pair positions sixteen at a time: bytes[i] == FF and bytes[i + 1] == second. Pairs are
    // rare inside a picture, so four groups are tested together first.
    const __m128i marker = _mm_set1_epi8(static_cast<char>(kMarker));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(second));
    const auto hits = [&](std::int32_t at) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at + 1));
        return _mm_and_si128(_mm_cmpeq_epi8(first, marker), _mm_cmpeq_epi8(next, wanted));
    };
    for (; p + 65 <= end; p += 64) {
        const __m128i any =
            _mm_or_si128(_mm_or_si128(hits(p), hits(p + 16)), _mm_or_si128(hits(p + 32), hits(p + 48)));
        if (_mm_movemask_epi8(any)) break;
    }
    for (; p + 17 <= end; p += 16)
        if (const int mask = _mm_movemask_epi8(hits(p)))
            return p + __builtin_ctz(static_cast<unsigned>(mask)) + 1;
#endif
    for (; p < end - 1; ++p)
        if (bytes[p] == kMarker && bytes[p + 1] == second) return p + 1;
    return end;
}

// Leaves previousByte/currentByte as a byte-by-byte scan of bytes[from, to] would.
void CarryLastTwo(const std::uint8_t* bytes, std::int32_t from, std::int32_t to, std::uint8_t& previousByte,
                  std::uint8_t& currentByte) {
    previousByte = to > from ? bytes[to - 1] : currentByte;
    currentByte = bytes[to];
}

[[noreturn]] void FrameTooLarge() { throw std::out_of_range("The picture is larger than the frame buffer."); }

}  // namespace

void MJPEGDecoder::ProcessChunk(const PictureSink& complete, std::span<std::uint8_t> frameBuffer,
                                std::int32_t& frameLength, std::int32_t count,
                                std::span<const std::uint8_t> readBuffer, bool& inFrame,
                                std::uint8_t& previousByte, std::uint8_t& currentByte) {
    std::int32_t position = 0;
    if (count <= 0) return;
    if (static_cast<std::size_t>(count) > readBuffer.size())
        throw std::out_of_range("count exceeds the read buffer");
    while (position < count) {
        if (inFrame)
            ReadFrame(complete, frameBuffer, frameLength, count, readBuffer, position, inFrame, previousByte,
                      currentByte);
        else
            FindFrameStart(frameBuffer, frameLength, count, readBuffer, position, inFrame, previousByte,
                           currentByte);
    }
}

void MJPEGDecoder::FindFrameStart(std::span<std::uint8_t> frameBuffer, std::int32_t& frameLength,
                                  std::int32_t count, std::span<const std::uint8_t> readBuffer,
                                  std::int32_t& position, bool& inFrame, std::uint8_t& previousByte,
                                  std::uint8_t& currentByte) {
    const std::uint8_t* const bytes = readBuffer.data();
    const std::int32_t at = FindPair(bytes, position, count, currentByte, kStart);
    if (at == count) {
        CarryLastTwo(bytes, position, count - 1, previousByte, currentByte);
        position = count;
        return;
    }
    CarryLastTwo(bytes, position, at, previousByte, currentByte);
    position = at + 1;
    if (frameBuffer.size() < 2) FrameTooLarge();
    // Written as constants: the FF may have come with the previous read.
    frameBuffer[0] = kMarker;
    frameBuffer[1] = kStart;
    frameLength = 2;
    inFrame = true;
}

void MJPEGDecoder::ReadFrame(const PictureSink& complete, std::span<std::uint8_t> frameBuffer,
                             std::int32_t& frameLength, std::int32_t count,
                             std::span<const std::uint8_t> readBuffer, std::int32_t& position, bool& inFrame,
                             std::uint8_t& previousByte, std::uint8_t& currentByte) {
    const std::uint8_t* const bytes = readBuffer.data();
    const std::int32_t at = FindPair(bytes, position, count, currentByte, kEnd);
    const std::int32_t last = at == count ? count - 1 : at;  // the last byte this step stores
    const std::int32_t n = last - position + 1;
    if (n > static_cast<std::int32_t>(frameBuffer.size()) - frameLength) FrameTooLarge();
    std::memcpy(frameBuffer.data() + frameLength, bytes + position, static_cast<std::size_t>(n));
    frameLength += n;
    CarryLastTwo(bytes, position, last, previousByte, currentByte);
    position = last + 1;
    if (at == count) return;
    complete(std::span<const std::uint8_t>(frameBuffer.data(), static_cast<std::size_t>(frameLength)));
    inFrame = false;
}

}  // namespace zentro::video
