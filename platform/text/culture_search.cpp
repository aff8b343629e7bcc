#include "platform/text/culture_search.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stsearch.h>
#include <unicode/tblcoll.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace zentro::platform {

namespace {

// A collator per thread, made again when the default locale has changed. Blanks and
// punctuation always count (some cultures, Thai among them, would ignore them), so a
// marker matches the same text in every culture.
const icu::RuleBasedCollator& CurrentCultureCollator() {
    thread_local std::string name;
    thread_local std::unique_ptr<icu::Collator> collator;
    const icu::Locale& locale = icu::Locale::getDefault();
    if (!collator || name != locale.getName()) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !dynamic_cast<icu::RuleBasedCollator*>(made.get()))
            throw std::runtime_error(std::string("no collator for the current culture: ") +
                                     u_errorName(status));
        made->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string("no collator for the current culture: ") +
                                     u_errorName(status));
        collator = std::move(made);
        name = locale.getName();
    }
    return static_cast<const icu::RuleBasedCollator&>(*collator);
}

}  // namespace

std::size_t CultureIndexOf(std::u16string_view text, std::u16string_view pattern) {
    // The searcher refuses an empty pattern or text.
    if (pattern.empty()) return 0;
    if (text.empty()) return kNotFound;
    const icu::UnicodeString textView(false, text.data(), static_cast<int32_t>(text.size()));
    const icu::UnicodeString patternView(false, pattern.data(), static_cast<int32_t>(pattern.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The searcher keeps the collator it is given but does not change it.
    auto& collator = const_cast<icu::RuleBasedCollator&>(CurrentCultureCollator());
    icu::StringSearch search(patternView, textView, &collator, nullptr, status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("culture search failed: ") + u_errorName(status));
    const int32_t at = search.first(status);
    if (U_FAILURE(status))
        throw std::runtime_error(std::string("culture search failed: ") + u_errorName(status));
    return at == USEARCH_DONE ? kNotFound : static_cast<std::size_t>(at);
}

}  // namespace zentro::platform
