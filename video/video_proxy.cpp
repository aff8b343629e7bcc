#include "video/video_proxy.h"

#include "platform/http/http_errors.h"
#include "platform/pool/thread_pool.h"
#include "video/log_line.h"
#include "video/mjpeg_decoder.h"

namespace zentro::video {

void VideoProxy::StartStream(std::u16string url_, std::u16string user_, std::u16string password_, bool,
                             ImageCallback callback) {
    url.Store(std::make_shared<const std::u16string>(std::move(url_)));
    user.Store(std::make_shared<const std::u16string>(std::move(user_)));
    password.Store(std::make_shared<const std::u16string>(std::move(password_)));
    imageCallback.Store(callback ? std::make_shared<const ImageCallback>(std::move(callback)) : nullptr);
    // The earlier source is dropped, not cancelled.
    cancellationSource.Store(std::make_shared<const std::stop_source>());
    platform::RunAsync([self = shared_from_this()] { self->ProbeAndRun(); });
}

void VideoProxy::StopStream() {
    if (const auto source = cancellationSource.Load()) std::stop_source(*source).request_stop();
}

bool VideoProxy::Cancelled() const {
    const auto source = cancellationSource.Load();
    return source && source->stop_requested();
}

void VideoProxy::ProbeAndRun() {
    std::optional<std::string> contentType;
    try {
        // Only the content type is wanted: the response and its connection go at the block's end.
        const auto response = GetResponseAsync(platform::http::HttpCompletionOption::ResponseHeadersRead);
        if (response.ContentType()) contentType = response.ContentType()->ToString();
    } catch (...) {
        return;  // already logged
    }
    if (!contentType) return;
    const auto source = cancellationSource.Load();
    const std::stop_token token = source ? source->get_token() : std::stop_token{};
    if (contentType->find("multipart/x-mixed-replace") != std::string::npos)
        platform::RunAsync([self = shared_from_this()] { self->StreamMjpegAsync(); }, token);
    else
        platform::RunAsync([self = shared_from_this()] { self->PollSnapshots(); }, token);
}

platform::http::HttpResponseMessage VideoProxy::GetResponseAsync(
    platform::http::HttpCompletionOption completion) {
    platform::http::HttpClientHandler handler;
    const std::u16string u = user.Value();
    const std::u16string p = password.Value();
    if (!u.empty() && !p.empty()) handler.SetServerCredentials({u, p});
    const platform::http::HttpClient client(std::move(handler));
    try {
        return client.Get(url.Value(), completion);
    } catch (const std::exception& failure) {
        Log(u"Exception: " + platform::http::Utf16Message(failure));
        throw;
    }
}

void VideoProxy::Log(std::u16string message) {
    PostLogLine(shared_from_this(), logCallback, u"VideoProxy: " + message);
}

void VideoProxy::SetLogCallback(LogCallback callback) {
    if (!callback) return;
    Append(logCallback, callback);
    MJPEGDecoder::AddLogCallback(std::move(callback));
}

}  // namespace zentro::video
