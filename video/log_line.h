// A component log line: from a pool task nobody waits for, handed to the user-interface
// thread, where the callback list is read and each callback gets the line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "video/atomic_ref.h"
#include "video/callbacks.h"

namespace zentro::video {

using LogCallbackList = AtomicRef<std::vector<LogCallback>>;

// `owner` keeps `list` alive until the line has been delivered (null for a static list).
void PostLogLine(std::shared_ptr<const void> owner, const LogCallbackList& list, std::u16string line);

}  // namespace zentro::video
