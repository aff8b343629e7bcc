#include "platform/pool/completion.h"

#include <chrono>

#include "platform/pool/thread_pool.h"

namespace zentro::platform {

void Completion::Finish(std::exception_ptr failure) const {
    Continuation next;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->finished) return;
        state_->finished = true;
        state_->failure = failure;
        next = std::move(state_->next);
    }
    // Outside the lock, so the woken waiter does not at once block on it; state_ keeps the
    // state alive meanwhile.
    state_->done.notify_all();
    if (next) next(std::move(failure));
}

void Completion::Wait() const {
    std::unique_lock lock(state_->mutex);
    if (!state_->finished) {
        const BlockingScope blocking;
        using namespace std::chrono_literals;
        while (!state_->done.wait_for(lock, 100ms, [&] { return state_->finished; })) blocking.StillWaiting();
    }
    if (state_->failure) std::rethrow_exception(state_->failure);
}

void Completion::SetContinuation(Continuation next) const {
    std::exception_ptr failure;
    {
        const std::lock_guard lock(state_->mutex);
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
