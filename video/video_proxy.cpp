/*
 * Runs each start as its own pool task: a first request reads the feed's content type, which picks
 * between reading a motion-JPEG stream and polling snapshots. The run's settings and stop source
 * travel in one shared record, so a stop reaches whichever step is under way. The tasks hold the
 * proxy through shared_from_this, so it must be owned by a shared_ptr.
 */
#include "video/video_proxy.h"

#include "platform/http/http_errors.h"
#include "platform/pool/thread_pool.h"
#include "video/log_line.h"
#include "video/mjpeg_decoder.h"

namespace zentro::video {

void VideoProxy::StartStream(std::u16string url, std::u16string user, std::u16string password, bool,
                             ImageCallback callback) {
    const Start start = std::make_shared<const StartRecord>(
        StartRecord{std::move(url), std::move(user), std::move(password), std::move(callback), {}});
    // The earlier run is ended before this one takes its place: its source would otherwise
    // be out of every stop's reach.
    latestStart.Update([&](const Start& previous) {
        // The record is const and request_stop is not, so a copy of the source is used; copies
        // share one stop state.
        if (previous) std::stop_source(previous->cancellationSource).request_stop();
        return start;
    });
    platform::RunAsync([self = shared_from_this(), start] { self->ProbeAndRun(start); });
}

void VideoProxy::StopStream() {
    // Before the first start there is nothing to stop; stopping the same run twice has no further
    // effect.
    if (const Start start = latestStart.Load()) std::stop_source(start->cancellationSource).request_stop();
}

void VideoProxy::ProbeAndRun(Start start) {
    std::optional<std::string> contentType;
    try {
        // Only the content type is wanted: the response and its connection go at the block's end.
        const auto response =
            GetResponseAsync(*start, platform::http::HttpCompletionOption::ResponseHeadersRead);
        if (response.ContentType()) contentType = response.ContentType()->ToString();
    } catch (...) {
        return;  // already logged
    }
    if (!contentType) return;
    const std::stop_token token = start->cancellationSource.get_token();
    // A substring search, since parameters may follow the type: "multipart/x-mixed-replace;
    // boundary=x" matches at 0.
    if (contentType->find("multipart/x-mixed-replace") != std::string::npos)
        platform::RunAsync([self = shared_from_this(), start] { self->StreamMjpegAsync(start); }, token);
    else
        platform::RunAsync([self = shared_from_this(), start] { self->PollSnapshots(start); }, token);
}

platform::http::HttpResponseMessage VideoProxy::GetResponseAsync(
    const StartRecord& start, platform::http::HttpCompletionOption completion) {
    platform::http::HttpClientHandler handler;
    // With either one empty, the request goes out without credentials.
    if (!start.user.empty() && !start.password.empty())
        handler.SetServerCredentials({start.user, start.password});
    const platform::http::HttpClient client(std::move(handler));
    try {
        return client.Get(start.url, completion);
    } catch (const std::exception& failure) {
        Log(u"Exception: " + platform::http::Utf16Message(failure));
        // Rethrown so the calling run ends here.
        throw;
    }
}

void VideoProxy::Log(std::u16string message) {
    PostLogLine(shared_from_this(), logCallback, u"VideoProxy: " + message);
}

void VideoProxy::SetLogCallback(LogCallback callback) {
    if (!callback) return;
    // Copied here because the decoder's process-wide list takes the original next.
    logCallback.Append(callback);
    MJPEGDecoder::AddLogCallback(std::move(callback));
}

}  // namespace zentro::video
