#include "platform/pool/completion.h"

#include <chrono>

#include "platform/pool/thread_pool.h"

namespace zentro::platform {

void Completion::Finish(std::exception_ptr failure) const {
    Continuation next;
    {
        const MutexLock lock(state_->mutex);
        if (state_->finished) return;
        state_->finished = true;
        state_->failure = failure;
        next = std::move(state_->next);
    }
    // Outside the lock, so the woken waiter does not at once block on it; state_ keeps the
    // state alive meanwhile.
    state_->done.NotifyAll();
    if (next) next(std::move(failure));
}

void Completion::Wait() const {
    MutexLock lock(state_->mutex);
    if (!state_->finished) {
        const BlockingScope blocking;
        using namespace std::chrono_literals;
        for (auto until = std::chrono::steady_clock::now() + 100ms; !state_->finished;) {
            if (state_->done.WaitUntil(lock, until) || state_->finished) continue;
            blocking.StillWaiting();
            until = std::chrono::steady_clock::now() + 100ms;
        }
    }
    if (state_->failure) std::rethrow_exception(state_->failure);
}

void Completion::SetContinuation(Continuation next) const {
    std::exception_ptr failure;
    {
        const MutexLock lock(state_->mutex);
        if (!state_->finished) {
            state_->next = std::move(next);
            return;
        }
        failure = state_->failure;
    }
    next(std::move(failure));
}

void Completion::Then(Continuation next) const {
    SetContinuation([next = std::move(next)](std::exception_ptr failure) mutable {
        RunAsync([next = std::move(next), failure = std::move(failure)] { next(failure); });
    });
}

void Completion::ThenInline(Continuation next) const {
    SetContinuation([next = std::move(next)](std::exception_ptr failure) {
        try {
            next(std::move(failure));
        } catch (...) {
        }
    });
}

}  // namespace zentro::platform
