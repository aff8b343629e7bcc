#include "video/mjpeg_decoder.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/http/http_client.h"
#include "platform/pool/thread_pool.h"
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

// What the pictures of one run in delivery share: their count, and the spare frame buffers
// and texts they leave behind, so a picture needs no fresh memory. With at most
// kMaxOutstanding in delivery, the run holds at most that many spares of each.
struct RunDeliveries {
    // Room for every buffer the run can have, so giving one back never allocates: one in the
    // splitter and one per picture in delivery.
    explicit RunDeliveries(std::int32_t frameSize) : maxFrameSize(frameSize) {
        spareFrames.reserve(MJPEGDecoder::kMaxOutstanding + 1);
        spareTexts.reserve(MJPEGDecoder::kMaxOutstanding);
    }

    // A spare frame buffer, or a new one; throws std::bad_alloc when memory ran out.
    FrameBuffer TakeFrame() {
        {
            const platform::MutexLock lock(mutex);
            if (!spareFrames.empty()) {
                FrameBuffer frame = std::move(spareFrames.back());
                spareFrames.pop_back();
                return frame;
            }
        }
        return NewFrameBuffer(maxFrameSize);
    }

    const std::int32_t maxFrameSize;
    std::atomic<int> outstanding{0};
    platform::Mutex mutex;
    std::vector<FrameBuffer> spareFrames ZENTRO_GUARDED_BY(mutex);
    std::vector<std::u16string> spareTexts ZENTRO_GUARDED_BY(mutex);
};

// One picture in delivery, where it lies (a frame buffer or a shared block of the stream),
// with its text: counted from its completion until its pool task is done and its text
// released.
class DeliverySlot {
public:
    DeliverySlot(std::shared_ptr<RunDeliveries> run, Picture picture)
        : run_(std::move(run)), picture_(std::move(picture)), holdsPicture_(!picture_.bytes.empty()) {
        run_->outstanding.fetch_add(1);
        const int now = outstandingNow.fetch_add(1) + 1;
        int peak = peakOutstanding.load();
        while (now > peak && !peakOutstanding.compare_exchange_weak(peak, now)) {
        }
        const platform::MutexLock lock(run_->mutex);
        if (!run_->spareTexts.empty()) {
            text_ = std::move(run_->spareTexts.back());
            run_->spareTexts.pop_back();
        }
    }
    ~DeliverySlot() {
        {
            const platform::MutexLock lock(run_->mutex);
            if (picture_.frame) run_->spareFrames.push_back(std::move(picture_.frame));
            if (text_.capacity() > 0) run_->spareTexts.push_back(std::move(text_));
        }
        run_->outstanding.fetch_sub(1);
        outstandingNow.fetch_sub(1);
    }
    DeliverySlot(const DeliverySlot&) = delete;
    DeliverySlot& operator=(const DeliverySlot&) = delete;

    bool holdsPicture() const { return holdsPicture_; }
    // The picture's Base64 text, which lives as long as this slot; null without a picture
    // or when memory ran out. The picture's storage is let go at once (a frame buffer back
    // to the run's spares), so only pictures being encoded hold one, not those waiting for
    // the host.
    static PictureText Encode(const std::shared_ptr<DeliverySlot>& slot) {
        if (!slot->holdsPicture_) return nullptr;
        bool encoded = true;
        try {
            platform::EncodeBase64U16(slot->picture_.bytes, slot->text_);
        } catch (const std::bad_alloc&) {
            encoded = false;
        }
        Picture done = std::exchange(slot->picture_, Picture{});
        if (done.frame) {
            const platform::MutexLock lock(slot->run_->mutex);
            slot->run_->spareFrames.push_back(std::move(done.frame));
        }
        return encoded ? PictureText(slot, &slot->text_) : nullptr;
    }

private:
    const std::shared_ptr<RunDeliveries> run_;
    Picture picture_;
    const bool holdsPicture_;
    std::u16string text_;
};

// Completing a picture: it goes to a pool task the run does not wait for, which encodes it
// and calls the frame callback; when it took the frame buffer, a spare takes its place in
// the run. Encoding there keeps the reader on the stream while other cores encode.
class PictureHandOff {
public:
    PictureHandOff(FrameCallback frameCallback, std::int32_t maxFrameSize)
        : frameCallback_(std::move(frameCallback)), run_(std::make_shared<RunDeliveries>(maxFrameSize)) {}

    FrameBuffer operator()(Picture picture) const {
        // Only the reader adds to this run's count, so the bound holds exactly.
        if (run_->outstanding.load() >= MJPEGDecoder::kMaxOutstanding) {
            dropped.fetch_add(1);
            return std::move(picture.frame);
        }
        FrameBuffer next;
        if (picture.frame) {
            try {
                next = run_->TakeFrame();
            } catch (const std::bad_alloc&) {
            }
            if (!next) {
                // Without a spare the run keeps this buffer, and the picture goes on without
                // its text.
                MJPEGDecoder::Log(kBadPicture);
                next = std::move(picture.frame);
                picture = Picture{};
            }
        }
        auto slot = std::make_shared<DeliverySlot>(run_, std::move(picture));
        handedOff.fetch_add(1);
        platform::RunAsync([callback = frameCallback_, slot = std::move(slot)]() mutable {
            PictureText text = DeliverySlot::Encode(slot);
            if (!text && slot->holdsPicture()) MJPEGDecoder::Log(kBadPicture);
            slot.reset();  // the text holds the slot from here on
            if (callback) callback(std::move(text));
        });
        return next;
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
    const PictureHandOff handOff(std::move(frameCallback), maxFrameSize);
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
