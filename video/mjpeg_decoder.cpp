#include "video/mjpeg_decoder.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/http/http_client.h"
#include "platform/sync/mutex.h"
#include "video/frame_splitter.h"
#include "video/log_line.h"
#include "video/testing.h"

namespace zentro::video {

namespace {

constexpr char16_t kBadPicture[] = u"We don't care about bad decoded pictures";

std::atomic<long long> handedOff{0};
std::atomic<long long> dropped{0};
std::atomic<int> outstandingNow{0};
std::atomic<int> peakOutstanding{0};

// What the pictures of one run in delivery share: their count, and the texts they leave
// behind, so a picture's text needs no fresh memory. With at most kMaxOutstanding in
// delivery, the run keeps at most that many spares.
struct RunDeliveries {
    RunDeliveries() { spareTexts.reserve(MJPEGDecoder::kMaxOutstanding); }

    std::atomic<int> outstanding{0};
    platform::Mutex mutex;
    std::vector<std::u16string> spareTexts ZENTRO_GUARDED_BY(mutex);
};

// One picture's text in delivery: counted from its completion until the host has had it
// and the last holder lets the text go; its storage then goes back to the run.
class DeliverySlot {
public:
    explicit DeliverySlot(std::shared_ptr<RunDeliveries> run) : run_(std::move(run)) {
        run_->outstanding.fetch_add(1);
        const int now = outstandingNow.fetch_add(1) + 1;
        int peak = peakOutstanding.load();
        while (now > peak && !peakOutstanding.compare_exchange_weak(peak, now)) {
        }
        const platform::MutexLock lock(run_->mutex);
        if (!run_->spareTexts.empty()) {
            text = std::move(run_->spareTexts.back());
            run_->spareTexts.pop_back();
        }
    }
    ~DeliverySlot() {
        if (text.capacity() > 0) {
            const platform::MutexLock lock(run_->mutex);
            run_->spareTexts.push_back(std::move(text));
        }
        run_->outstanding.fetch_sub(1);
        outstandingNow.fetch_sub(1);
    }
    DeliverySlot(const DeliverySlot&) = delete;
    DeliverySlot& operator=(const DeliverySlot&) = delete;

    std::u16string text;

private:
    const std::shared_ptr<RunDeliveries> run_;
};

// Completing a picture: it is encoded at once, on the run's thread, from where it lies (the
// frame buffer or a block of the stream), so both are free again before the next byte is
// scanned; its text goes to the frame callback there too. The callback only queues the text
// for the user-interface thread, so the run never waits for a delivery, and the only thread
// a picture passes to is that one.
class PictureHandOff {
public:
    explicit PictureHandOff(FrameCallback frameCallback)
        : frameCallback_(std::move(frameCallback)), run_(std::make_shared<RunDeliveries>()) {}

    FrameBuffer operator()(Picture picture) const {
        // Only the reader adds to this run's count, so the bound holds exactly.
        if (run_->outstanding.load() >= MJPEGDecoder::kMaxOutstanding) {
            dropped.fetch_add(1);
            return std::move(picture.frame);
        }
        PictureText text;
        {
            auto slot = std::make_shared<DeliverySlot>(run_);
            try {
                platform::EncodeBase64U16(picture.bytes, slot->text);
                text = PictureText(slot, &slot->text);  // the text holds the slot from here on
            } catch (const std::bad_alloc&) {
                MJPEGDecoder::Log(kBadPicture);
            }
        }
        handedOff.fetch_add(1);
        try {
            if (frameCallback_) frameCallback_(std::move(text));
        } catch (...) {
            // A failing callback fails its own picture only; the run goes on.
        }
        return std::move(picture.frame);
    }

private:
    FrameCallback frameCallback_;
    const std::shared_ptr<RunDeliveries> run_;
};

// "user:password" as ASCII; any other character becomes '?'.
std::vector<std::uint8_t> AsciiCredentials(std::u16string_view user, std::u16string_view password) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(user.size() + 1 + password.size());
    const auto add = [&](std::u16string_view text) {
        for (const char16_t c : text) bytes.push_back(c < 0x80 ? static_cast<std::uint8_t>(c) : '?');
    };
    add(user);
    bytes.push_back(':');
    add(password);
    return bytes;
}

}  // namespace

void MJPEGDecoder::DecodeAsync(FrameCallback frameCallback, std::u16string url, std::u16string user,
                               std::u16string password, std::optional<std::stop_token> token,
                               std::int32_t chunkSize, std::int32_t maxFrameSize) {
    const std::stop_token effective = token.value_or(std::stop_token{});  // a default token never stops
    platform::http::HttpClient client{platform::http::HttpClientHandler{}};
    if (!user.empty() && !password.empty())
        client.SetDefaultRequestHeader("Authorization",
                                       "Basic " + platform::EncodeBase64(AsciiCredentials(user, password)));
    // Declared after the client, so released before it.
    const std::unique_ptr<platform::http::InputStream> stream = client.GetInputStream(url);
    if (chunkSize < 0 || maxFrameSize < 0) throw std::length_error("negative buffer size");
    const PictureHandOff handOff(std::move(frameCallback));
    FrameSplitter splitter(maxFrameSize, std::cref(handOff));
    for (;;) {
        // Each read of up to chunkSize bytes is scanned where the stream holds it: the read
        // buffer is a view, which spares a copy of every byte.
        const std::span<const std::uint8_t> readBuffer =
            stream->ReadView(static_cast<std::size_t>(chunkSize), effective);
        if (readBuffer.empty()) return;  // the server ended the body: the run ends
        splitter.ProcessChunk(readBuffer, stream->ViewBlock());
    }
}

void MJPEGDecoder::Log(std::u16string message) {
    PostLogLine(nullptr, DecoderLogCallbacks(), u"MJPEGDecoder: " + message);
}

void MJPEGDecoder::AddLogCallback(LogCallback callback) { DecoderLogCallbacks().Append(std::move(callback)); }

MJPEGDecoderCounts MJPEGDecoderCountsNow() {
    return {handedOff.load(), dropped.load(), outstandingNow.load(), peakOutstanding.load()};
}

void ResetMJPEGDecoderPeak() { peakOutstanding.store(outstandingNow.load()); }

}  // namespace zentro::video
