// Where the library starts its own threads (pool workers, I/O threads), so that a test can
// make a start fail as a process or cgroup thread limit does.
#pragma once

#include <functional>
#include <thread>

namespace zentro::platform {

// Throws std::system_error when the thread cannot be made.
std::thread StartLibraryThread(std::function<void()> body);

}  // namespace zentro::platform
