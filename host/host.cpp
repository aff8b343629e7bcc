#include "host/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace host {

namespace {

std::string LibraryPath() {
    if (const char* path = std::getenv("ZENTRO_LIBRARY")) return path;
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return "libzentronative.so";
    exe[n] = '\0';
    return (std::filesystem::path(exe).parent_path() / "libzentronative.so").string();
}

HRESULT PostFromLibrary(void* context, void (*run)(void*), void* item) {
    return static_cast<Host*>(context)->Post([run, item] { run(item); }) ? S_OK : E_FAIL;
}

}  // namespace

Abi abi{};
const Abi& Library() { return abi; }

Host::Host() {
    const std::string path = LibraryPath();
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
        std::exit(1);
    }
    const auto find = [&](const char* name) {
        void* symbol = dlsym(library_, name);
        if (!symbol) {
            std::fprintf(stderr, "%s lacks %s\n", path.c_str(), name);
            std::exit(1);
        }
        return symbol;
    };
    abi.getActivationFactory = reinterpret_cast<DllGetActivationFactoryFn>(find("DllGetActivationFactory"));
    abi.setDispatcher = reinterpret_cast<ZentroSetDispatcherFn>(find("ZentroSetDispatcher"));
    abi.createString = reinterpret_cast<decltype(abi.createString)>(find("WindowsCreateString"));
    abi.deleteString = reinterpret_cast<decltype(abi.deleteString)>(find("WindowsDeleteString"));
    abi.getStringRawBuffer =
        reinterpret_cast<decltype(abi.getStringRawBuffer)>(find("WindowsGetStringRawBuffer"));
    abi.setDispatcher(&PostFromLibrary, this);
}

Host::~Host() {
    abi.setDispatcher(nullptr, nullptr);
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Items already posted are run once each, since library work waits on them. The
    // library stays loaded: its pool threads may still be finishing.
    for (;;) {
        std::function<void()> item;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.empty()) break;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        item();
    }
    std::fflush(stdout);
}

IActivationFactory* Host::Factory(const char16_t* className) {
    HSTRING name = MakeString(className);
    IActivationFactory* factory = nullptr;
    const HRESULT hr = abi.getActivationFactory(name, &factory);
    abi.deleteString(name);
    if (Failed(hr)) {
        std::fprintf(stderr, "class not available: %s\n", ToUtf8(className).c_str());
        return nullptr;
    }
    return factory;
}

bool Host::Post(std::function<void()> item) {
    {
        const std::lock_guard lock(mutex_);
        if (closed_) return false;
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
    return true;
}

void Host::Quit() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
}

void Host::RunUiLoop(std::chrono::steady_clock::duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    quit_ = false;
    for (;;) {
        // The deadline is checked before every item, not only when the queue runs dry: a
        // fast feed never lets it.
        if (!wake_.wait_until(lock, deadline, [&] { return quit_ || !queue_.empty(); })) return;
        if (quit_ || std::chrono::steady_clock::now() >= deadline) return;
        auto item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        item();
        std::fflush(stdout);
        lock.lock();
    }
}

}  // namespace host
