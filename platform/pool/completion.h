// A one-shot completion: one side finishes it (with success or a failure), the other
// waits for it or hands it a continuation. Waiting counts as blocking for the thread pool;
// a continuation holds no thread until the completion has finished.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "platform/sync/mutex.h"

namespace zentro::platform {

// What a continuation is given: the failure, or null on success.
using Continuation = std::function<void(std::exception_ptr)>;

class Completion {
public:
    Completion() : state_(std::make_shared<State>()) {}

    void Complete() const { Finish(nullptr); }
    void Fail(std::exception_ptr failure) const { Finish(std::move(failure)); }

    // Blocks until finished; rethrows the failure, if any.
    void Wait() const;

    // Runs `next` once, on a pool task, after the completion has finished (at once if it
    // has). What `next` throws is dropped. One continuation per completion.
    void Then(Continuation next) const;

    // As Then, but `next` runs on the finishing thread (for a hand-off, the host's
    // user-interface thread): keep it short, non-blocking and non-throwing.
    void ThenInline(Continuation next) const;

private:
    struct State {
        Mutex mutex;
        CondVar done;
        bool finished ZENTRO_GUARDED_BY(mutex) = false;
        std::exception_ptr failure ZENTRO_GUARDED_BY(mutex);
        Continuation next ZENTRO_GUARDED_BY(mutex);
    };
    void Finish(std::exception_ptr failure) const;
    void SetContinuation(Continuation next) const;

    std::shared_ptr<State> state_;
};

}  // namespace zentro::platform
