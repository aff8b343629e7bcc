#include "platform/ui/core_application.h"

#include <memory>
#include <mutex>
#include <stdexcept>

namespace zentro::platform {

namespace {

struct NamedDispatcher {
    ZentroPostFn post = nullptr;
    void* context = nullptr;
};

std::mutex& DispatcherMutex() {
    static std::mutex m;
    return m;
}
NamedDispatcher& Named() {
    static NamedDispatcher d;
    return d;
}

struct PostedItem {
    std::function<void()> handler;
    Completion completion;
};

void RunPosted(void* raw) {
    const std::unique_ptr<PostedItem> item(static_cast<PostedItem*>(raw));
    try {
        item->handler();
        item->completion.Complete();
    } catch (...) {
        item->completion.Fail(std::current_exception());
    }
}

}  // namespace

Completion CoreDispatcher::RunAsync(CoreDispatcherPriority, std::function<void()> handler) const {
    auto item = std::make_unique<PostedItem>(PostedItem{std::move(handler), Completion()});
    Completion completion = item->completion;
    {
        // Posted under the naming lock, so once a host has cleared or replaced its
        // dispatcher, no call to the old one is still under way or yet to come.
        const std::lock_guard lock(DispatcherMutex());
        if (Named().post != post_ || Named().context != context_)
            throw std::runtime_error("the dispatcher is no longer named");
        if (Failed(post_(context_, &RunPosted, item.get())))
            throw std::runtime_error("the dispatcher refused the item");
    }
    item.release();  // the dispatcher owns it now, and runs it exactly once
    return completion;
}

std::optional<CoreApplicationView> CoreApplication::MainView() {
    const std::lock_guard lock(DispatcherMutex());
    if (!Named().post) return std::nullopt;
    return CoreApplicationView(CoreWindow(CoreDispatcher(Named().post, Named().context)));
}

}  // namespace zentro::platform

extern "C" void ZentroSetDispatcher(ZentroPostFn post, void* context) {
    using namespace zentro::platform;
    const std::lock_guard lock(DispatcherMutex());
    Named() = NamedDispatcher{post, post ? context : nullptr};
}
