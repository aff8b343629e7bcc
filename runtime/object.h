// Base of every runtime object the library hands out: reference counting, QueryInterface,
// and (for IInspectable interfaces) the three inspection methods.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/com_ptr.h"
#include "runtime/hstring.h"

namespace zentro::runtime {

template <class First, class... Rest>
class Object : public First, public Rest... {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = Find(iid);
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() override {
        const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    void* Find(const IID& iid) {
        if (iid == IUnknown::iid) return static_cast<First*>(this);
        if constexpr (std::is_base_of_v<IInspectable, First>)
            if (iid == IInspectable::iid) return static_cast<First*>(this);
        void* found = nullptr;
        ((found = found ? found : Match<First>(iid)), ..., (found = found ? found : Match<Rest>(iid)));
        return found;
    }
    template <class I>
    void* Match(const IID& iid) {
        if (iid == I::iid) return static_cast<I*>(this);
        if constexpr (std::is_base_of_v<IActivationFactory, I>)
            if (iid == IActivationFactory::iid)
                return static_cast<IActivationFactory*>(static_cast<I*>(this));
        return nullptr;
    }

    std::atomic<std::uint32_t> refs_{1};
};

// An object whose interfaces derive from IInspectable. `Name` is its runtime class name.
template <const char16_t* Name, class First, class... Rest>
class InspectableObject : public Object<First, Rest...> {
public:
    HRESULT GetIids(std::uint32_t* count, IID** iids) override {
        if (!count || !iids) return E_POINTER;
        constexpr std::uint32_t n = 1 + sizeof...(Rest);
        *count = 0;
        *iids = static_cast<IID*>(std::malloc(n * sizeof(IID)));
        if (!*iids) return E_OUTOFMEMORY;
        const IID all[n] = {First::iid, Rest::iid...};
        for (std::uint32_t i = 0; i < n; ++i) (*iids)[i] = all[i];
        *count = n;
        return S_OK;
    }
    HRESULT GetRuntimeClassName(HSTRING* className) override {
        if (!className) return E_POINTER;
        *className = nullptr;
        const std::u16string_view name(Name);
        return WindowsCreateString(name.data(), static_cast<std::uint32_t>(name.size()), className);
    }
    HRESULT GetTrustLevel(TrustLevel* trustLevel) override {
        if (!trustLevel) return E_POINTER;
        *trustLevel = BaseTrust;
        return S_OK;
    }
};

// Creates an object holding one reference, which the ComPtr owns.
template <class T, class... Args>
ComPtr<T> Make(Args&&... args) {
    return ComPtr<T>::Attach(new T(std::forward<Args>(args)...));
}

}  // namespace zentro::runtime
