/*
 * Appends callbacks that record their index to a LogCallbackList, walks the list with Call, and
 * compares the recorded indices with the expected run. The cases cover order and null entries, an
 * append from inside a walk, a throwing callback, and appends from a second thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "video/log_line.h"

namespace {

using zentro::video::LogCallbackList;

// Each call of a walk records the callback's index; a walk sees a prefix of the list, in order.
class Recorder {
public:
    zentro::video::LogCallback At(int index) {
        // The callback holds a pointer to this Recorder, so the Recorder must stay alive while the
        // list can still be called.
        return [this, index](std::u16string_view) { walk_.push_back(index); };
    }
    std::vector<int> Walk(const LogCallbackList& list) {
        // Without the reset a second Walk would also return the indices of the first.
        walk_.clear();
        list.Call(u"line");
        return walk_;
    }

private:
    std::vector<int> walk_;
};

std::vector<int> Prefix(int n) {
    std::vector<int> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
    return v;
}

TEST(LogCallbackList, KeepsRegistrationOrderAndSkipsNull) {
    LogCallbackList list;
    Recorder r;
    EXPECT_TRUE(r.Walk(list).empty());
    for (int i = 0; i < 20000; ++i) {
        list.Append(r.At(i));
        list.Append(nullptr);
    }
    EXPECT_EQ(r.Walk(list), Prefix(20000));
}

TEST(LogCallbackList, ACallbackAppendedDuringAWalkGetsTheNextLine) {
    LogCallbackList list;
    Recorder r;
    list.Append(r.At(0));
    list.Append([&](std::u16string_view) { list.Append(r.At(2)); });
    EXPECT_EQ(r.Walk(list), Prefix(1));
    // The appender runs again here and adds a second At(2), but this walk stops at the first one:
    // 0, 2 and not 0, 2, 2.
    EXPECT_EQ(r.Walk(list), (std::vector<int>{0, 2}));
}

TEST(LogCallbackList, AThrowingCallbackEndsTheWalk) {
    LogCallbackList list;
    Recorder r;
    list.Append(r.At(0));
    list.Append([](std::u16string_view) { throw std::runtime_error("host failed"); });
    list.Append(r.At(2));
    EXPECT_THROW(r.Walk(list), std::runtime_error);
}

TEST(LogCallbackList, WalksBesideAppendsSeeAPrefix) {
    constexpr int kCallbacks = 2000;
    LogCallbackList list;
    std::vector<int> seen;  // only the walking thread calls the callbacks
    std::atomic<int> added{0};
    std::thread grower([&] {
        for (int i = 0; i < kCallbacks; ++i) {
            list.Append([&seen, i](std::u16string_view) { seen.push_back(i); });
            // Set after Append has returned, so the count never runs ahead of the list.
            added = i + 1;
        }
    });
    for (bool last = false; !last;) {
        // Read before the walk: the loop ends only after a walk that began with all callbacks in
        // place.
        last = added.load() == kCallbacks;
        const int before = added.load();
        seen.clear();
        list.Call(u"line");
        ASSERT_GE(static_cast<int>(seen.size()), before);
        ASSERT_EQ(seen, Prefix(static_cast<int>(seen.size())));
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCallbacks));
    grower.join();
}

}  // namespace
