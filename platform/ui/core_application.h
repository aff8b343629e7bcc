// Stand-in for the application's main view, its window and the window's dispatcher.
// The host names its dispatcher through ZentroSetDispatcher; until it does (or after it
// clears it) there is no main view.
#pragma once

#include <functional>
#include <optional>

#include "platform/pool/completion.h"
#include "zentro/abi.h"

namespace zentro::platform {

enum class CoreDispatcherPriority { Normal };

class CoreDispatcher {
public:
    CoreDispatcher(ZentroPostFn post, void* context) : post_(post), context_(context) {}

    // Posts `handler` to the user-interface thread. The completion finishes once it has run
    // there, failed with whatever it threw. Throws if the dispatcher refuses the item.
    Completion RunAsync(CoreDispatcherPriority priority, std::function<void()> handler) const;

private:
    ZentroPostFn post_;
    void* context_;
};

class CoreWindow {
public:
    explicit CoreWindow(CoreDispatcher dispatcher) : dispatcher_(dispatcher) {}
    std::optional<CoreDispatcher> Dispatcher() const { return dispatcher_; }

private:
    CoreDispatcher dispatcher_;
};

class CoreApplicationView {
public:
    explicit CoreApplicationView(CoreWindow window) : window_(window) {}
    std::optional<CoreWindow> GetCoreWindow() const { return window_; }

private:
    CoreWindow window_;
};

namespace CoreApplication {
std::optional<CoreApplicationView> MainView();
}

}  // namespace zentro::platform
