#include "platform/ui/core_application.h"

#include <memory>
#include <stdexcept>

#include "platform/sync/mutex.h"

namespace zentro::platform {

namespace {

struct NamedDispatcher {
    Mutex mutex;
    ZentroPostFn post ZENTRO_GUARDED_BY(mutex) = nullptr;
    void* context ZENTRO_GUARDED_BY(mutex) = nullptr;
};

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
        NamedDispatcher& named = Named();
        const MutexLock lock(named.mutex);
        if (named.post != post_ || named.context != context_)
            throw std::runtime_error("the dispatcher is no longer named");
        if (Failed(post_(context_, &RunPosted, item.get())))
            throw std::runtime_error("the dispatcher refused the item");
    }
    item.release();  // the dispatcher owns it now, and runs it exactly once
    return completion;
}

std::optional<CoreApplicationView> CoreApplication::MainView() {
    NamedDispatcher& named = Named();
    const MutexLock lock(named.mutex);
    if (!named.post) return std::nullopt;
    return CoreApplicationView(CoreWindow(CoreDispatcher(named.post, named.context)));
}

}  // namespace zentro::platform

extern "C" void ZentroSetDispatcher(ZentroPostFn post, void* context) {
    using namespace zentro::platform;
    NamedDispatcher& named = Named();
    const MutexLock lock(named.mutex);
    named.post = post;
    named.context = post ? context : nullptr;
}
