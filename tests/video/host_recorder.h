// What a host saw of a video proxy: pictures (Base64-decoded) and log lines, with waits.
// Held by shared_ptr so late deliveries after a test are harmless.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base64/base64.h"
#include "runtime/com_ptr.h"
#include "tests/support/delegates.h"
#include "tests/support/ui_thread.h"
#include "zentro/abi.h"

namespace zentro::testing {

class HostRecorder : public std::enable_shared_from_this<HostRecorder> {
public:
    static std::shared_ptr<HostRecorder> Create() { return std::make_shared<HostRecorder>(); }

    runtime::ComPtr<NativeVideoProxy::ImageCallback> ImageDelegate(std::function<void()> before = {}) {
        return MakeTextDelegate<NativeVideoProxy::ImageCallback>(
            [self = shared_from_this(), before](const std::u16string& text) {
                if (before) before();
                const auto bytes = platform::DecodeBase64(text);
                const std::lock_guard lock(self->mutex_);
                self->pictures_.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "<not base64>");
                self->changed_.notify_all();
            });
    }
    runtime::ComPtr<NativeVideoProxy::JSLogCallback> LogDelegate() {
        return MakeTextDelegate<NativeVideoProxy::JSLogCallback>(
            [self = shared_from_this()](const std::u16string& line) {
                const std::lock_guard lock(self->mutex_);
                self->lines_.push_back(line);
                self->changed_.notify_all();
            });
    }

    bool WaitForPictures(std::size_t n, std::chrono::seconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] { return pictures_.size() >= n; });
    }
    bool WaitForPicture(const std::string& picture,
                        std::chrono::seconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] {
            for (const auto& p : pictures_)
                if (p == picture) return true;
            return false;
        });
    }
    bool WaitForLine(const std::u16string& line, std::chrono::seconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] {
            for (const auto& l : lines_)
                if (l == line) return true;
            return false;
        });
    }
    bool WaitForLinesStartingWith(std::u16string_view prefix, std::size_t n,
                                  std::chrono::seconds deadline = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, deadline, [&] {
            return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) {
                       return l.starts_with(prefix);
                   })) >= n;
        });
    }
    std::vector<std::string> Pictures() {
        const std::lock_guard lock(mutex_);
        return pictures_;
    }
    std::vector<std::u16string> Lines() {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> pictures_;
    std::vector<std::u16string> lines_;
};

}  // namespace zentro::testing
