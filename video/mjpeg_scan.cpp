// The frame splitter. Each step consumes bytes with the meaning of a byte-by-byte scan
// (previousByte/currentByte are the last two bytes seen), but searches for FF and tests only
// the byte after it, and stores the picture bytes between markers with one memcpy.
#include <cstring>
#include <stdexcept>

#include "video/frame_splitter.h"
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZENTRO_SCAN_AVX2 1
#endif

namespace zentro::video {

namespace {

constexpr std::uint8_t kMarker = 0xFF;
constexpr std::uint8_t kStart = 0xD8;
constexpr std::uint8_t kEnd = 0xD9;

// The index of the second byte of the first FF `second` pair in bytes[from, end), looking
// only at FFs before end - 1 (a last FF pairs with the next read); `end` when none.
std::size_t FindPairPortable(const std::uint8_t* bytes, std::size_t from, std::size_t end,
                             std::uint8_t second) {
    const std::uint8_t* p = bytes + from;
    const std::uint8_t* const last = bytes + end - 1;
    while (p < last) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, kMarker, static_cast<std::size_t>(last - p)));
        if (!p) break;
        if (p[1] == second) return static_cast<std::size_t>(p + 1 - bytes);
        ++p;
    }
    return end;
}

#if defined(ZENTRO_SCAN_AVX2)
// 64 positions at a time: where a byte is FF, the byte after it (the same bytes loaded one
// further on) is tested in the same step, so an FF with any other byte after it costs no
// branch. Scan data holds one FF about every 256 bytes.
__attribute__((target("avx2"))) inline __m256i Pairs(const std::uint8_t* at, __m256i marker, __m256i wanted) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(first, marker), _mm256_cmpeq_epi8(next, wanted));
}

__attribute__((target("avx2"))) std::size_t FindPairAvx2(const std::uint8_t* bytes, std::size_t from,
                                                         std::size_t end, std::uint8_t second) {
    const __m256i marker = _mm256_set1_epi8(static_cast<char>(kMarker));
    const __m256i wanted = _mm256_set1_epi8(static_cast<char>(second));
    std::size_t p = from;
    for (; p + 65 <= end; p += 64) {
        const __m256i low = Pairs(bytes + p, marker, wanted);
        const __m256i high = Pairs(bytes + p + 32, marker, wanted);
        if (_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) continue;
        const std::uint64_t mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
        return p + static_cast<std::size_t>(__builtin_ctzll(mask)) + 1;
    }
    for (; p + 33 <= end; p += 32)
        if (const auto mask =
                static_cast<std::uint32_t>(_mm256_movemask_epi8(Pairs(bytes + p, marker, wanted))))
            return p + static_cast<std::size_t>(__builtin_ctz(mask)) + 1;
    return FindPairPortable(bytes, p, end, second);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");
#endif

// As FindPairPortable, where the byte before `from` is `before`.
std::size_t FindPair(const std::uint8_t* bytes, std::size_t from, std::size_t end, std::uint8_t before,
                     std::uint8_t second) {
    if (from >= end) return end;
    if (before == kMarker && bytes[from] == second) return from;
#if defined(ZENTRO_SCAN_AVX2)
    if (kHasAvx2) return FindPairAvx2(bytes, from, end, second);
#endif
    return FindPairPortable(bytes, from, end, second);
}

// Leaves previousByte/currentByte as a byte-by-byte scan of bytes[from, to] would.
void CarryLastTwo(const std::uint8_t* bytes, std::size_t from, std::size_t to, std::uint8_t& previousByte,
                  std::uint8_t& currentByte) {
    previousByte = to > from ? bytes[to - 1] : currentByte;
    currentByte = bytes[to];
}

[[noreturn]] void FrameTooLarge() { throw std::out_of_range("The picture is larger than the frame buffer."); }

}  // namespace

FrameBuffer NewFrameBuffer(std::int32_t maxFrameSize) {
    if (maxFrameSize < 0) throw std::length_error("negative frame buffer size");
    return std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(maxFrameSize));
}

FrameSplitter::FrameSplitter(std::int32_t maxFrameSize, PictureSink complete)
    : maxFrameSize(maxFrameSize), complete(std::move(complete)), frameBuffer(NewFrameBuffer(maxFrameSize)) {}

void FrameSplitter::ProcessChunk(std::span<const std::uint8_t> readBuffer,
                                 const std::shared_ptr<const void>& block) {
    std::size_t position = 0;
    while (position < readBuffer.size())
        position =
            inFrame ? ReadFrame(readBuffer, position, block) : FindFrameStart(readBuffer, position, block);
}

std::size_t FrameSplitter::FindFrameStart(std::span<const std::uint8_t> readBuffer, std::size_t position,
                                          const std::shared_ptr<const void>& block) {
    const std::uint8_t* const bytes = readBuffer.data();
    const std::size_t count = readBuffer.size();
    const std::size_t at = FindPair(bytes, position, count, currentByte, kStart);
    if (at == count) {
        CarryLastTwo(bytes, position, count - 1, previousByte, currentByte);
        return count;
    }
    CarryLastTwo(bytes, position, at, previousByte, currentByte);
    if (maxFrameSize < 2) FrameTooLarge();
    frameLength = 2;
    inFrame = true;
    if (block && at > 0) {
        // Both markers in this read: the picture can stay where it lies.
        frameStart = bytes + at - 1;
        frameBlock = block;
    } else {
        // Written as constants: the FF may have come with the previous read.
        frameBuffer[0] = kMarker;
        frameBuffer[1] = kStart;
    }
    return at + 1;
}

std::size_t FrameSplitter::ReadFrame(std::span<const std::uint8_t> readBuffer, std::size_t position,
                                     const std::shared_ptr<const void>& block) {
    const std::uint8_t* const bytes = readBuffer.data();
    const std::size_t count = readBuffer.size();
    const std::size_t at = FindPair(bytes, position, count, currentByte, kEnd);
    const std::size_t last = at == count ? count - 1 : at;  // the last byte this step stores
    const std::size_t n = last - position + 1;
    if (n > static_cast<std::size_t>(maxFrameSize - frameLength)) FrameTooLarge();
    if (frameBlock && (block != frameBlock || bytes + position != frameStart + frameLength)) {
        // The picture goes on in another block: what it has so far moves to the frame buffer.
        std::memcpy(frameBuffer.get(), frameStart, static_cast<std::size_t>(frameLength));
        frameBlock.reset();
    }
    if (!frameBlock) std::memcpy(frameBuffer.get() + frameLength, bytes + position, n);
    frameLength += static_cast<std::int32_t>(n);
    CarryLastTwo(bytes, position, last, previousByte, currentByte);
    if (at == count) return count;
    inFrame = false;
    Complete();
    return at + 1;
}

void FrameSplitter::Complete() {
    const auto length = static_cast<std::size_t>(frameLength);
    if (frameBlock) {
        (void)complete(Picture{{frameStart, length}, nullptr, std::move(frameBlock)});
        return;
    }
    // The finished buffer goes on as it is; the next picture is assembled in the one returned.
    const std::span<const std::uint8_t> bytes(frameBuffer.get(), length);
    frameBuffer = complete(Picture{bytes, std::move(frameBuffer), nullptr});
}

}  // namespace zentro::video
