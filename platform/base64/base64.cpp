/*
 * Turns bytes into Base64 text of 8-bit or 16-bit characters, and such text back into bytes. The
 * public encoders size the string with Base64Length, then EncodeInto fills it through a raw
 * pointer without bounds checks, so the two must agree on the length exactly. For UTF-16 output,
 * x86-64 GCC and Clang builds let EncodeInto give the front of the input to the vector loops the
 * processor supports; table lookups finish the rest. DecodeFrom serves both text widths and
 * returns no bytes at all when a part of the text is bad.
 */
#include "platform/base64/base64.h"

#include <array>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#if defined(__clang__)
#include <immintrin.h>
#else
// GCC 12 warns inside its own AVX-512 intrinsics (the undefined pass-through operand).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#endif

namespace zentro::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value as its two output characters, for either character width.
template <class Char>
struct PairTable {
    std::array<std::array<Char, 2>, 4096> pairs{};
    constexpr PairTable() {
        // The upper six bits give the first character: 0x4d6 splits into 19 and 22, "TW".
        for (unsigned v = 0; v < 4096; ++v)
            pairs[v] = {static_cast<Char>(kAlphabet[v >> 6]), static_cast<Char>(kAlphabet[v & 63])};
    }
};

template <class Char>
constexpr PairTable<Char> kPairs{};

#if defined(__x86_64__) && defined(__GNUC__)
#define ZENTRO_BASE64_AVX2 1
// 24 bytes to 32 characters per step (the shuffle and multiply scheme of Muła and Lemire),
// widened to UTF-16. Returns the bytes done; it reads 32 bytes for every 24 it encodes.
__attribute__((target("avx2"))) std::size_t EncodeAvx2(const std::uint8_t* in, std::size_t size,
                                                       char16_t* out) {
    std::size_t done = 0;
    // Repeats the first dword so that each 128-bit lane gets twelve whole input bytes; the byte
    // shuffle after it cannot cross lanes.
    const __m256i order = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    // Lays out three bytes b0 b1 b2 as b1 b0 b2 b1, lowest first, so that each 6-bit value lies
    // within one 16-bit half, where a multiply can shift it.
    const __m256i spread = _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1, 14, 15, 13, 14,
                                           11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5);
    // Offsets from value to character, by index: 0 for A-Z, 1 for a-z, 2 to 11 for digits, 12 for
    // '+', 13 for '/'. The row is there twice because the shuffle looks up within each lane.
    const __m256i shift = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65,
                                           71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    // The bound is on the 32 bytes loaded, not the 24 used, so up to 31 bytes stay for the caller.
    for (; done + 32 <= size; done += 24, out += 32) {
        // Low lane: bytes 0..11 at offset 4; high lane: bytes 12..23 at offset 0.
        const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done));
        const __m256i bytes = _mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(raw, order), spread);
        // The multiplies act as shifts that differ per 16-bit half: here the first value moves
        // down 10 bits and the third down 6; below, the second moves up 4 and the fourth up 8.
        const __m256i high = _mm256_mulhi_epu16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x0fc0fc00)),
                                                _mm256_set1_epi32(0x04000040));
        const __m256i low = _mm256_mullo_epi16(_mm256_and_si256(bytes, _mm256_set1_epi32(0x003f03f0)),
                                               _mm256_set1_epi32(0x01000010));
        const __m256i values = _mm256_or_si256(high, low);  // one 6-bit value per byte
        // The saturating subtraction gives 0 up to value 51; the compare gives -1 above 25, so
        // subtracting it adds one. Value 26 gets index 1 and 26 + 71 = 97, 'a'; value 62 gets 11 +
        // 1 = 12 and 62 - 19 = 43, '+'.
        __m256i index = _mm256_subs_epu8(values, _mm256_set1_epi8(51));
        index = _mm256_sub_epi8(index, _mm256_cmpgt_epi8(values, _mm256_set1_epi8(25)));
        const __m256i text = _mm256_add_epi8(values, _mm256_shuffle_epi8(shift, index));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(text)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(text, 1)));
    }
    return done;
}

bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// 48 bytes to 64 characters per step with AVX-512 VBMI: a byte permute gathers each group of
// three into a 32-bit lane, a multishift takes the four 6-bit values, and a second byte
// permute looks them up in the alphabet. Reads 64 bytes for every 48 it encodes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) std::size_t EncodeVbmi(const std::uint8_t* in,
                                                                              std::size_t size,
                                                                              char16_t* out) {
    std::size_t done = 0;
    const __m512i groups = _mm512_setr_epi32(
        0x01020001, 0x04050304, 0x07080607, 0x0a0b090a, 0x0d0e0c0d, 0x10110f10, 0x13141213, 0x16171516,
        0x191a1819, 0x1c1d1b1c, 0x1f201e1f, 0x22232122, 0x25262425, 0x28292728, 0x2b2c2a2b, 0x2e2f2d2e);
    // Bit offsets 10, 4, 22 and 16 within a group, then the same plus 32 for the second group of
    // the 64-bit lane. The two stray upper bits of each result need no mask, as the alphabet
    // permute uses only the low six bits of an index.
    const __m512i shifts = _mm512_set1_epi64(0x3036242a1016040a);
    const __m512i alphabet = _mm512_loadu_si512(kAlphabet);
    for (; done + 64 <= size; done += 48, out += 64) {
        const __m512i raw = _mm512_loadu_si512(in + done);
        const __m512i values = _mm512_multishift_epi64_epi8(shifts, _mm512_permutexvar_epi8(groups, raw));
        const __m512i text = _mm512_permutexvar_epi8(values, alphabet);
        _mm512_storeu_si512(out, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(text)));
        _mm512_storeu_si512(out + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(text, 1)));
    }
    return done;
}

bool HasVbmi() {
    static const bool has = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

template <class Char>
void EncodeInto(std::span<const std::uint8_t> in, Char* out) {
    const auto& pairs = kPairs<Char>.pairs;
    const std::uint8_t* p = in.data();
    std::size_t left = in.size();
#if defined(ZENTRO_BASE64_AVX2)
    if constexpr (std::is_same_v<Char, char16_t>) {
        // The loops run in turn on what is left: of 100 bytes EncodeVbmi takes 48, EncodeAvx2 24
        // and the table steps 28, for 64 + 32 + 40 = 136 characters, which is Base64Length(100).
        if (HasVbmi() && left >= 64) {
            const std::size_t done = EncodeVbmi(p, left, out);
            p += done;
            left -= done;
            out += done / 3 * 4;
        }
        if (HasAvx2() && left >= 32) {
            const std::size_t done = EncodeAvx2(p, left, out);
            p += done;
            left -= done;
            out += done / 3 * 4;
        }
    }
#endif
    // Six bytes, two groups of three, per step.
    while (left >= 6) {
        const std::uint32_t a = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        const std::uint32_t b = (std::uint32_t{p[3]} << 16) | (std::uint32_t{p[4]} << 8) | p[5];
        std::memcpy(out, pairs[a >> 12].data(), 2 * sizeof(Char));
        std::memcpy(out + 2, pairs[a & 0xfff].data(), 2 * sizeof(Char));
        std::memcpy(out + 4, pairs[b >> 12].data(), 2 * sizeof(Char));
        std::memcpy(out + 6, pairs[b & 0xfff].data(), 2 * sizeof(Char));
        p += 6;
        out += 8;
        left -= 6;
    }
    if (left >= 3) {
        const std::uint32_t a = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        std::memcpy(out, pairs[a >> 12].data(), 2 * sizeof(Char));
        std::memcpy(out + 2, pairs[a & 0xfff].data(), 2 * sizeof(Char));
        p += 3;
        out += 4;
        left -= 3;
    }
    if (left == 0) return;
    // Missing bits count as zero: the single byte 0x4d gives 19 and 16, "TQ==".
    const std::uint32_t a = (std::uint32_t{p[0]} << 16) | (left == 2 ? std::uint32_t{p[1]} << 8 : 0);
    out[0] = static_cast<Char>(kAlphabet[a >> 18]);
    out[1] = static_cast<Char>(kAlphabet[(a >> 12) & 63]);
    out[2] = left == 2 ? static_cast<Char>(kAlphabet[(a >> 6) & 63]) : Char('=');
    out[3] = Char('=');
}

constexpr std::array<std::int8_t, 256> MakeReverse() {
    std::array<std::int8_t, 256> table{};
    // '=' keeps its -1 too, which is how padding anywhere but at the end is rejected.
    table.fill(-1);
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
constexpr auto kReverse = MakeReverse();

template <class Char>
std::optional<std::vector<std::uint8_t>> DecodeFrom(std::basic_string_view<Char> text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least four characters here, so size() - 2 is in range.
    if (!text.empty() && text.back() == Char('=')) padding = text[text.size() - 2] == Char('=') ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
        // Wide characters past 255 and negative chars, which turn into large numbers, must be
        // caught before they index the table.
        const int v = c < 256 ? kReverse[c] : -1;
        if (v < 0) return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++filled == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            filled = 0;
        }
    }
    // Two characters hold one byte and four spare bits, three hold two bytes and two spare. "TQ=="
    // leaves 0x4d0 and gives 0x4d; "TR==" leaves 0x4d1 and is refused. `filled` cannot be 1, since
    // the length is a multiple of four and the padding at most two.
    if (filled == 2) {
        if (group & 0xf) return std::nullopt;  // bits past the last byte must be zero
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (filled == 3) {
        if (group & 0x3) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

}  // namespace

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
    std::string text(Base64Length(bytes.size()), '\0');
    EncodeInto(bytes, text.data());
    return text;
}

std::u16string EncodeBase64U16(std::span<const std::uint8_t> bytes) {
    std::u16string text(Base64Length(bytes.size()), u'\0');
    EncodeInto(bytes, text.data());
    return text;
}

void EncodeBase64U16(std::span<const std::uint8_t> bytes, std::u16string& text) {
    // `bytes` must not view the storage of `text`, which resize may replace.
    text.resize(Base64Length(bytes.size()));
    EncodeInto(bytes, text.data());
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text) { return DecodeFrom(text); }
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) { return DecodeFrom(text); }

}  // namespace zentro::platform
