// The sample host: loads libzentronative.so as the app does, runs the user-interface loop
// on its main thread and names it as the library's dispatcher.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "zentro/abi.h"

namespace host {

class Host {
public:
    Host();  // loads the library, names the dispatcher; exits the process on failure
    ~Host();

    // The class's factory, or null after printing "class not available: NAME".
    IActivationFactory* Factory(const char16_t* className);
    // ActivateInstance and QueryInterface to I; null after printing why.
    template <class I>
    I* Activate(const char16_t* className) {
        IActivationFactory* factory = Factory(className);
        if (!factory) return nullptr;
        IInspectable* instance = nullptr;
        void* out = nullptr;
        const HRESULT hr = factory->ActivateInstance(&instance);
        factory->Release();
        if (Failed(hr) || Failed(instance->QueryInterface(I::iid, &out))) {
            if (instance) instance->Release();
            return nullptr;
        }
        instance->Release();
        return static_cast<I*>(out);
    }

    // Runs posted items on this (the main) thread until Quit() or the deadline.
    void RunUiLoop(std::chrono::steady_clock::duration limit);
    void Quit();  // any thread
    bool Post(std::function<void()> item);

private:
    void* library_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool quit_ = false;
    bool closed_ = false;
};

// The library's exported functions, found when the Host loads it.
struct Abi {
    DllGetActivationFactoryFn getActivationFactory;
    ZentroSetDispatcherFn setDispatcher;
    decltype(&WindowsCreateString) createString;
    decltype(&WindowsDeleteString) deleteString;
    decltype(&WindowsGetStringRawBuffer) getStringRawBuffer;
};
const Abi& Library();

// Text helpers for the one-line-per-event output.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
std::string Field(std::u16string_view text);  // UTF-8, with tab and newline escaped
std::u16string_view View(HSTRING s);
HSTRING MakeString(std::u16string_view text);  // caller deletes
void PrintLine(std::initializer_list<std::string_view> fields);

// A delegate with one method Invoke(Args...), made from a std::function.
template <class D, class... Args>
class Delegate final : public D {
public:
    explicit Delegate(std::function<HRESULT(Args...)> f) : f_(std::move(f)) {}
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        *out = (iid == IUnknown::iid || iid == D::iid) ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Invoke(Args... args) override { return f_(args...); }

private:
    std::atomic<std::uint32_t> refs_{1};
    std::function<HRESULT(Args...)> f_;
};

// Options after the command word: --name value pairs and positional arguments.
struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> options;
    const std::string* Option(std::string_view name) const;
};
// False when an option lacks its value or is not in `known`.
bool ParseArguments(const std::vector<std::string>& words, std::initializer_list<std::string_view> known,
                    Arguments& out);
// Parses a positive whole number; false when it is not one.
bool ParseCount(const std::string& text, long& out);

// The commands. Each returns the process's exit status; 64 for bad arguments.
int SearchCommand(Host& host, const std::vector<std::string>& words);
int VideoCommand(Host& host, const std::vector<std::string>& words);
int LocaleCommand(Host& host, const std::vector<std::string>& words);

inline constexpr int kUsageError = 64;
inline constexpr int kClassNotAvailable = 2;
void PrintUsage();

}  // namespace host
