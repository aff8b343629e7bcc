#include "platform/json/reader.h"

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace zentro::platform::json {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of number characters that starts at `at`; `exponent` tells whether it holds an e.
std::string_view NumberRun(std::string_view text, std::size_t at, bool& exponent) {
    std::size_t end = at;
    exponent = false;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (c == 'e' || c == 'E')
            exponent = true;
        else if (!IsDigit(c) && c != '-' && c != '+' && c != '.')
            break;
    }
    return text.substr(at, end - at);
}

// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool IsNumber(std::string_view t) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        return i > from;
    };
    if (i < t.size() && t[i] == '-') ++i;
    if (i < t.size() && t[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < t.size() && t[i] == '.' && (++i, !digits())) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == t.size();
}

// RapidJSON refuses number tokens beyond the range of a double and escaped lone surrogates,
// both of which a host's JSON may hold. So a first pass over the text rewrites every escaped
// lone surrogate as U+FFFD and masks each number token that could lie out of range (one with
// an exponent or hundreds of digits) as "0" padded with spaces, keeping it as written.
class Prepared {
public:
    // Works in `text`, whose size it keeps.
    explicit Prepared(std::string& text) : text_(text.data()), size_(text.size()) {}

    // False when the text nests deeper than the reader's recursion may go.
    bool Prepare() {
        int depth = 0;
        for (std::size_t i = 0; i < size_; ++i) {
            const char c = text_[i];
            if (c == '"') {
                i = StringEnd(i + 1);
            } else if (c == '{' || c == '[') {
                if (++depth > kMaxDepth) return false;
            } else if (c == '}' || c == ']') {
                --depth;
            } else if (c == '-' || IsDigit(c)) {
                i = MaskNumber(i);
            }
        }
        return true;
    }

    // The token at `at` as written: `read` unless it was masked.
    std::string_view Written(std::size_t at, std::string_view read) const {
        for (const auto& [position, written] : masked_)
            if (position == at) return written;
        return read;
    }

private:
    // The reader recurses once per nesting level, so deeper texts are refused before it runs.
    static constexpr int kMaxDepth = 256;
    // Fewer integer digits than this and no exponent always stay within a double's range.
    static constexpr std::size_t kShortNumber = 300;

    static int Hex(char c) {
        if (IsDigit(c)) return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The code unit of the escape "\uXXXX" at the backslash at `at`, or -1.
    long Escape(std::size_t at) const {
        if (at + 6 > size_ || text_[at + 1] != 'u') return -1;
        long unit = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            const int h = Hex(text_[k]);
            if (h < 0) return -1;
            unit = unit * 16 + h;
        }
        return unit;
    }

    // The position of the closing quote of the string that starts at `i`, or the end.
    std::size_t StringEnd(std::size_t i) {
        for (; i < size_; ++i) {
            if (text_[i] == '"') return i;
            if (text_[i] != '\\') continue;
            const long unit = Escape(i);
            if (unit >= 0xD800 && unit < 0xDC00) {
                const long low = i + 6 < size_ && text_[i + 6] == '\\' ? Escape(i + 6) : -1;
                if (low >= 0xDC00 && low < 0xE000) {
                    i += 11;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit < 0xE000) std::memcpy(text_ + i + 2, "fffd", 4);
            ++i;  // the escaped character; the rest of an escape is plain text
        }
        return i;
    }

    // Masks the number token at `i` when it is well formed and may be out of range; returns
    // its last position. The reader refuses a run that is no number, whatever prefix it reads.
    std::size_t MaskNumber(std::size_t i) {
        bool exponent = false;
        const std::string_view run = NumberRun({text_, size_}, i, exponent);
        if ((exponent || run.size() >= kShortNumber) && IsNumber(run)) {
            masked_.emplace_back(i, std::string(run));
            text_[i] = '0';
            std::memset(text_ + i + 1, ' ', run.size() - 1);
        }
        return i + run.size() - 1;
    }

    char* text_;
    std::size_t size_;
    std::vector<std::pair<std::size_t, std::string>> masked_;
};

struct Adapter {
    Handler& to;
    const Prepared& prepared;
    const char* text;
    bool Null() { return to.Null(); }
    bool Bool(bool b) { return to.Bool(b); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
        return to.Number(prepared.Written(static_cast<std::size_t>(s - text), {s, n}));
    }
    bool String(const char* s, rapidjson::SizeType n, bool) { return to.String({s, n}); }
    bool StartObject() { return to.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return to.Key({s, n}); }
    bool EndObject(rapidjson::SizeType) { return to.EndObject(); }
    bool StartArray() { return to.StartArray(); }
    bool EndArray(rapidjson::SizeType) { return to.EndArray(); }
};

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

bool Read(std::string text, Handler& handler) {
    Prepared prepared(text);
    if (!prepared.Prepare()) return false;
    // Parsed in place, numbers as their text. In place, the reader keeps no stack of its own.
    // It stops after the value, so that the rest can be checked byte by byte (a NUL
    // included). The bytes come from our own UTF-8 encoder: no validating.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseStopWhenDoneFlag;
    rapidjson::InsituStringStream stream(text.data());
    rapidjson::Reader reader;
    Adapter adapter{handler, prepared, text.data()};
    if (reader.Parse<kFlags>(stream, adapter).IsError()) return false;
    // After the value the text is as it came, but for a masked number's padding.
    for (std::size_t i = stream.Tell(); i < text.size(); ++i)
        if (!IsJsonSpace(text[i])) return false;
    return true;
}

}  // namespace zentro::platform::json
