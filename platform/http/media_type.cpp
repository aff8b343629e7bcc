// Read as browsers read it (the "parse a MIME type" steps of MIME Sniffing), with the text
// kept as received: names keep their case, quoted values their quotes and escapes.
#include "platform/http/media_type.h"

#include <algorithm>

#include "platform/http/ascii.h"

namespace zentro::platform::http {

namespace {

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (!IsTokenChar(c)) return false;
    return true;
}

// What a quoted string may hold: tab, visible ASCII, blank and any byte from 0x80.
bool IsQuotedText(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u != '\t' && (u < 0x20 || u == 0x7F)) return false;
    }
    return true;
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view TrimEnd(std::string_view s) {
    while (!s.empty() && IsWhitespace(s.back())) s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsWhitespace(s.front())) s.remove_prefix(1);
    return TrimEnd(s);
}

// The quoted string at the start of `text`, quotes and escapes as received; an unclosed one
// runs to the end.
std::string_view QuotedPrefix(std::string_view text) {
    std::size_t i = 1;
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '"') break;
        if (c == '\\' && i < text.size()) ++i;
    }
    return text.substr(0, i);
}

bool Named(const std::vector<MediaTypeParameter>& parameters, std::string_view name) {
    for (const auto& p : parameters)
        if (EqualsNoCase(p.name, name)) return true;
    return false;
}

}  // namespace

std::string MediaTypeHeader::ToString() const {
    std::string text = mediaType;
    for (const auto& p : parameters) {
        text += "; ";
        text += p.name;
        if (p.value) {
            text += '=';
            text += *p.value;
        }
    }
    return text;
}

std::optional<MediaTypeHeader> ParseMediaTypeHeader(std::string_view value) {
    std::string_view in = Trim(value);
    const std::size_t slash = in.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view type = in.substr(0, slash);
    in.remove_prefix(slash + 1);
    const std::string_view subtype = TrimEnd(in.substr(0, in.find(';')));
    if (!IsToken(type) || !IsToken(subtype)) return std::nullopt;
    MediaTypeHeader header{std::string(type) + '/' + std::string(subtype), {}};
    in.remove_prefix(std::min(in.size(), in.find(';')));
    // Each element starts at its ';'; one that cannot be read is dropped alone.
    while (!in.empty()) {
        in.remove_prefix(1);
        while (!in.empty() && IsWhitespace(in.front())) in.remove_prefix(1);
        const std::size_t nameEnd = std::min(in.find(';'), in.find('='));
        const std::string_view name = in.substr(0, nameEnd);
        in.remove_prefix(std::min(in.size(), nameEnd));
        std::optional<std::string_view> parameterValue;
        if (!in.empty() && in.front() == '=') {
            in.remove_prefix(1);
            if (!in.empty() && in.front() == '"') {
                parameterValue = QuotedPrefix(in);
                in.remove_prefix(parameterValue->size());
                in.remove_prefix(std::min(in.size(), in.find(';')));  // anything after the quote
            } else {
                parameterValue = TrimEnd(in.substr(0, in.find(';')));
                in.remove_prefix(std::min(in.size(), in.find(';')));
                if (parameterValue->empty()) continue;
            }
            if (!IsQuotedText(*parameterValue)) continue;
        }
        if (!IsToken(name) || Named(header.parameters, name)) continue;
        header.parameters.push_back(
            {std::string(name), parameterValue ? std::optional<std::string>(*parameterValue) : std::nullopt});
    }
    return header;
}

}  // namespace zentro::platform::http
