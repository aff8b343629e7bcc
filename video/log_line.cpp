#include "video/log_line.h"

#include "platform/ui/ui_handoff.h"

namespace zentro::video {

void LogCallbackList::Append(LogCallback callback) {
    if (!callback) return;
    const platform::MutexLock lock(mutex_);
    Node& node = nodes_.emplace_back(Node{std::move(callback)});
    if (size_ > 0) nodes_[size_ - 1].next = &node;
    ++size_;
}

void LogCallbackList::Call(std::u16string_view line) const {
    const Node* node = nullptr;
    std::size_t count = 0;
    {
        const platform::MutexLock lock(mutex_);
        if (size_ > 0) node = &nodes_.front();
        count = size_;
    }
    // The first `count` nodes and the links between them never change again: no lock
    // needed. The last one's link is not read, as an append may be setting it.
    while (count > 0) {
        node->callback(line);
        if (--count > 0) node = node->next;
    }
}

void PostLogLine(std::shared_ptr<const void> owner, const LogCallbackList& list, std::u16string line) {
    platform::PostToUiThread([owner = std::move(owner), &list, line = std::move(line)] { list.Call(line); });
}

LogCallbackList& DecoderLogCallbacks() {
    static LogCallbackList list;  // process-wide; only grows
    return list;
}

}  // namespace zentro::video
