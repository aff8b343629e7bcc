/*
 * Builds the JSON texts of replies by appending to a single UTF-16 string. ObjectWriter puts
 * together the fixed contracts member by member, while ToJsonProperty writes the one-member
 * objects directly. Two escaping styles exist side by side: contract members and array elements go
 * through AppendString, a single string property through AppendPlainString. Names and keys are
 * written without escaping, so callers must pass ones that need none.
 */
#include <charconv>
#include <cmath>

#include "globalization/json.h"

namespace zentro::globalization {

namespace {

void AppendHex(std::u16string& out, char16_t c) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    out += u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
}

// The control characters every JSON string must escape.
bool AppendControl(std::u16string& out, char16_t c) {
    // Returns true when it has written the character in escaped form, and false, with nothing
    // written, when the caller has to deal with it.
    switch (c) {
        case u'"':
            out += u"\\\"";
            return true;
        case u'\\':
            out += u"\\\\";
            return true;
        case 0x08:
            out += u"\\b";
            return true;
        case 0x09:
            out += u"\\t";
            return true;
        case 0x0A:
            out += u"\\n";
            return true;
        case 0x0C:
            out += u"\\f";
            return true;
        case 0x0D:
            out += u"\\r";
            return true;
        default:
            // Control characters without a short escape take the four-digit form.
            if (c >= 0x20) return false;
            AppendHex(out, c);
            return true;
    }
}

// The writer's escaping: also the solidus, line separators, surrogates and non-characters.
void AppendString(std::u16string& out, std::u16string_view text) {
    out += u'"';
    // Works on UTF-16 units, so the two halves of a surrogate pair are escaped one after the
    // other, and a lone half still gives readable JSON.
    for (const char16_t c : text) {
        if (AppendControl(out, c)) continue;
        if (c == u'/')
            out += u"\\/";
        else if (c == 0x85 || c == 0x2028 || c == 0x2029 || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
            AppendHex(out, c);
        else
            out += c;
    }
    out += u'"';
}

// Only what a JSON string cannot hold as it is. Runs that need no escape are copied whole.
void AppendPlainString(std::u16string& out, std::u16string_view text) {
    out.reserve(out.size() + text.size() + 2);
    out += u'"';
    std::size_t from = 0;
    // For a"b the quote at index 1 first copies the run "a", then writes the escape and sets from
    // to 2; the append after the loop copies "b". With an escape at the very end, that last append
    // adds nothing.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Must let through exactly the characters AppendControl escapes. Its result is ignored
        // below, so one it declined would be lost from the output.
        if (c >= 0x20 && c != u'"' && c != u'\\') continue;
        out.append(text, from, i - from);
        AppendControl(out, c);
        from = i + 1;
    }
    out.append(text, from);
    out += u'"';
}

void AppendInteger(std::u16string& out, std::int64_t value) {
    // Room for the longest 64-bit value, 20 characters with its sign; no terminator is written.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

void AppendDouble(std::u16string& out, double value) {
    // JSON has no form for infinity or NaN.
    if (!std::isfinite(value)) {
        out += u"null";
        return;
    }
    char buffer[32];
    // Without a precision, std::to_chars gives the shortest text that reads back as the same
    // double, with a point whatever the locale.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// Members in the contract's (alphabetical) order, each written once.
class ObjectWriter {
public:
    // Room for any reply contract with short texts, so the members go in without regrowing.
    ObjectWriter() {
        out_.reserve(128);
        out_ += u'{';
    }
    ObjectWriter& Name(std::u16string_view name) {
        // Only the opening brace is there before the first member, so a longer text means a comma
        // is due.
        if (out_.size() > 1) out_ += u',';
        out_ += u'"';
        out_ += name;
        out_ += u"\":";
        return *this;
    }
    ObjectWriter& Text(std::u16string_view name, std::u16string_view value) {
        AppendString(Name(name).out_, value);
        return *this;
    }
    ObjectWriter& Integer(std::u16string_view name, std::int64_t value) {
        AppendInteger(Name(name).out_, value);
        return *this;
    }
    ObjectWriter& Double(std::u16string_view name, double value) {
        AppendDouble(Name(name).out_, value);
        return *this;
    }
    // Moves the text out, so a writer can be finished only once.
    std::u16string Finish() {
        out_ += u'}';
        return std::move(out_);
    }

private:
    std::u16string out_;
};

}  // namespace

std::u16string ToJson(std::nullopt_t) { return u"null"; }

std::u16string ToJson(const DateFormat& v) {
    return ObjectWriter()
        .Integer(u"day", v.day)
        .Integer(u"hour", v.hour)
        .Integer(u"millisecond", v.millisecond)
        .Integer(u"minute", v.minute)
        .Integer(u"month", v.month)
        .Integer(u"second", v.second)
        .Integer(u"year", v.year)
        .Finish();
}

std::u16string ToJson(const DatePattern& v) {
    return ObjectWriter()
        .Double(u"dst_offset", v.dst_offset)
        .Text(u"pattern", v.pattern)
        .Text(u"timezone", v.timezone)
        .Double(u"utc_offset", v.utc_offset)
        .Finish();
}

std::u16string ToJson(const NumberPattern& v) {
    return ObjectWriter()
        .Text(u"decimal", v.decimal)
        .Integer(u"fraction", v.fraction)
        .Text(u"grouping", v.grouping)
        .Text(u"negative", v.negative)
        .Text(u"pattern", v.pattern)
        .Text(u"positive", v.positive)
        .Integer(u"rounding", v.rounding)
        .Text(u"symbol", v.symbol)
        .Finish();
}

std::u16string ToJson(const GlobalizationError& v) {
    return ObjectWriter()
        .Integer(u"code", static_cast<std::int32_t>(v.code))
        .Text(u"message", v.message)
        .Finish();
}

std::u16string ToJson(const std::vector<std::u16string>& value) {
    std::u16string out = u"[";
    for (const std::u16string& element : value) {
        // The bracket alone has length 1, so the first element gets no comma; an empty list gives
        // [].
        if (out.size() > 1) out += u',';
        AppendString(out, element);
    }
    out += u']';
    return out;
}

std::u16string ToJsonProperty(const PropertyValue& value, std::u16string_view key,
                              std::optional<std::u16string_view> text) {
    // The member is written straight after its key, into the one reply string.
    std::u16string out = u"{\"";
    out += key;
    out += u"\":";
    // The order of these tests decides what `text` does: lists and flags ignore it, strings take
    // it in place of their value and escape it, and numbers take it as it is.
    if (const auto* names = std::get_if<std::vector<std::u16string>>(&value)) {
        out += ToJson(*names);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        out += *flag ? u"true" : u"false";
    } else if (const auto* string = std::get_if<std::u16string>(&value)) {
        // A slash stays bare here: 1/2 is written as "1/2", while the same text inside a list
        // comes out as "1\/2".
        AppendPlainString(out, text ? *text : std::u16string_view(*string));
    } else if (text) {
        // Neither quoted nor checked, so for a number the ready text must itself be a valid JSON
        // number.
        out += *text;
    } else if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        AppendInteger(out, *integer);
    } else {
        // The other four alternatives are ruled out by now, so the get cannot throw.
        AppendDouble(out, std::get<double>(value));
    }
    out += u'}';
    return out;
}

}  // namespace zentro::globalization
