// zentro-native binary interface: the small runtime ABI a host compiles against.
// Interfaces are C++ abstract classes without virtual destructors, so each method's
// vtable slot is its declaration order (Itanium C++ ABI), the same on every compiler.
//
// Threads. A host may call every operation from any thread, several at once, also on one
// instance. The library calls the host's callbacks only on the host's user-interface
// thread, through the dispatcher it names with ZentroSetDispatcher, one at a time; the
// one exception is a search's stop callback, which StopSearch calls on the calling thread
// before it returns. Inside a callback the host may call any operation of any instance
// (start, stop, log, set callbacks), release its references and clear or name the
// dispatcher. It should return promptly: every later callback waits for the user-interface
// thread, though no library thread waits with them. The library keeps a reference to each
// callback it was given for as long as the instance lives. Releasing the last reference to
// a finder stops its search as StopSearch would, without calling a stop callback; to a
// video proxy, its run as StopStream would. A new StartStream stops the run before it.
//
// Once loaded, the library is never unloaded: its pool, I/O and HTTP threads are detached
// and never joined, so a host must not dlclose it while the process lives.
#pragma once

#include <cstdint>

#if defined(ZENTRO_BUILDING_LIBRARY)
#define ZENTRO_API __attribute__((visibility("default")))
#else
#define ZENTRO_API
#endif

using HRESULT = std::int32_t;

// Failure results have the sign bit set.
inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
using IID = GUID;

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}

// Reference-counted, immutable UTF-16 string. The null HSTRING is the empty string.
struct HSTRING__;
using HSTRING = HSTRING__*;

extern "C" {
ZENTRO_API HRESULT WindowsCreateString(const char16_t* source, std::uint32_t length, HSTRING* string);
ZENTRO_API HRESULT WindowsDeleteString(HSTRING string);
ZENTRO_API HRESULT WindowsDuplicateString(HSTRING string, HSTRING* newString);
// Never null; the buffer is NUL-terminated and may hold embedded NULs before `length`.
ZENTRO_API const char16_t* WindowsGetStringRawBuffer(HSTRING string, std::uint32_t* length);
}

enum TrustLevel : std::int32_t { BaseTrust = 0, PartialTrust = 1, FullTrust = 2 };

// Interface identifiers are name-based (SHA-1) UUIDs of the full type name in the
// namespace 5b40cfeb-2128-4d19-a1c3-65f5944a841c.
struct IUnknown {
    static constexpr IID iid{0x1d894f80, 0x4c15, 0x55be, {0x87, 0xa5, 0x0c, 0x89, 0x1d, 0x44, 0xec, 0xdb}};
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;
};

struct IInspectable : IUnknown {
    static constexpr IID iid{0x9a671b64, 0xc664, 0x51c5, {0x9c, 0x39, 0xe0, 0x88, 0x11, 0x17, 0xef, 0xd4}};
    // *iids is allocated with malloc(); the caller frees it with free().
    virtual HRESULT GetIids(std::uint32_t* count, IID** iids) = 0;
    virtual HRESULT GetRuntimeClassName(HSTRING* className) = 0;
    virtual HRESULT GetTrustLevel(TrustLevel* trustLevel) = 0;
};

struct IActivationFactory : IInspectable {
    static constexpr IID iid{0x5b5ac88e, 0xbced, 0x5fc0, {0x84, 0x27, 0xec, 0xe6, 0xfa, 0xbf, 0xb5, 0xce}};
    virtual HRESULT ActivateInstance(IInspectable** instance) = 0;
};

namespace NativeZentroFinder {

struct JSLogCallback : IUnknown {
    static constexpr IID iid{0xba4f8bdd, 0x971a, 0x5f20, {0x88, 0x00, 0x09, 0x0c, 0x36, 0x38, 0xf6, 0x29}};
    virtual HRESULT Invoke(HSTRING message) = 0;
};

struct FoundZTCallback : IUnknown {
    static constexpr IID iid{0x862585e8, 0x3d87, 0x5524, {0xa4, 0xed, 0x7a, 0x5b, 0x8d, 0xd2, 0x9a, 0xbb}};
    virtual HRESULT Invoke(HSTRING name, HSTRING address) = 0;
};

struct StopSearchCallback : IUnknown {
    static constexpr IID iid{0x4d5bbd66, 0x4f24, 0x5b22, {0xad, 0xcb, 0x24, 0x3b, 0xf7, 0x87, 0xe3, 0x51}};
    virtual HRESULT Invoke(bool stopped) = 0;
};

struct IZTFinderClass : IInspectable {
    static constexpr IID iid{0x5d39202e, 0xdb1d, 0x57b6, {0xb8, 0x43, 0x02, 0x13, 0x68, 0x4d, 0x61, 0x7a}};
    virtual HRESULT Log(HSTRING message) = 0;
    virtual HRESULT SetLogCallback(JSLogCallback* callback) = 0;
    virtual HRESULT StartSearch(FoundZTCallback* callback) = 0;
    virtual HRESULT StopSearch(StopSearchCallback* callback) = 0;
};

}  // namespace NativeZentroFinder

namespace NativeVideoProxy {

struct JSLogCallback : IUnknown {
    static constexpr IID iid{0x16c70041, 0x1c17, 0x5dbc, {0xb8, 0xda, 0xc9, 0xf9, 0xb8, 0x8d, 0x77, 0xe8}};
    virtual HRESULT Invoke(HSTRING message) = 0;
};

struct ImageCallback : IUnknown {
    static constexpr IID iid{0xccc721ea, 0x3fd2, 0x589a, {0xac, 0x03, 0xad, 0x80, 0xc1, 0x2f, 0x86, 0x09}};
    virtual HRESULT Invoke(HSTRING base64) = 0;
};

struct IVideoProxyClass : IInspectable {
    static constexpr IID iid{0x108525d0, 0x3491, 0x5e27, {0xb2, 0x43, 0x52, 0x1e, 0x98, 0x7a, 0x6f, 0x6a}};
    virtual HRESULT Log(HSTRING message) = 0;
    virtual HRESULT SetLogCallback(JSLogCallback* callback) = 0;
    virtual HRESULT StartStream(HSTRING url, HSTRING user, HSTRING password, bool flag,
                                ImageCallback* callback) = 0;
    virtual HRESULT StopStream() = 0;
};

}  // namespace NativeVideoProxy

namespace GlobalizationProxy {

// The static operations, implemented by the class's activation factory.
struct IGlobalizationProxyStatic : IInspectable {
    static constexpr IID iid{0xe3f8f61f, 0x574e, 0x5bf7, {0x9e, 0xe8, 0x9c, 0x96, 0x06, 0xbe, 0x1b, 0x24}};
    virtual HRESULT FormatDate(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT GetDateNames(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT GetDatePattern(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT GetFirstDayOfWeek(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT GetLocaleName(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT GetNumberPattern(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT IsDaylightSaving(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT FormatNumber(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT SetCulture(HSTRING cultureName) = 0;
    virtual HRESULT ParseDate(HSTRING optionsJson, HSTRING* result) = 0;
    virtual HRESULT ParseNumber(HSTRING optionsJson, HSTRING* result) = 0;
};

// The instance interface; it has no operations.
struct IGlobalizationProxyClass : IInspectable {
    static constexpr IID iid{0x04f87643, 0x4352, 0x554b, {0xba, 0xc5, 0xa3, 0x06, 0x7c, 0x2c, 0x2e, 0xd3}};
};

}  // namespace GlobalizationProxy

extern "C" {
// The activation entry: the factory of an activatable class, by its full name.
ZENTRO_API HRESULT DllGetActivationFactory(HSTRING activatableClassId, IActivationFactory** factory);

// The host names its user-interface dispatcher: `post` must arrange for run(item) to be
// called exactly once, later, on the host's user-interface thread, and return S_OK; a
// failing result means the item was not taken. Passing a null `post` clears the
// dispatcher: the application then has no main view and every hand-off fails. Once this
// returns, the previous `post` is not called again; `post` must not call into the library.
using ZentroPostFn = HRESULT (*)(void* context, void (*run)(void* item), void* item);
ZENTRO_API void ZentroSetDispatcher(ZentroPostFn post, void* context);

using DllGetActivationFactoryFn = decltype(&DllGetActivationFactory);
using ZentroSetDispatcherFn = decltype(&ZentroSetDispatcher);
}
