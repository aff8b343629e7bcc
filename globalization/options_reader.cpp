// Reads a request text into GlobalizationOptions: members found by exact name in any
// order, undeclared members skipped, a member given twice rejected.
#include <array>
#include <utility>

#include "globalization/invariant_number.h"
#include "globalization/json.h"
#include "platform/json/reader.h"
#include "platform/text/encoding.h"

namespace zentro::globalization {

namespace {

namespace pj = platform::json;

// Decides which JSON values a member accepts and where they go. Text takes any scalar, Date and
// Number take a number quoted or bare, and Nested takes an object, null or an empty string.
enum class Kind { Text, Date, Number, Nested };
struct Member {
    std::string_view name;
    Kind kind;
};
// In the order of their names: the table the member search walks.
constexpr std::array<Member, 6> kRequestMembers{{{"currencyCode", Kind::Text},
                                                 {"date", Kind::Date},
                                                 {"dateString", Kind::Text},
                                                 {"number", Kind::Number},
                                                 {"numberString", Kind::Text},
                                                 {"options", Kind::Nested}}};
constexpr std::array<Member, 4> kOptionsMembers{
    {{"formatLength", Kind::Text}, {"item", Kind::Text}, {"selector", Kind::Text}, {"type", Kind::Text}}};

// The members of one object still expected, and where the last match was.
template <std::size_t N>
class MemberTable {
public:
    explicit MemberTable(const std::array<Member, N>& members) : members_(members) {}
    // The entry named `name`, searched from the one after the last match, wrapping once;
    // N when undeclared.
    std::size_t Find(std::string_view name) const {
        // After "date" at index 1 the search starts at 2, so "dateString" matches at once and
        // "numberString" on the third try. Requests written in table order need one comparison per
        // member.
        for (std::size_t k = 0; k < N; ++k) {
            const std::size_t i = (next_ + k) % N;
            if (members_[i].name == name) return i;
        }
        return N;
    }
    bool Take(std::size_t i) {
        // A second take of the same entry is refused, which is how a repeated member makes the
        // whole request unreadable.
        if (taken_[i]) return false;
        taken_[i] = true;
        // May become N after the last entry; the modulo in Find brings it back to 0.
        next_ = i + 1;
        return true;
    }
    Kind KindOf(std::size_t i) const { return members_[i].kind; }

private:
    // Only a reference, so the table passed in must outlive this object; both tables here are
    // constants.
    const std::array<Member, N>& members_;
    std::array<bool, N> taken_{};
    std::size_t next_ = 0;
};

// Receives the reader's events and fills `result` as they come. Key looks the name up and
// remembers its index and kind, and the next value event uses them. Each callback first asks
// whether it is inside a skipped value; returning false refuses the text. One handler serves one
// read, since nothing resets its state.
class OptionsHandler final : public pj::Handler {
public:
    bool isNull = false;
    GlobalizationOptions result;

    bool Null() override {
        if (Skipped()) return true;
        // A bare null is a valid request text, reported through isNull and not as an empty result.
        if (level_ == Level::Root) return Done(isNull = true);
        switch (Pending()) {
            case Kind::Text:
                return Store(std::nullopt);
            case Kind::Nested:
                result.options.reset();
                return true;
            // A date or number given as null is refused; leaving the member out is accepted.
            default:
                return false;
        }
    }
    bool Bool(bool value) override {
        if (Skipped()) return true;
        // A flag given for a text member is kept as the word "true" or "false".
        if (level_ == Level::Root || Pending() != Kind::Text) return false;
        return Store(value ? u"true" : u"false");
    }
    bool Number(std::string_view text) override {
        if (Skipped()) return true;
        return level_ != Level::Root && Scalar(text, false);
    }
    bool String(std::string_view text) override {
        if (Skipped()) return true;
        return level_ != Level::Root && Scalar(text, true);
    }
    bool StartObject() override {
        if (SkipOpen()) return true;
        if (level_ == Level::Root) {
            level_ = Level::Request;
            return true;
        }
        // Objects nest just one level deep, and only under "options"; an object for any other
        // declared member is refused.
        if (level_ != Level::Request || Pending() != Kind::Nested) return false;
        level_ = Level::Options;
        // An empty object thus gives options that are present but hold nothing, unlike null.
        result.options.emplace();
        return true;
    }
    bool Key(std::string_view name) override {
        // Names inside a skipped value must not touch the tables, even when they match a declared
        // member.
        if (skipDepth_ > 0) return true;
        std::size_t found = 0;
        if (level_ == Level::Request) {
            found = request_.Find(name);
            // Undeclared names are never marked as taken, so repeating one does no harm.
            if (found == kRequestMembers.size()) return Skip();
            if (!request_.Take(found)) return false;
            pending_ = static_cast<int>(found);
            pendingKind_ = request_.KindOf(found);
        } else {
            found = options_.Find(name);
            if (found == kOptionsMembers.size()) return Skip();
            if (!options_.Take(found)) return false;
            pending_ = static_cast<int>(found);
            pendingKind_ = options_.KindOf(found);
        }
        return true;
    }
    bool EndObject() override {
        if (SkipClose()) return true;
        level_ = level_ == Level::Options ? Level::Request : Level::Finished;
        return true;
    }
    // No declared member takes an array, so one is accepted only as part of a skipped value; an
    // array as the whole text is refused as well.
    bool StartArray() override { return SkipOpen(); }
    bool EndArray() override { return SkipClose(); }

private:
    enum class Level { Root, Request, Options, Finished };

    bool Done(bool) {
        level_ = Level::Finished;
        return true;
    }
    Kind Pending() const { return pendingKind_; }

    // An undeclared member's value, whatever its shape, is passed over.
    bool Skip() {
        // Key cannot tell what shape the value will have, so it only sets this flag; the next
        // value event uses it up.
        skipNext_ = true;
        return true;
    }
    bool Skipped() {
        if (skipDepth_ > 0) return true;
        return std::exchange(skipNext_, false);
    }
    bool SkipOpen() {
        // For {"x":{"a":[1]},"date":5} the object under x raises the depth to 1 and the array to
        // 2. The closing events bring it back to 0, and "date" is read as usual.
        if (skipDepth_ > 0 || std::exchange(skipNext_, false)) {
            ++skipDepth_;
            return true;
        }
        return false;
    }
    bool SkipClose() {
        if (skipDepth_ == 0) return false;
        --skipDepth_;
        return true;
    }

    bool Scalar(std::string_view text, bool quoted) {
        switch (Pending()) {
            case Kind::Text:
                // A bare number for a text member is kept as its digits, so 12 and "12" store the
                // same text.
                return Store(platform::DecodeUtf8(text));
            case Kind::Date: {
                // A whole value such as 1.5e3 is accepted as 1500, while 1.5 or a text out of
                // range refuses the request.
                const auto value = ReadWholeNumber(text);
                if (!value) return false;
                result.date = *value;
                return true;
            }
            case Kind::Number: {
                const auto value = ReadDouble(text);
                if (!value) return false;
                result.number = *value;
                return true;
            }
            case Kind::Nested:
                // An empty string stands for no options object; anything else is no object.
                return quoted && text.empty();
        }
        return false;
    }

    bool Store(std::optional<std::u16string> text) {
        if (level_ == Level::Options) {
            Options& o = *result.options;
            // Indexed by pending_, so the order must match kOptionsMembers.
            std::optional<std::u16string>* fields[] = {&o.formatLength, &o.item, &o.selector, &o.type};
            *fields[pending_] = std::move(text);
        } else {
            // Follows kRequestMembers in the same way. The null entries stand for "date" and
            // "number", which Scalar stores itself, and "options" needs no entry because only Text
            // members get here.
            std::optional<std::u16string>* fields[] = {&result.currencyCode, nullptr, &result.dateString,
                                                       nullptr, &result.numberString};
            *fields[pending_] = std::move(text);
        }
        return true;
    }

    Level level_ = Level::Root;
    MemberTable<6> request_{kRequestMembers};
    MemberTable<4> options_{kOptionsMembers};
    int pending_ = -1;
    Kind pendingKind_ = Kind::Text;
    bool skipNext_ = false;
    int skipDepth_ = 0;
};

}  // namespace

template <>
std::optional<GlobalizationOptions> FromJson<GlobalizationOptions>(std::u16string_view text) {
    OptionsHandler handler;
    // The UTF-8 text lives just for this call, so the handler keeps indexes and decoded copies and
    // no views into it.
    if (!pj::Read(platform::EncodeUtf8(text), handler))
        throw JsonReadError("the text is not a GlobalizationOptions object");
    if (handler.isNull) return std::nullopt;
    return std::move(handler.result);
}

}  // namespace zentro::globalization
