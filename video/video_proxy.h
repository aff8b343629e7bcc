// The video proxy: probes a feed's content type, then polls snapshots or reads a
// motion-JPEG stream, handing every picture to the host as Base64 text on its
// user-interface thread. Fields are replaced by host calls and read by pool tasks.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/http/http_client.h"
#include "video/atomic_ref.h"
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
    void ProbeAndRun();
    platform::http::HttpResponseMessage GetResponseAsync(platform::http::HttpCompletionOption completion);
    void PollSnapshots();
    static std::u16string StreamToBase64(platform::http::InputStream& stream);
    void StreamMjpegAsync();
    void OnFrame(PictureText text);
    void DeliverImage(PictureText text);
    bool Cancelled() const;  // the current source's state

    AtomicRef<ImageCallback> imageCallback;
    LogCallbackList logCallback;
    AtomicRef<std::stop_source> cancellationSource;
    AtomicRef<std::u16string> url;
    AtomicRef<std::u16string> user;
    AtomicRef<std::u16string> password;
};

}  // namespace zentro::video
