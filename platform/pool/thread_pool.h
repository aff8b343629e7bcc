// The process's thread pool. Pool tasks may block while they wait (for a response, for a
// delivery): a wait inside a BlockingScope lets the pool start another worker, so no wait
// can starve the task it waits for. Idle workers retire.
#pragma once

#include <functional>
#include <stop_token>

namespace zentro::platform {

using Task = std::function<void()>;

// Queues `task`. Whatever it throws is dropped: nobody looks at a pool task's outcome.
void RunAsync(Task task);

// As above, but the task is skipped if `token` is cancelled before the pool begins it.
void RunAsync(Task task, std::stop_token token);

// Marks the current thread as waiting, for the lifetime of the scope.
class BlockingScope {
public:
    BlockingScope();
    ~BlockingScope();
    // For a wait that wakes now and then: tries again to start a worker that could not be
    // started, in case every worker waits.
    void StillWaiting() const;
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;
};

}  // namespace zentro::platform
