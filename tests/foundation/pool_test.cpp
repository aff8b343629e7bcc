#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "platform/pool/completion.h"
#include "platform/pool/thread_pool.h"
#include "platform/ui/ui_handoff.h"
#include "tests/support/ui_thread.h"

namespace {

using namespace std::chrono_literals;
using zentro::platform::Completion;
using zentro::platform::RunAsync;

TEST(Pool, WaitingDeliveriesNeverStarveTheTaskTheyWaitFor) {
    // Far more waiting tasks than cores, all waiting on UI deliveries that stay blocked until
    // a pool task queued behind all of them opens the gate.
    constexpr int kWaiters = 200;
    zentro::testing::UiThread ui;
    Completion gate;
    ui.Post([gate] { gate.Wait(); });
    std::atomic<int> delivered{0};
    std::promise<void> allDone;
    for (int i = 0; i < kWaiters; ++i) {
        RunAsync([&] {
            zentro::platform::RunOnUiThreadAsync([] {}).Wait();
            if (++delivered == kWaiters) allDone.set_value();
        });
    }
    RunAsync([gate] { gate.Complete(); });
    ASSERT_EQ(allDone.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(delivered.load(), kWaiters);
}

TEST(Pool, TaskBoundToACancelledSourceNeverRuns) {
    std::stop_source source;
    source.request_stop();
    std::atomic<bool> ran{false};
    auto sentinel = std::make_shared<int>(0);
    RunAsync([&ran, keep = sentinel] { ran = true; }, source.get_token());
    // The pool drops the task's closure once it has dealt with it.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (sentinel.use_count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(sentinel.use_count(), 1);
    EXPECT_FALSE(ran.load());
}

TEST(Pool, CompletionCarriesTheFailureToEveryWaiter) {
    Completion done;
    std::promise<void> waited;
    RunAsync([&, done] {
        EXPECT_THROW(done.Wait(), std::logic_error);
        waited.set_value();
    });
    done.Fail(std::make_exception_ptr(std::logic_error("broken")));
    ASSERT_EQ(waited.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_THROW(done.Wait(), std::logic_error);
}

}  // namespace
