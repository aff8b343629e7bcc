// A one-shot completion: one side finishes it (with success or a failure), the other
// waits for it. Waiting counts as blocking for the thread pool.
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace zentro::platform {

class Completion {
public:
    Completion() : state_(std::make_shared<State>()) {}

    void Complete() const { Finish(nullptr); }
    void Fail(std::exception_ptr failure) const { Finish(std::move(failure)); }

    // Blocks until finished; rethrows the failure, if any.
    void Wait() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr failure;
    };
    void Finish(std::exception_ptr failure) const;

    std::shared_ptr<State> state_;
};

}  // namespace zentro::platform
