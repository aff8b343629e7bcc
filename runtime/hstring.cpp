#include "runtime/hstring.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/errors.h"

struct HSTRING__ {
    std::atomic<std::uint32_t> refs;
    std::uint32_t length;
    bool borrowed;           // a reference: neither counted nor freed, copied when duplicated
    const char16_t* buffer;  // `text`, or the borrowed text
    char16_t text[1];        // length + 1 units, the last one NUL; unused when borrowed
};
static_assert(sizeof(HSTRING__) <= sizeof(zentro::runtime::HStringReference::Header));
static_assert(alignof(HSTRING__) <= alignof(zentro::runtime::HStringReference::Header));

extern "C" {

HRESULT WindowsCreateString(const char16_t* source, std::uint32_t length, HSTRING* string) {
    if (!string) return E_POINTER;
    *string = nullptr;
    if (length == 0) return S_OK;
    if (!source) return E_POINTER;
    // Never less than the struct: its initialisation writes the padding after `text` too.
    const std::size_t bytes =
        std::max(sizeof(HSTRING__), offsetof(HSTRING__, text) + (std::size_t{length} + 1) * sizeof(char16_t));
    void* memory = std::malloc(bytes);
    if (!memory) return E_OUTOFMEMORY;
    auto* s = new (memory) HSTRING__{{1}, length, false, nullptr, {}};
    s->buffer = s->text;
    std::memcpy(s->text, source, std::size_t{length} * sizeof(char16_t));
    s->text[length] = u'\0';
    *string = s;
    return S_OK;
}

HRESULT WindowsDeleteString(HSTRING string) {
    if (string && !string->borrowed && string->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        string->~HSTRING__();
        std::free(string);
    }
    return S_OK;
}

HRESULT WindowsDuplicateString(HSTRING string, HSTRING* newString) {
    if (!newString) return E_POINTER;
    if (string && string->borrowed) return WindowsCreateString(string->buffer, string->length, newString);
    if (string) string->refs.fetch_add(1, std::memory_order_relaxed);
    *newString = string;
    return S_OK;
}

const char16_t* WindowsGetStringRawBuffer(HSTRING string, std::uint32_t* length) {
    if (length) *length = string ? string->length : 0;
    return string ? string->buffer : u"";
}

}  // extern "C"

namespace zentro::runtime {

std::u16string_view View(HSTRING s) {
    std::uint32_t length = 0;
    const char16_t* text = WindowsGetStringRawBuffer(s, &length);
    return {text, length};
}

HString::HString(std::u16string_view text) {
    if (text.size() > UINT32_MAX) throw std::bad_alloc();
    const HRESULT hr = WindowsCreateString(text.data(), static_cast<std::uint32_t>(text.size()), &s_);
    if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
    Check(hr);
}

HStringReference::HStringReference(const std::u16string& text) {
    if (text.size() > UINT32_MAX) throw std::bad_alloc();
    if (text.empty()) return;  // the null HSTRING is the empty string
    s_ = new (&header_) HSTRING__{{0}, static_cast<std::uint32_t>(text.size()), true, text.c_str(), {}};
}

}  // namespace zentro::runtime
