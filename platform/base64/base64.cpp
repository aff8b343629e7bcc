#include "platform/base64/base64.h"

#include <array>
#include <cstring>

namespace zentro::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12-bit value as its two output characters, for either character width.
template <class Char>
struct PairTable {
    std::array<std::array<Char, 2>, 4096> pairs{};
    constexpr PairTable() {
        for (unsigned v = 0; v < 4096; ++v)
            pairs[v] = {static_cast<Char>(kAlphabet[v >> 6]), static_cast<Char>(kAlphabet[v & 63])};
    }
};

template <class Char>
constexpr PairTable<Char> kPairs{};

template <class Char>
void EncodeInto(std::span<const std::uint8_t> in, Char* out) {
    const auto& pairs = kPairs<Char>.pairs;
    const std::uint8_t* p = in.data();
    std::size_t left = in.size();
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
    const std::uint32_t a = (std::uint32_t{p[0]} << 16) | (left == 2 ? std::uint32_t{p[1]} << 8 : 0);
    out[0] = static_cast<Char>(kAlphabet[a >> 18]);
    out[1] = static_cast<Char>(kAlphabet[(a >> 12) & 63]);
    out[2] = left == 2 ? static_cast<Char>(kAlphabet[(a >> 6) & 63]) : Char('=');
    out[3] = Char('=');
}

constexpr std::array<std::int8_t, 256> MakeReverse() {
    std::array<std::int8_t, 256> table{};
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
    if (!text.empty() && text.back() == Char('=')) padding = text[text.size() - 2] == Char('=') ? 2 : 1;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int filled = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const auto c = static_cast<std::uint32_t>(text[i]);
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
    text.resize(Base64Length(bytes.size()));
    EncodeInto(bytes, text.data());
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::u16string_view text) { return DecodeFrom(text); }
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) { return DecodeFrom(text); }

}  // namespace zentro::platform
