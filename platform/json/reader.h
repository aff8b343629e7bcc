// A JSON tokenizer: reads one JSON value from UTF-8 bytes and reports its tokens in
// document order. Numbers come as the text they were written with.
#pragma once

#include <string>
#include <string_view>

namespace zentro::platform::json {

class Handler {
public:
    virtual ~Handler() = default;
    // Each returns false to end the read as failed. Texts are the bytes with escapes resolved;
    // they are UTF-8 when the input is.
    virtual bool Null() = 0;
    virtual bool Bool(bool value) = 0;
    virtual bool Number(std::string_view text) = 0;
    virtual bool String(std::string_view text) = 0;
    virtual bool StartObject() = 0;
    virtual bool Key(std::string_view name) = 0;
    virtual bool EndObject() = 0;
    virtual bool StartArray() = 0;
    virtual bool EndArray() = 0;
};

// True when `text` holds exactly one well-formed JSON value, with only space, tab, line
// feed and carriage return around it, and the handler accepted every token. The text is
// taken, since the read works in it.
bool Read(std::string text, Handler& handler);

}  // namespace zentro::platform::json
