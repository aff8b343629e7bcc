// Conversions between HSTRING and std::u16string, and an owning HSTRING handle.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "zentro/abi.h"

namespace zentro::runtime {

std::u16string_view View(HSTRING s);
inline std::u16string ToU16(HSTRING s) { return std::u16string(View(s)); }

class HString {
public:
    HString() = default;
    explicit HString(std::u16string_view text);
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    HString(HString&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    HString& operator=(HString&& other) noexcept {
        std::swap(s_, other.s_);
        return *this;
    }
    ~HString() { WindowsDeleteString(s_); }

    HSTRING get() const { return s_; }
    HSTRING Detach() { return std::exchange(s_, nullptr); }
    std::u16string_view view() const { return View(s_); }

private:
    HSTRING s_ = nullptr;
};

// A string lent for the length of a call, without a copy: `text` must outlive the reference
// and stay unchanged. A callee that keeps the string duplicates it, which copies it then.
// Saves copying large texts (pictures) that the callee only reads.
class HStringReference {
public:
    explicit HStringReference(const std::u16string& text);
    HStringReference(const HStringReference&) = delete;
    HStringReference& operator=(const HStringReference&) = delete;

    HSTRING get() const { return s_; }

    struct alignas(8) Header {
        unsigned char bytes[32];
    };

private:
    Header header_;
    HSTRING s_ = nullptr;
};

}  // namespace zentro::runtime
