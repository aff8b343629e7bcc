// The hand-off of every call into the host: run a handler on the user-interface thread of
// the main view and let the calling pool task wait until it has returned there.
#pragma once

#include <functional>

#include "platform/pool/completion.h"

namespace zentro::platform {

// Looks up the main view, its window and dispatcher afresh and posts `handler` at normal
// priority. Throws, posting nothing, when any of them is missing or the post is refused.
// The completion fails with whatever the handler threw; waiting on it is not cancellable.
Completion RunOnUiThreadAsync(std::function<void()> handler);

// The same hand-off from a pool task of its own that nobody waits for: nothing holds a
// thread while `handler` waits for the host (a log line). Failures are dropped.
void PostToUiThread(std::function<void()> handler);

}  // namespace zentro::platform
