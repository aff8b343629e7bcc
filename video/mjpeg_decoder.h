// The motion-JPEG stream reader: one GET, then the body is cut into JPEG pictures by the
// frame splitter. The multipart framing is never parsed.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

#include "video/callbacks.h"

namespace zentro::video {

class MJPEGDecoder {
public:
    // Pictures of one run being delivered at once; a picture finished beyond that is
    // dropped before it is encoded, so a slow host never makes memory grow.
    static constexpr int kMaxOutstanding = 8;

    // One run, on the calling pool thread, until the stream ends or fails, a read is
    // cancelled or a picture outgrows maxFrameSize; then it throws or returns. Each picture is
    // encoded and its text given to frameCallback on the run's own thread: the callback must
    // only pass the text on, never wait for its delivery. What it throws is dropped.
    static void DecodeAsync(FrameCallback frameCallback, std::u16string url, std::u16string user,
                            std::u16string password, std::optional<std::stop_token> token,
                            std::int32_t chunkSize, std::int32_t maxFrameSize);

    // Posts "MJPEGDecoder: " + message to every callback of the process-wide list.
    static void Log(std::u16string message);
    // Appends to the process-wide list; a null callback changes nothing.
    static void AddLogCallback(LogCallback callback);
};

}  // namespace zentro::video
