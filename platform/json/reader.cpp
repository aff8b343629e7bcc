#include "platform/json/reader.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

}  // namespace

bool Read(std::string_view bytes, Handler& handler) {
    // Numbers as their text, no recursion however deep the nesting; stop after the value so
    // that the rest can be checked byte by byte (a NUL included). The bytes come from our
    // own UTF-8 encoder, so they need no validating.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag | rapidjson::kParseIterativeFlag |
                                rapidjson::kParseStopWhenDoneFlag;
    rapidjson::MemoryStream stream(bytes.data(), bytes.size());
    rapidjson::Reader reader;
    Adapter adapter{handler};
    if (reader.Parse<kFlags>(stream, adapter).IsError()) return false;
    for (std::size_t i = stream.Tell(); i < bytes.size(); ++i)
        if (!IsJsonSpace(bytes[i])) return false;
    return true;
}

}  // namespace zentro::platform::json
