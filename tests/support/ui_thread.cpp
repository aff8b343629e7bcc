/*
 * Runs posted closures one at a time, in queue order, on one thread; the mutex guards both the
 * queue and the closing flag.
 */
#include "tests/support/ui_thread.h"

#include "zentro/abi.h"

namespace zentro::testing {

namespace {
HRESULT PostToUiThread(void* context, void (*run)(void*), void* item) {
    return static_cast<UiThread*>(context)->Post([run, item] { run(item); }) ? S_OK : E_FAIL;
}
}  // namespace

// thread_ is declared last, so everything Loop uses exists before it starts.
UiThread::UiThread() : thread_([this] { Loop(); }) { ZentroSetDispatcher(&PostToUiThread, this); }

void UiThread::Rename() { ZentroSetDispatcher(&PostToUiThread, this); }

UiThread::~UiThread() {
    ZentroSetDispatcher(nullptr, nullptr);
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool UiThread::Post(std::function<void()> item) {
    {
        const std::lock_guard lock(mutex_);
        if (closing_) return false;
        queue_.push_back(std::move(item));
    }
    wake_.notify_one();
    return true;
}

void UiThread::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;  // closing, and everything posted has run
        auto item = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked while the item runs, because an item may itself call Post, which takes this
        // mutex.
        lock.unlock();
        item();
        lock.lock();
    }
}

}  // namespace zentro::testing
