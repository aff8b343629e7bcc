/*
 * Walks from the main view to its dispatcher anew for each hand-off, so a dispatcher the host has
 * since replaced is not reused.
 */
#include "platform/ui/ui_handoff.h"

#include <stdexcept>

#include "platform/pool/thread_pool.h"
#include "platform/ui/core_application.h"

namespace zentro::platform {

Completion RunOnUiThreadAsync(std::function<void()> handler) {
    const auto view = CoreApplication::MainView();
    if (!view) throw std::runtime_error("the application has no main view");
    const auto window = view->GetCoreWindow();
    if (!window) throw std::runtime_error("the main view has no window");
    const auto dispatcher = window->Dispatcher();
    if (!dispatcher) throw std::runtime_error("the main window has no dispatcher");
    return dispatcher->RunAsync(CoreDispatcherPriority::Normal, std::move(handler));
}

void PostToUiThread(std::function<void()> handler) {
    // The lookup happens inside the pool task, so a missing view throws there and not in the
    // caller. The lambda is mutable because it moves its captured handler on.
    RunAsync([handler = std::move(handler)]() mutable { (void)RunOnUiThreadAsync(std::move(handler)); });
}

}  // namespace zentro::platform
