// A user-interface thread for tests: a thread with a queue, named as the library's
// dispatcher for as long as the object lives.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace zentro::testing {

class UiThread {
public:
    UiThread();
    ~UiThread();  // unnames the dispatcher, runs what was posted, then joins
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // Queues `item` behind everything posted so far. False once the thread is closing.
    bool Post(std::function<void()> item);

    // Runs `f` on the user-interface thread and returns its result (or rethrows).
    template <class F>
    auto Call(F f) -> std::invoke_result_t<F> {
        std::packaged_task<std::invoke_result_t<F>()> task(std::move(f));
        auto result = task.get_future();
        Post([&task] { task(); });
        return result.get();
    }

    // Names this thread as the dispatcher again, after a test named another.
    void Rename();

    std::thread::id id() const { return thread_.get_id(); }
    bool OnThisThread() const { return std::this_thread::get_id() == id(); }

private:
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace zentro::testing
