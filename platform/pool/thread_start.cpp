#include "platform/pool/thread_start.h"

#include <atomic>
#include <system_error>

#include "platform/pool/testing.h"

namespace zentro::platform {

namespace {
std::atomic<int> failSkip{0};
std::atomic<int> failCount{0};
std::atomic<int> attempts{0};
}  // namespace

std::thread StartLibraryThread(std::function<void()> body) {
    ++attempts;
    if (failSkip.load() > 0) {
        --failSkip;
    } else if (failCount.load() > 0) {
        --failCount;
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "thread creation");
    }
    return std::thread(std::move(body));
}

void FailThreadCreationForTesting(int count, int skip) {
    failSkip = skip;
    failCount = count;
}

int ThreadCreationAttemptsForTesting() { return attempts; }

}  // namespace zentro::platform
