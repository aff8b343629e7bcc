// The two modes the probe starts, and the hand-off of each picture to the host.
#include <vector>

#include "platform/base64/base64.h"
#include "platform/pool/thread_pool.h"
#include "platform/ui/ui_handoff.h"
#include "video/mjpeg_decoder.h"
#include "video/video_proxy.h"

namespace zentro::video {

// One cycle per call; the next starts from the delivery's completion, so no thread waits
// for the host between cycles.
void VideoProxy::PollSnapshots(Start start) {
    if (start->cancellationSource.stop_requested()) return;
    auto response = GetResponseAsync(*start, platform::http::HttpCompletionOption::ResponseContentRead);
    const auto body = response.ReadAsInputStream();
    PictureText text = std::make_shared<const std::u16string>(StreamToBase64(*body));
    DeliverImage(start, std::move(text)).Then([self = shared_from_this(), start](std::exception_ptr failure) {
        if (!failure) self->PollSnapshots(start);
    });
}

std::u16string VideoProxy::StreamToBase64(platform::http::InputStream& stream) {
    std::vector<std::uint8_t> buffer;
    std::uint8_t chunk[64 * 1024];
    while (const std::size_t n = stream.Read(chunk, {})) buffer.insert(buffer.end(), chunk, chunk + n);
    return platform::EncodeBase64U16(buffer);
}

void VideoProxy::StreamMjpegAsync(Start start) {
    FrameCallback frameCallback = [self = shared_from_this(), start](PictureText text) {
        self->OnFrame(start, std::move(text));
    };
    MJPEGDecoder::DecodeAsync(std::move(frameCallback), start->url, start->user, start->password,
                              start->cancellationSource.get_token(), kChunkSize, kMaxFrameSize);
}

// Posts and returns: the posted item holds the text, and with it the decoder's count of
// this picture, until the user-interface thread has run it.
void VideoProxy::OnFrame(const Start& start, PictureText text) { (void)DeliverImage(start, std::move(text)); }

platform::Completion VideoProxy::DeliverImage(Start start, PictureText text) {
    return platform::RunOnUiThreadAsync([start = std::move(start), text = std::move(text)] {
        static const std::u16string kAbsent;
        if (start->imageCallback) start->imageCallback(text ? *text : kAbsent);
    });
}

}  // namespace zentro::video
