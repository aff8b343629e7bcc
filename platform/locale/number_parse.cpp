#include "platform/locale/number_parse.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zentro::platform::locale {

namespace {

bool IsWhite(char16_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }
bool IsSpace(char16_t c) { return c == 0x20 || c == 0xA0 || c == 0x202F; }

// The state bits a parse collects on its way through the text.
enum : unsigned { kSign = 1, kParens = 2, kDigits = 4, kNonZero = 8, kDecimal = 16, kCurrency = 32 };

class Reader {
public:
    Reader(std::u16string_view text, NumberStyles styles, const NumberFormatInfo& info)
        : text_(text), styles_(styles), info_(info) {
        if (Has(styles, NumberStyles::AllowCurrencySymbol)) {
            currency_ = info.currencySymbol;
            decimal_ = info.currencyDecimalSeparator;
            group_ = info.currencyGroupSeparator;
            altDecimal_ = info.numberDecimalSeparator;
            altGroup_ = info.numberGroupSeparator;
            parsingCurrency_ = true;
        } else {
            decimal_ = info.numberDecimalSeparator;
            group_ = info.numberGroupSeparator;
        }
        groupSpaces_ = group_.size() == 1 && IsSpace(group_[0]);
        altGroupSpaces_ = altGroup_.size() == 1 && IsSpace(altGroup_[0]);
    }

    bool Read(double& value) {
        ReadLeading();
        ReadDigits();
        if (!(state_ & kDigits)) return false;
        ReadExponent();
        ReadTrailing();
        if (state_ & kParens) return false;
        if (pos_ != text_.size()) return false;
        return Compose(value);
    }

private:
    char16_t Peek() const { return pos_ < text_.size() ? text_[pos_] : u'\0'; }
    bool AtEnd() const { return pos_ >= text_.size(); }

    // Length of `symbol` at the current position, or 0. With `spaces`, the three space
    // characters stand for one another.
    std::size_t Match(std::u16string_view symbol, bool spaces = false) const {
        if (symbol.empty() || text_.size() - pos_ < symbol.size()) return 0;
        for (std::size_t i = 0; i < symbol.size(); ++i) {
            const char16_t t = text_[pos_ + i];
            if (t != symbol[i] && !(spaces && IsSpace(t) && IsSpace(symbol[i]))) return 0;
        }
        return symbol.size();
    }
    std::size_t MatchNegative() const {
        if (const std::size_t n = Match(info_.negativeSign)) return n;
        return info_.negativeSign != u"-" ? Match(u"-") : 0;
    }
    std::size_t MatchPositive() const {
        if (const std::size_t n = Match(info_.positiveSign)) return n;
        return info_.positiveSign != u"+" ? Match(u"+") : 0;
    }
    int Digit(char16_t c) const {
        if (c >= u'0' && c <= u'9') return c - u'0';
        for (int d = 0; d < 10; ++d)
            if (info_.digits[d] == c && c > 0x7F) return d;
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
            if (IsWhite(c) && Has(styles_, NumberStyles::AllowLeadingWhite) &&
                (!(state_ & kSign) || (state_ & kCurrency))) {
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
        const bool mayAlt = parsingCurrency_ && !(state_ & kCurrency);
        while (!AtEnd()) {
            const int d = Digit(Peek());
            std::size_t n = 0;
            if (d >= 0) {
                state_ |= kDigits;
                if (d != 0 || (state_ & kNonZero)) {
                    digits_ += static_cast<char>('0' + d);
                    if (!(state_ & kDecimal)) ++scale_;
                    state_ |= kNonZero;
                } else if (state_ & kDecimal) {
                    --scale_;
                }
                ++pos_;
            } else if (Has(styles_, NumberStyles::AllowDecimalPoint) && !(state_ & kDecimal) &&
                       ((n = Match(decimal_)) || (mayAlt && (n = Match(altDecimal_))))) {
                state_ |= kDecimal;
                pos_ += n;
            } else if (Has(styles_, NumberStyles::AllowThousands) && (state_ & kDigits) &&
                       !(state_ & kDecimal) &&
                       ((n = Match(group_, groupSpaces_)) ||
                        (mayAlt && (n = Match(altGroup_, altGroupSpaces_))))) {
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
        if (AtEnd() || Digit(Peek()) < 0) {
            pos_ = start;
            return;
        }
        long exponent = 0;
        for (int d; !AtEnd() && (d = Digit(Peek())) >= 0; ++pos_)
            if (exponent < 100000) exponent = exponent * 10 + d;
        scale_ += negativeExponent ? -exponent : exponent;
    }

    void ReadTrailing() {
        while (!AtEnd()) {
            const char16_t c = Peek();
            if (IsWhite(c) && Has(styles_, NumberStyles::AllowTrailingWhite)) {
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
            const std::string text = "0." + digits_ + "e" + std::to_string(scale_);
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
            if (error == std::errc::result_out_of_range) {
                if (scale_ > 0) return false;  // beyond the largest double
                magnitude = 0;
            } else if (error != std::errc() || end != text.data() + text.size()) {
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
    bool parsingCurrency_ = false, groupSpaces_ = false, altGroupSpaces_ = false;
    std::size_t pos_ = 0;
    unsigned state_ = 0;
    bool negative_ = false;
    std::string digits_;
    long scale_ = 0;
};

}  // namespace

bool TryParseNumber(std::u16string_view text, NumberStyles styles, const NumberFormatInfo& info,
                    double& value) {
    return Reader(text, styles, info).Read(value);
}

}  // namespace zentro::platform::locale
