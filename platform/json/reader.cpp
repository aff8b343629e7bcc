#include "platform/json/reader.h"

#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include <string>

namespace zentro::platform::json {

namespace {

struct Adapter {
    Handler& to;
    bool Null() { return to.Null(); }
    bool Bool(bool b) { return to.Bool(b); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return to.Number({s, n}); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return to.String({s, n}); }
    bool StartObject() { return to.StartObject(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return to.Key({s, n}); }
    bool EndObject(rapidjson::SizeType) { return to.EndObject(); }
    bool StartArray() { return to.StartArray(); }
    bool EndArray(rapidjson::SizeType) { return to.EndArray(); }
};

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The reader recurses once per nesting level, so deeper texts are refused before it runs.
constexpr int kMaxDepth = 256;

bool NestingWithinLimit(std::string_view bytes) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth) return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool Read(std::string_view bytes, Handler& handler) {
    if (!NestingWithinLimit(bytes)) return false;
    // Parsed in place in a copy of its own, numbers as their text. In place, the reader keeps
    // no stack of its own. It stops after the value, so that the rest can be checked byte by
    // byte (a NUL included). The bytes come from our own UTF-8 encoder: no validating.
    std::string text(bytes);
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseStopWhenDoneFlag;
    rapidjson::InsituStringStream stream(text.data());
    rapidjson::Reader reader;
    Adapter adapter{handler};
    if (reader.Parse<kFlags>(stream, adapter).IsError()) return false;
    for (std::size_t i = stream.Tell(); i < bytes.size(); ++i)
        if (!IsJsonSpace(bytes[i])) return false;
    return true;
}

}  // namespace zentro::platform::json
