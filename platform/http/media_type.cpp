#include "platform/http/media_type.h"

namespace zentro::platform::http {

namespace {

bool IsTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    char Peek() const { return text_[pos_]; }
    void SkipSpace() {
        while (!AtEnd() && IsSpace(Peek())) ++pos_;
    }
    bool Take(char c) {
        if (AtEnd() || Peek() != c) return false;
        ++pos_;
        return true;
    }
    std::string_view Token() {
        const std::size_t start = pos_;
        while (!AtEnd() && IsTokenChar(Peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // A quoted string, quotes and escapes kept as received; empty when malformed.
    std::string_view Quoted() {
        const std::size_t start = pos_;
        if (!Take('"')) return {};
        while (!AtEnd()) {
            const char c = text_[pos_++];
            if (c == '"') return text_.substr(start, pos_ - start);
            if (c == '\\' && !AtEnd()) ++pos_;
        }
        pos_ = start;
        return {};
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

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
    Cursor in(value);
    in.SkipSpace();
    const std::string_view type = in.Token();
    if (type.empty() || !in.Take('/')) return std::nullopt;
    const std::string_view subtype = in.Token();
    if (subtype.empty()) return std::nullopt;
    MediaTypeHeader header{std::string(type) + '/' + std::string(subtype), {}};
    in.SkipSpace();
    while (!in.AtEnd()) {
        if (!in.Take(';')) return std::nullopt;
        in.SkipSpace();
        if (in.AtEnd() || in.Peek() == ';') continue;  // an empty element
        const std::string_view name = in.Token();
        if (name.empty()) return std::nullopt;
        MediaTypeParameter parameter{std::string(name), std::nullopt};
        in.SkipSpace();
        if (in.Take('=')) {
            in.SkipSpace();
            const std::string_view v = !in.AtEnd() && in.Peek() == '"' ? in.Quoted() : in.Token();
            if (v.empty()) return std::nullopt;
            parameter.value = std::string(v);
            in.SkipSpace();
        }
        header.parameters.push_back(std::move(parameter));
    }
    return header;
}

}  // namespace zentro::platform::http
