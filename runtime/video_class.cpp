// The video class: IVideoProxyClass over the video proxy component.
#include "runtime/classes.h"
#include "runtime/delegate.h"
#include "runtime/errors.h"
#include "runtime/factory.h"
#include "runtime/hstring.h"
#include "runtime/object.h"
#include "video/video_proxy.h"

namespace zentro::runtime {

namespace {

using NativeVideoProxy::ImageCallback;
using NativeVideoProxy::IVideoProxyClass;
using NativeVideoProxy::JSLogCallback;

class VideoProxyInstance final : public InspectableObject<kVideoClassName, IVideoProxyClass> {
public:
    // The host's last reference is gone: nobody could stop the run any more.
    ~VideoProxyInstance() override { proxy_->StopStream(); }
    VideoProxyInstance() = default;
    VideoProxyInstance(const VideoProxyInstance&) = delete;
    VideoProxyInstance& operator=(const VideoProxyInstance&) = delete;

    HRESULT Log(HSTRING message) override {
        return Guard([&] { proxy_->Log(ToU16(message)); });
    }
    HRESULT SetLogCallback(JSLogCallback* callback) override {
        return Guard([&] { proxy_->SetLogCallback(WrapTextDelegate(callback)); });
    }
    HRESULT StartStream(HSTRING url, HSTRING user, HSTRING password, bool flag,
                        ImageCallback* callback) override {
        return Guard([&] {
            proxy_->StartStream(ToU16(url), ToU16(user), ToU16(password), flag,
                                WrapLentTextDelegate(callback));
        });
    }
    HRESULT StopStream() override {
        return Guard([&] { proxy_->StopStream(); });
    }

private:
    // Work the proxy started keeps it alive after this object is released, until it ends.
    const std::shared_ptr<video::VideoProxy> proxy_ = video::VideoProxy::Create();
};

ComPtr<IInspectable> CreateVideoProxy() {
    return ComPtr<IInspectable>::Attach(Make<VideoProxyInstance>().Detach());
}

}  // namespace

ComPtr<IActivationFactory> MakeVideoFactory() {
    return ComPtr<IActivationFactory>::Attach(Make<ActivationFactory<&CreateVideoProxy>>().Detach());
}

}  // namespace zentro::runtime
