#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/pool/thread_pool.h"
#include "platform/ui/ui_handoff.h"
#include "tests/support/ui_thread.h"
#include "zentro/abi.h"

namespace {

using namespace std::chrono_literals;
using zentro::platform::RunAsync;
using zentro::platform::RunOnUiThreadAsync;

constexpr auto kDeadline = 30s;

// Runs `body` on a pool thread and waits for it, rethrowing what it threw.
template <class F>
void OnPool(F body) {
    std::packaged_task<void()> task(std::move(body));
    auto done = task.get_future();
    RunAsync([&task] { task(); });
    ASSERT_EQ(done.wait_for(kDeadline), std::future_status::ready);
    done.get();
}

TEST(Handoff, ReadsTheCallbackWhenTheHandlerRunsNotWhenPosted) {
    zentro::testing::UiThread ui;
    std::function<void(const std::u16string&)> field;  // empty when the hand-off is posted
    std::u16string received;
    std::promise<void> posted;
    ui.Post([&, wait = posted.get_future().share()] {
        wait.wait();  // the hand-off is queued behind this item now
        field = [&](const std::u16string& s) { received = s; };
    });
    OnPool([&] {
        auto completion = RunOnUiThreadAsync([&] {
            EXPECT_TRUE(ui.OnThisThread());
            if (field) field(u"line");
        });
        posted.set_value();
        completion.Wait();
        EXPECT_EQ(received, u"line");  // the caller resumes after the host function returned
    });
}

TEST(Handoff, EmptyCallbackFieldCompletesNormally) {
    zentro::testing::UiThread ui;
    std::function<void()> field;
    bool ran = false;
    OnPool([&] {
        RunOnUiThreadAsync([&] {
            ran = true;
            if (field) field();
        }).Wait();
    });
    EXPECT_TRUE(ran);
}

TEST(Handoff, FailsBeforePostingWithoutADispatcher) {
    bool ran = false;
    { zentro::testing::UiThread ui; }  // named, then cleared
    OnPool([&] { EXPECT_THROW(RunOnUiThreadAsync([&] { ran = true; }), std::runtime_error); });
    EXPECT_FALSE(ran);
}

TEST(Handoff, RefusedPostFailsAndRunsNothing) {
    bool ran = false;
    ZentroSetDispatcher([](void*, void (*)(void*), void*) { return E_FAIL; }, nullptr);
    OnPool([&] { EXPECT_THROW(RunOnUiThreadAsync([&] { ran = true; }), std::runtime_error); });
    ZentroSetDispatcher(nullptr, nullptr);
    EXPECT_FALSE(ran);
}

TEST(Handoff, ThrowingHostFunctionEndsTheListAndFailsTheCompletion) {
    zentro::testing::UiThread ui;
    std::vector<std::function<void()>> list;
    int later = 0;
    list.emplace_back([] { throw std::runtime_error("host failed"); });
    list.emplace_back([&] { ++later; });
    OnPool([&] {
        auto completion = RunOnUiThreadAsync([&] {
            for (const auto& entry : list) entry();
        });
        try {
            completion.Wait();
            ADD_FAILURE() << "the failure did not reach the completion";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "host failed");
        }
    });
    EXPECT_EQ(later, 0);
}

// A host may tear its dispatcher down once it has cleared it: no post is under way then.
TEST(Handoff, ClearingTheDispatcherWaitsForAPostUnderWay) {
    struct Probe {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool cleared = false;
        bool clearedWhilePosting = false;
    } probe;
    const ZentroPostFn post = [](void* context, void (*run)(void*), void* item) -> HRESULT {
        auto& p = *static_cast<Probe*>(context);
        std::unique_lock lock(p.mutex);
        p.entered = true;
        p.changed.notify_all();
        // Long enough for a clear that does not wait for this call to be seen here.
        p.clearedWhilePosting = p.changed.wait_for(lock, 300ms, [&] { return p.cleared; });
        lock.unlock();
        run(item);  // at once, for brevity: the handler below calls nothing
        return S_OK;
    };
    ZentroSetDispatcher(post, &probe);
    std::thread clearer([&] {
        {
            std::unique_lock lock(probe.mutex);
            ASSERT_TRUE(probe.changed.wait_for(lock, kDeadline, [&] { return probe.entered; }));
        }
        ZentroSetDispatcher(nullptr, nullptr);
        const std::lock_guard lock(probe.mutex);
        probe.cleared = true;
        probe.changed.notify_all();
    });
    OnPool([] { RunOnUiThreadAsync([] {}).Wait(); });
    clearer.join();
    EXPECT_FALSE(probe.clearedWhilePosting);
}

}  // namespace
