// A video proxy driven the way a host drives it (every call on the UI thread), with the
// feeds and waits its tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/base64/base64.h"
#include "runtime/classes.h"
#include "runtime/hstring.h"
#include "tests/video/host_recorder.h"
#include "tests/video/scripted_server.h"

namespace zentro::testing {

using namespace std::chrono_literals;

// How long "nothing more happens" is watched for.
inline constexpr auto kQuiet = 300ms;
inline constexpr auto kDeadline = 30s;

inline std::string Jpeg(char fill, std::size_t size) {
    std::string j = "\xFF\xD8";
    j.append(size - 4, fill);
    return j + "\xFF\xD9";
}

inline std::string Part(const std::string& jpeg) {
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(jpeg.size()) +
           "\r\n\r\n" + jpeg + "\r\n";
}

// An Authorization value as a client sends Basic credentials.
inline std::string Basic(std::string_view credentials) {
    return "Basic " + platform::EncodeBase64(
                          {reinterpret_cast<const std::uint8_t*>(credentials.data()), credentials.size()});
}

inline const std::string kMjpegHead =
    Head(200, "OK", {"Content-Type: multipart/x-mixed-replace;boundary=frame"});

// A one-shot gate a server script can wait at.
class Gate {
public:
    void Open() { promise_.set_value(); }
    bool Pass() const { return opened_.wait_for(kDeadline) == std::future_status::ready; }

private:
    std::promise<void> promise_;
    std::shared_future<void> opened_ = promise_.get_future().share();
};

class VideoProxyTest : public ::testing::Test {
protected:
    using Proxy = runtime::ComPtr<NativeVideoProxy::IVideoProxyClass>;

    ~VideoProxyTest() override {
        for (const auto& p : proxies_) ui.Call([&] { p->StopStream(); });
    }

    Proxy NewProxy() {
        auto p = Activate<NativeVideoProxy::IVideoProxyClass>(runtime::kVideoClassName);
        EXPECT_TRUE(p);
        proxies_.push_back(p);
        return p;
    }
    void Start(const Proxy& p, const std::u16string& url, std::u16string_view user = u"",
               std::u16string_view password = u"",
               runtime::ComPtr<NativeVideoProxy::ImageCallback> callback = {}) {
        if (!callback) callback = host->ImageDelegate();
        ui.Call([&] {
            const runtime::HString u(url), n(user), w(password);
            EXPECT_EQ(p->StartStream(u.get(), n.get(), w.get(), false, callback.get()), S_OK);
        });
    }
    void Stop(const Proxy& p) {
        ui.Call([&] { EXPECT_EQ(p->StopStream(), S_OK); });
    }
    void SetLog(const Proxy& p, const std::shared_ptr<HostRecorder>& to) {
        const auto delegate = to->LogDelegate();
        ui.Call([&] { EXPECT_EQ(p->SetLogCallback(delegate.get()), S_OK); });
    }
    void Log(const Proxy& p, std::u16string_view message) {
        ui.Call([&] {
            const runtime::HString m(message);
            EXPECT_EQ(p->Log(m.get()), S_OK);
        });
    }
    // Logs a marker line and waits for it: lines logged before the marker have had their chance.
    void Settle(const Proxy& p, const std::shared_ptr<HostRecorder>& logs = {}) {
        Log(p, u"marker");
        ASSERT_TRUE((logs ? logs : host)->WaitForLine(u"VideoProxy: marker"));
        std::this_thread::sleep_for(kQuiet);
    }

    std::shared_ptr<HostRecorder> host = HostRecorder::Create();
    UiThread ui;
    std::vector<Proxy> proxies_;
};

}  // namespace zentro::testing
