#include "platform/locale/number_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace zentro::platform::locale {

namespace {

bool IsSpace(char16_t c) { return c == 0x20 || c == 0xA0 || c == 0x202F; }
bool IsWhite(char16_t c) { return IsSpace(c) || (c >= 0x09 && c <= 0x0D); }
// Cultures of right-to-left scripts wrap signs, symbols and whole amounts in these.
bool IsBidiMark(char16_t c) { return c == 0x200E || c == 0x200F || c == 0x061C; }

// The state bits a parse collects on its way through the text.
enum : unsigned { kSign = 1, kParens = 2, kDigits = 4, kNonZero = 8, kDecimal = 16, kCurrency = 32 };

class Reader {
public:
    Reader(std::u16string_view text, NumberStyles styles, Separators separators, const NumberFormatInfo& info)
        : text_(text), styles_(styles), info_(info) {
        if (Has(styles, NumberStyles::AllowCurrencySymbol)) currency_ = info.currencySymbol;
        switch (separators) {
            case Separators::Number:
                decimal_ = info.numberDecimalSeparator;
                group_ = info.numberGroupSeparator;
                break;
            case Separators::Percent:
                decimal_ = info.percentDecimalSeparator;
                group_ = info.percentGroupSeparator;
                // A percent text comes without its symbol, which may have stood between
                // the sign and the space before the digits.
                whiteAfterSign_ = true;
                break;
            case Separators::Currency:
                decimal_ = info.currencyDecimalSeparator;
                group_ = info.currencyGroupSeparator;
                // The number separators too, where neither stands for the other kind of
                // currency separator.
                if (info.numberDecimalSeparator != decimal_ && info.numberDecimalSeparator != group_)
                    altDecimal_ = info.numberDecimalSeparator;
                if (info.numberGroupSeparator != group_ && info.numberGroupSeparator != decimal_)
                    altGroup_ = info.numberGroupSeparator;
                break;
        }
    }

    bool Read(double& value) {
        ReadLeading();
        ReadDigits();
        if (!(state_ & kDigits)) return false;
        ReadExponent();
        ReadTrailing();
        if (state_ & kParens) return false;
        SkipMarks();
        if (pos_ != text_.size()) return false;
        return Compose(value);
    }

private:
    char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : u'\0'; }
    bool AtEnd() const { return pos_ >= text_.size(); }
    void SkipMarks() {
        while (pos_ < text_.size() && IsBidiMark(text_[pos_])) ++pos_;
    }

    // Length in the text of `symbol` at the current position, or 0. Bidi marks on either side
    // are passed over, and the three space characters stand for one another.
    std::size_t Match(std::u16string_view symbol) const {
        if (symbol.empty()) return 0;
        // Most tries fail on the first unit, and most symbols hold neither marks nor spaces.
        const char16_t first = symbol[0], here = Peek();
        if (here != first && !IsBidiMark(first) && !IsBidiMark(here) && !(IsSpace(first) && IsSpace(here)))
            return 0;
        if (text_.substr(pos_, symbol.size()) == symbol) return symbol.size();
        std::size_t t = pos_, s = 0;
        bool any = false;
        while (true) {
            while (s < symbol.size() && IsBidiMark(symbol[s])) ++s;
            if (s == symbol.size()) return any ? t - pos_ : 0;
            while (t < text_.size() && IsBidiMark(text_[t])) ++t;
            if (t == text_.size()) return 0;
            if (text_[t] != symbol[s] && !(IsSpace(text_[t]) && IsSpace(symbol[s]))) return 0;
            ++t, ++s;
            any = true;
        }
    }
    std::size_t MatchNegative() const {
        if (const std::size_t n = Match(info_.negativeSign)) return n;
        return info_.negativeSign != u"-" ? Match(u"-") : 0;
    }
    std::size_t MatchPositive() const {
        if (const std::size_t n = Match(info_.positiveSign)) return n;
        return info_.positiveSign != u"+" ? Match(u"+") : 0;
    }
    // The value of the digit at the current position and its length in units, or -1.
    int Digit(std::size_t& length) const {
        const char16_t c = Peek();
        length = 1;
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c <= 0x7F || AtEnd()) return -1;
        char32_t point = c;
        if (c >= 0xD800 && c < 0xDC00 && pos_ + 1 < text_.size() && text_[pos_ + 1] >= 0xDC00 &&
            text_[pos_ + 1] < 0xE000) {
            point = 0x10000 + ((c - 0xD800) << 10) + (text_[pos_ + 1] - 0xDC00);
            length = 2;
        }
        for (int d = 0; d < 10; ++d)
            if (info_.digits[d] == point) return d;
        return -1;
    }
    bool Sign(bool leading) {
        if (!Has(styles_, leading ? NumberStyles::AllowLeadingSign : NumberStyles::AllowTrailingSign) ||
            (state_ & kSign))
            return false;
        if (const std::size_t n = MatchPositive()) {
            pos_ += n;
        } else if (const std::size_t m = MatchNegative()) {
            negative_ = true;
            pos_ += m;
        } else {
            return false;
        }
        state_ |= kSign;
        return true;
    }
    bool Currency() {
        if (currency_.empty()) return false;
        const std::size_t n = Match(currency_);
        if (!n) return false;
        pos_ += n;
        currency_ = {};
        state_ |= kCurrency;
        return true;
    }

    void ReadLeading() {
        while (!AtEnd()) {
            const char16_t c = Peek();
            // White space after a sign only once a currency symbol was seen.
            if (IsBidiMark(c) || (IsWhite(c) && Has(styles_, NumberStyles::AllowLeadingWhite) &&
                                  (!(state_ & kSign) || (state_ & kCurrency) || whiteAfterSign_))) {
                ++pos_;
            } else if (Sign(true)) {
            } else if (c == u'(' && Has(styles_, NumberStyles::AllowParentheses) && !(state_ & kSign)) {
                state_ |= kSign | kParens;
                negative_ = true;
                ++pos_;
            } else if (!Currency()) {
                return;
            }
        }
    }

    void ReadDigits() {
        while (!AtEnd()) {
            std::size_t n = 0;
            const int d = Digit(n);
            if (d >= 0) {
                state_ |= kDigits;
                if (d != 0 || (state_ & kNonZero)) {
                    digits_ += static_cast<char>('0' + d);
                    if (!(state_ & kDecimal)) ++scale_;
                    state_ |= kNonZero;
                } else if (state_ & kDecimal) {
                    --scale_;
                }
                pos_ += n;
            } else if (IsBidiMark(Peek())) {
                ++pos_;
            } else if (Has(styles_, NumberStyles::AllowDecimalPoint) && !(state_ & kDecimal) &&
                       ((n = Match(decimal_)) || (n = Match(altDecimal_)))) {
                state_ |= kDecimal;
                pos_ += n;
            } else if (Has(styles_, NumberStyles::AllowThousands) && (state_ & kDigits) &&
                       !(state_ & kDecimal) && ((n = Match(group_)) || (n = Match(altGroup_)))) {
                pos_ += n;
            } else {
                return;
            }
        }
    }

    void ReadExponent() {
        const char16_t c = Peek();
        if ((c != u'e' && c != u'E') || !Has(styles_, NumberStyles::AllowExponent)) return;
        const std::size_t start = pos_++;
        bool negativeExponent = false;
        if (const std::size_t n = MatchPositive()) {
            pos_ += n;
        } else if (const std::size_t m = MatchNegative()) {
            pos_ += m;
            negativeExponent = true;
        }
        std::size_t n = 0;
        if (AtEnd() || Digit(n) < 0) {
            pos_ = start;
            return;
        }
        long exponent = 0;
        for (int d; !AtEnd() && (d = Digit(n)) >= 0; pos_ += n)
            if (exponent < 100000) exponent = exponent * 10 + d;
        scale_ += negativeExponent ? -exponent : exponent;
    }

    void ReadTrailing() {
        while (!AtEnd()) {
            const char16_t c = Peek();
            if (IsBidiMark(c) || (IsWhite(c) && Has(styles_, NumberStyles::AllowTrailingWhite))) {
                ++pos_;
            } else if (Sign(false)) {
            } else if (c == u')' && (state_ & kParens)) {
                state_ &= ~kParens;
                ++pos_;
            } else if (!Currency()) {
                return;
            }
        }
    }

    bool Compose(double& value) const {
        double magnitude = 0;
        if (!digits_.empty()) {
            // "0.DIGITSeSCALE", on the stack for any text a culture writes.
            char stack[96];
            std::string heap;
            const std::size_t size = digits_.size() + 32;
            char* const text = size <= sizeof stack ? stack : (heap.resize(size), heap.data());
            char* end = text;
            *end++ = '0';
            *end++ = '.';
            end = std::copy(digits_.begin(), digits_.end(), end);
            *end++ = 'e';
            end = std::to_chars(end, text + size, scale_).ptr;
            const auto [last, error] = std::from_chars(text, end, magnitude);
            if (error == std::errc::result_out_of_range) {
                if (scale_ > 0) return false;  // beyond the largest double
                magnitude = 0;
            } else if (error != std::errc() || last != end) {
                return false;
            }
        }
        value = negative_ ? -magnitude : magnitude;
        return std::isfinite(value);
    }

    std::u16string_view text_;
    NumberStyles styles_;
    const NumberFormatInfo& info_;
    std::u16string_view currency_, decimal_, group_, altDecimal_, altGroup_;
    bool whiteAfterSign_ = false;
    std::size_t pos_ = 0;
    unsigned state_ = 0;
    bool negative_ = false;
    std::string digits_;
    long scale_ = 0;
};

}  // namespace

bool TryParseNumber(std::u16string_view text, NumberStyles styles, Separators separators,
                    const NumberFormatInfo& info, double& value) {
    return Reader(text, styles, separators, info).Read(value);
}

}  // namespace zentro::platform::locale
