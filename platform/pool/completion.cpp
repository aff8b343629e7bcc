#include "platform/pool/completion.h"

#include "platform/pool/thread_pool.h"

namespace zentro::platform {

void Completion::Finish(std::exception_ptr failure) const {
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->finished) return;
        state_->finished = true;
        state_->failure = std::move(failure);
    }
    // Outside the lock, so the woken waiter does not at once block on it; state_ keeps the
    // state alive meanwhile.
    state_->done.notify_all();
}

void Completion::Wait() const {
    std::unique_lock lock(state_->mutex);
    if (!state_->finished) {
        const BlockingScope blocking;
        state_->done.wait(lock, [&] { return state_->finished; });
    }
    if (state_->failure) std::rethrow_exception(state_->failure);
}

}  // namespace zentro::platform
