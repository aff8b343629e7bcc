#include "video/log_line.h"

#include "platform/pool/thread_pool.h"
#include "platform/ui/ui_handoff.h"

namespace zentro::video {

void PostLogLine(std::shared_ptr<const void> owner, const LogCallbackList& list, std::u16string line) {
    platform::RunAsync([owner = std::move(owner), &list, line = std::move(line)] {
        platform::RunOnUiThreadAsync([&] {
            const auto callbacks = list.Load();
            if (!callbacks) return;  // the line is dropped
            for (const auto& callback : *callbacks) callback(line);
        }).Wait();
    });
}

}  // namespace zentro::video
