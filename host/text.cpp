#include <cstdio>
#include <string>

#include "host/host.h"
#include "platform/text/encoding.h"

namespace host {

std::string ToUtf8(std::u16string_view text) { return zentro::platform::EncodeUtf8(text); }

std::u16string FromUtf8(std::string_view text) { return zentro::platform::DecodeUtf8(text); }

std::string Field(std::u16string_view text) {
    std::string out;
    for (const char c : ToUtf8(text)) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::u16string_view View(HSTRING s) {
    std::uint32_t length = 0;
    const char16_t* text = Library().getStringRawBuffer(s, &length);
    return {text, length};
}

HSTRING MakeString(std::u16string_view text) {
    HSTRING s = nullptr;
    Library().createString(text.data(), static_cast<std::uint32_t>(text.size()), &s);
    return s;
}

void PrintLine(std::initializer_list<std::string_view> fields) {
    std::string line;
    for (const auto field : fields) {
        if (!line.empty()) line += '\t';
        line += field;
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

}  // namespace host
