#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stop_token>
#include <thread>

#include "platform/pool/completion.h"
#include "platform/pool/testing.h"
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

// Waiters that all block until the last task, queued behind them, opens their gate: the
// pool has to grow past its base size for that task to run.
void RunGatedWaiters(int waiters) {
    Completion gate;
    std::atomic<int> finished{0};
    std::promise<void> allDone;
    for (int i = 0; i < waiters; ++i) {
        ASSERT_NO_THROW(RunAsync([&, gate] {
            gate.Wait();
            if (++finished == waiters) allDone.set_value();
        }));
    }
    ASSERT_NO_THROW(RunAsync([gate] { gate.Complete(); }));
    ASSERT_EQ(allDone.get_future().wait_for(60s), std::future_status::ready);
}

// A thread limit makes one start, or several in a row, fail: the failed worker is never
// counted, the tasks run on the workers there are, and a later start succeeds.
TEST(Pool, SurvivesThreadsThatCannotBeStarted) {
    RunGatedWaiters(1);  // at least one worker exists
    struct Case {
        int skip, count;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{0, 5}, Case{2, 40}}) {
        SCOPED_TRACE(testing::Message() << "skip " << c.skip << ", fail " << c.count);
        const int before = zentro::platform::ThreadCreationAttemptsForTesting();
        zentro::platform::FailThreadCreationForTesting(c.count, c.skip);
        const int waiters = zentro::platform::PoolCountsNow().threads + c.skip + c.count + 4;
        ASSERT_NO_FATAL_FAILURE(RunGatedWaiters(waiters));
        EXPECT_GE(zentro::platform::ThreadCreationAttemptsForTesting() - before, c.skip + c.count);
        zentro::platform::FailThreadCreationForTesting(0);
    }
    const auto counts = zentro::platform::PoolCountsNow();
    EXPECT_EQ(counts.blocked, 0);
    EXPECT_GE(counts.threads, 1);
}

TEST(Pool, ContinuationsRunOnThePoolOrOnTheFinishingThread) {
    struct Seen {
        std::thread::id thread;
        bool failed = false;
    };
    const auto finishOn = [](std::thread& finisher, const Completion& c, bool fail) {
        finisher = std::thread([c, fail] {
            if (fail) {
                c.Fail(std::make_exception_ptr(std::runtime_error("lost")));
            } else {
                c.Complete();
            }
        });
    };
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failed" : "completed");
        Completion pooled, inlined;
        std::promise<Seen> pooledSeen, inlinedSeen;
        pooled.Then([&](std::exception_ptr e) {
            pooledSeen.set_value({std::this_thread::get_id(), e != nullptr});
            throw std::runtime_error("dropped");
        });
        inlined.ThenInline([&](std::exception_ptr e) {
            inlinedSeen.set_value({std::this_thread::get_id(), e != nullptr});
            throw std::runtime_error("dropped");
        });
        std::thread a, b;
        finishOn(a, pooled, fail);
        finishOn(b, inlined, fail);
        const std::thread::id aId = a.get_id(), bId = b.get_id();
        auto p = pooledSeen.get_future(), i = inlinedSeen.get_future();
        ASSERT_EQ(p.wait_for(30s), std::future_status::ready);
        ASSERT_EQ(i.wait_for(30s), std::future_status::ready);
        a.join();
        b.join();
        const Seen ps = p.get(), is = i.get();
        EXPECT_NE(ps.thread, aId);
        EXPECT_EQ(ps.failed, fail);
        EXPECT_EQ(is.thread, bId);
        EXPECT_EQ(is.failed, fail);
    }
    // Handed over once finished: it runs at once, inline on the caller's thread.
    Completion done;
    done.Complete();
    std::thread::id ranOn;
    done.ThenInline([&](std::exception_ptr) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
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

// A producer that waits for each task before it submits the next, after a varying pause,
// so workers are caught on their way to sleep as well as asleep: every task is taken.
TEST(Pool, EveryTaskOfAnAlternatingOrABurstingProducerRuns) {
    constexpr int kRounds = 3000;
    std::atomic<int> ran{0};
    for (int round = 0; round < kRounds; ++round) {
        std::promise<void> done;
        RunAsync([&] {
            ++ran;
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(30s), std::future_status::ready) << "round " << round;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 250);
        while (std::chrono::steady_clock::now() < until) {
        }
    }
    // A burst from one thread: more tasks than workers.
    std::atomic<int> burst{0};
    std::promise<void> burstDone;
    for (int i = 0; i < 10000; ++i)
        RunAsync([&] {
            if (++burst == 10000) burstDone.set_value();
        });
    ASSERT_EQ(burstDone.get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(ran.load(), kRounds);
}

}  // namespace
