#include "video/mjpeg_decoder.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/base64/base64.h"
#include "platform/http/http_client.h"
#include "platform/pool/thread_pool.h"
#include "video/log_line.h"

namespace zentro::video {

namespace {

LogCallbackList logCallback;  // process-wide; only grows
constexpr char16_t kBadPicture[] = u"We don't care about bad decoded pictures";

std::atomic<long long> handedOff{0};
std::atomic<long long> dropped{0};
std::atomic<int> outstandingNow{0};
std::atomic<int> peakOutstanding{0};

// What the pictures of one run in delivery share: their count, and buffers for their
// copies that are reused, so a copy needs no fresh memory.
struct RunDeliveries {
    std::atomic<int> outstanding{0};
    std::mutex mutex;
    std::vector<std::vector<std::uint8_t>> spareCopies;
    std::vector<std::u16string> spareTexts;
};

// One picture in delivery, with its copy and its text: counted from its completion until
// its pool task is done and its text released.
class DeliverySlot {
public:
    explicit DeliverySlot(std::shared_ptr<RunDeliveries> run) : run_(std::move(run)) {
        run_->outstanding.fetch_add(1);
        const int now = outstandingNow.fetch_add(1) + 1;
        int peak = peakOutstanding.load();
        while (now > peak && !peakOutstanding.compare_exchange_weak(peak, now)) {
        }
        const std::lock_guard lock(run_->mutex);
        if (!run_->spareCopies.empty()) {
            copy_ = std::move(run_->spareCopies.back());
            run_->spareCopies.pop_back();
        }
        if (!run_->spareTexts.empty()) {
            text_ = std::move(run_->spareTexts.back());
            run_->spareTexts.pop_back();
        }
    }
    ~DeliverySlot() {
        {
            const std::lock_guard lock(run_->mutex);
            if (copy_.capacity() > 0) run_->spareCopies.push_back(std::move(copy_));
            if (text_.capacity() > 0) run_->spareTexts.push_back(std::move(text_));
        }
        run_->outstanding.fetch_sub(1);
        outstandingNow.fetch_sub(1);
    }
    DeliverySlot(const DeliverySlot&) = delete;
    DeliverySlot& operator=(const DeliverySlot&) = delete;

    // False when memory ran out.
    bool Copy(std::span<const std::uint8_t> picture) {
        try {
            copy_.assign(picture.begin(), picture.end());
            copied_ = true;
        } catch (const std::bad_alloc&) {
        }
        return copied_;
    }
    bool copied() const { return copied_; }
    // The copy's Base64 text, which lives as long as this slot; null when memory ran out.
    static PictureText Encode(const std::shared_ptr<DeliverySlot>& slot) {
        if (!slot->copied_) return nullptr;
        try {
            platform::EncodeBase64U16(slot->copy_, slot->text_);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        return PictureText(slot, &slot->text_);
    }

private:
    const std::shared_ptr<RunDeliveries> run_;
    std::vector<std::uint8_t> copy_;
    std::u16string text_;
    bool copied_ = false;
};

// Completing a picture: copy it (frameBuffer is then free for the next one) and hand the
// copy to a pool task the run does not wait for, which encodes it and calls the frame
// callback. Encoding there keeps the reader on the stream while other cores encode.
class PictureHandOff {
public:
    explicit PictureHandOff(FrameCallback frameCallback) : frameCallback_(std::move(frameCallback)) {}

    void operator()(std::span<const std::uint8_t> picture) const {
        // Only the reader adds to this run's count, so the bound holds exactly.
        if (run_->outstanding.load() >= MJPEGDecoder::kMaxOutstanding) {
            dropped.fetch_add(1);
            return;
        }
        auto slot = std::make_shared<DeliverySlot>(run_);
        if (!slot->Copy(picture)) MJPEGDecoder::Log(kBadPicture);
        handedOff.fetch_add(1);
        platform::RunAsync([callback = frameCallback_, slot = std::move(slot)]() mutable {
            PictureText text = DeliverySlot::Encode(slot);
            if (!text && slot->copied()) MJPEGDecoder::Log(kBadPicture);
            slot.reset();  // the text holds the slot from here on
            if (callback) callback(std::move(text));
        });
    }

private:
    FrameCallback frameCallback_;
    const std::shared_ptr<RunDeliveries> run_ = std::make_shared<RunDeliveries>();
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
    // Left unfilled: only bytes a picture has written are read, and a stream start need
    // not touch a whole megabyte of pages.
    const auto frameStorage =
        std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(maxFrameSize));
    const std::span<std::uint8_t> frameBuffer(frameStorage.get(), static_cast<std::size_t>(maxFrameSize));
    std::int32_t frameLength = 0;
    bool inFrame = false;
    std::uint8_t previousByte = 0;
    std::uint8_t currentByte = 0;
    const PictureHandOff handOff(std::move(frameCallback));
    const PictureSink complete = std::cref(handOff);
    for (;;) {
        // Each read of up to chunkSize bytes is scanned where the stream holds it: the read
        // buffer is a view, which spares a copy of every byte.
        const std::span<const std::uint8_t> readBuffer =
            stream->ReadView(static_cast<std::size_t>(chunkSize), effective);
        if (readBuffer.empty()) return;  // the server ended the body: the run ends
        ProcessChunk(complete, frameBuffer, frameLength, static_cast<std::int32_t>(readBuffer.size()),
                     readBuffer, inFrame, previousByte, currentByte);
    }
}

void MJPEGDecoder::Log(std::u16string message) {
    PostLogLine(nullptr, logCallback, u"MJPEGDecoder: " + message);
}

void MJPEGDecoder::AddLogCallback(LogCallback callback) {
    if (!callback) return;
    Append(logCallback, callback);
}

MJPEGDecoder::Counts MJPEGDecoder::CountsNow() {
    return {handedOff.load(), dropped.load(), outstandingNow.load(), peakOutstanding.load()};
}

void MJPEGDecoder::ResetPeak() { peakOutstanding.store(outstandingNow.load()); }

}  // namespace zentro::video
