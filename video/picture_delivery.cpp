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

// Queues and returns: the queue holds the text, and with it the decoder's count of this
// picture, until the user-interface thread has delivered it. One posted item delivers every
// picture waiting when it runs, so pictures that come close together cost the host one
// wake-up, not one each.
void VideoProxy::OnFrame(const Start& start, PictureText text) {
    {
        const platform::MutexLock lock(framesMutex);
        waitingFrames.emplace_back(start, std::move(text));
        if (framesPosted) return;
        framesPosted = true;
    }
    PostWaitingFrames();
}

void VideoProxy::PostWaitingFrames() {
    try {
        (void)platform::RunOnUiThreadAsync([self = shared_from_this()] { self->DeliverWaitingFrames(); });
    } catch (...) {
        // Nowhere to deliver: the waiting pictures are dropped, as a refused post drops one.
        std::vector<std::pair<Start, PictureText>> dropped;
        const platform::MutexLock lock(framesMutex);
        dropped.swap(waitingFrames);
        framesPosted = false;
    }
}

// On the user-interface thread: the pictures waiting now, in order; later ones go to an item
// posted behind whatever else the host was given meanwhile.
void VideoProxy::DeliverWaitingFrames() {
    static const std::u16string kAbsent;
    std::vector<std::pair<Start, PictureText>> frames;
    {
        const platform::MutexLock lock(framesMutex);
        frames.swap(waitingFrames);
    }
    for (auto& [start, text] : frames) {
        try {
            if (start->imageCallback) start->imageCallback(text ? *text : kAbsent);
        } catch (...) {
            // A failing callback fails its own delivery only.
        }
        text.reset();  // no longer in delivery
    }
    {
        const platform::MutexLock lock(framesMutex);
        if (waitingFrames.empty()) {
            framesPosted = false;
            return;
        }
    }
    PostWaitingFrames();
}

platform::Completion VideoProxy::DeliverImage(Start start, PictureText text) {
    return platform::RunOnUiThreadAsync([start = std::move(start), text = std::move(text)] {
        static const std::u16string kAbsent;
        if (start->imageCallback) start->imageCallback(text ? *text : kAbsent);
    });
}

}  // namespace zentro::video
