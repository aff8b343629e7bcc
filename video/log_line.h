// A component log line: from a pool task nobody waits for, handed to the user-interface
// thread, where the callback list is read and each callback gets the line.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/sync/mutex.h"
#include "video/callbacks.h"

namespace zentro::video {

// Callbacks in registration order; nothing is ever removed. An append costs the same
// however long the list is, and a reader sees the entries there when it began.
class LogCallbackList {
public:
    // A null callback changes nothing.
    void Append(LogCallback callback);
    // Calls each callback with `line`, in order; a callback that throws ends the walk.
    void Call(std::u16string_view line) const;

private:
    struct Node {
        LogCallback callback;
        const Node* next = nullptr;  // set once, under the lock, before the node is counted
    };
    mutable platform::Mutex mutex_;
    std::deque<Node> nodes_ ZENTRO_GUARDED_BY(mutex_);  // keeps each node where it is as the list grows
    std::size_t size_ ZENTRO_GUARDED_BY(mutex_) = 0;
};

// `owner` keeps `list` alive until the line has been delivered (null for a static list).
void PostLogLine(std::shared_ptr<const void> owner, const LogCallbackList& list, std::u16string line);

// The decoder's process-wide list, to which every instance's registration also adds.
LogCallbackList& DecoderLogCallbacks();

}  // namespace zentro::video
