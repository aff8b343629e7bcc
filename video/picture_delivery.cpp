// The two modes the probe starts, and the hand-off of each picture to the host.
#include <vector>

#include "platform/base64/base64.h"
#include "platform/pool/thread_pool.h"
#include "platform/ui/ui_handoff.h"
#include "video/mjpeg_decoder.h"
#include "video/video_proxy.h"

namespace zentro::video {

void VideoProxy::PollSnapshots() {
    if (Cancelled()) return;
    do {
        auto response = GetResponseAsync(platform::http::HttpCompletionOption::ResponseContentRead);
        const auto body = response.ReadAsInputStream();
        const PictureText text = std::make_shared<const std::u16string>(StreamToBase64(*body));
        DeliverImage(text);
    } while (!Cancelled());
}

std::u16string VideoProxy::StreamToBase64(platform::http::InputStream& stream) {
    std::vector<std::uint8_t> buffer;
    std::uint8_t chunk[64 * 1024];
    while (const std::size_t n = stream.Read(chunk, {})) buffer.insert(buffer.end(), chunk, chunk + n);
    return platform::EncodeBase64U16(buffer);
}

void VideoProxy::StreamMjpegAsync() {
    FrameCallback frameCallback = [self = shared_from_this()](PictureText text) {
        self->OnFrame(std::move(text));
    };
    const auto source = cancellationSource.Load();
    MJPEGDecoder::DecodeAsync(std::move(frameCallback), url.Value(), user.Value(), password.Value(),
                              source ? source->get_token() : std::stop_token{}, kChunkSize, kMaxFrameSize);
}

// Already on a pool task of its own: the delivery runs right here, and this thread waits in
// it, which is what a delivery on a further task that this one awaits would amount to.
void VideoProxy::OnFrame(PictureText text) { DeliverImage(std::move(text)); }

void VideoProxy::DeliverImage(PictureText text) {
    platform::RunOnUiThreadAsync([self = shared_from_this(), text = std::move(text)] {
        const auto callback = self->imageCallback.Load();
        static const std::u16string kAbsent;
        if (callback && *callback) (*callback)(text ? *text : kAbsent);
    }).Wait();
}

}  // namespace zentro::video
