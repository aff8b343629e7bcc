// The video proxy: probes a feed's content type, then polls snapshots or reads a
// motion-JPEG stream, handing every picture to the host as Base64 text on its
// user-interface thread. Host calls replace the latest start; pool tasks read it.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/http_client.h"
#include "platform/pool/completion.h"
#include "platform/sync/mutex.h"
#include "platform/sync/shared_ref.h"
#include "video/callbacks.h"
#include "video/log_line.h"

namespace zentro::video {

class VideoProxy : public std::enable_shared_from_this<VideoProxy> {
public:
    // Sizes given to the decoder.
    static constexpr std::int32_t kChunkSize = 1024;
    static constexpr std::int32_t kMaxFrameSize = 1 << 20;

    static std::shared_ptr<VideoProxy> Create() { return std::make_shared<VideoProxy>(); }

    void Log(std::u16string message);
    void SetLogCallback(LogCallback callback);
    void StartStream(std::u16string url, std::u16string user, std::u16string password, bool flag,
                     ImageCallback callback);
    void StopStream();

private:
    // What one StartStream gave, never changed: every request and delivery of its run reads
    // this whole, so no run pairs one start's URL with another's credentials or callback.
    struct StartRecord {
        std::u16string url;
        std::u16string user;
        std::u16string password;
        ImageCallback imageCallback;  // may be empty
        std::stop_source cancellationSource;
    };
    using Start = std::shared_ptr<const StartRecord>;

    void ProbeAndRun(Start start);
    platform::http::HttpResponseMessage GetResponseAsync(const StartRecord& start,
                                                         platform::http::HttpCompletionOption completion);
    void PollSnapshots(Start start);
    static std::u16string StreamToBase64(platform::http::InputStream& stream);
    void StreamMjpegAsync(Start start);
    void OnFrame(const Start& start, PictureText text);
    void PostWaitingFrames();
    void DeliverWaitingFrames();
    // Completes once the user-interface thread has run the delivery; holds no thread meanwhile.
    platform::Completion DeliverImage(Start start, PictureText text);

    LogCallbackList logCallback;
    platform::SharedRef<StartRecord> latestStart;
    // Stream pictures on their way to the user-interface thread, each with its start.
    platform::Mutex framesMutex;
    std::vector<std::pair<Start, PictureText>> waitingFrames ZENTRO_GUARDED_BY(framesMutex);
    bool framesPosted ZENTRO_GUARDED_BY(framesMutex) = false;
};

}  // namespace zentro::video
