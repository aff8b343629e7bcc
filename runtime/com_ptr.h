// Owning reference to a runtime object: AddRef on copy, Release on drop.
#pragma once

#include <utility>

#include "zentro/abi.h"

namespace zentro::runtime {

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `p`.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
    ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }

    // Adopts a reference the caller already owns.
    static ComPtr Attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    T* Detach() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

    template <class U>
    ComPtr<U> As() const {
        void* out = nullptr;
        if (!p_ || Failed(p_->QueryInterface(U::iid, &out))) return {};
        return ComPtr<U>::Attach(static_cast<U*>(out));
    }

private:
    T* p_ = nullptr;
};

}  // namespace zentro::runtime
