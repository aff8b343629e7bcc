// One GET on the transfer engine: its curl handle, the final response's head as the
// header callback finds it, and the body as it arrives. Consumers wait on it from any
// thread; the engine thread alone touches the curl handle after the transfer started.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/http/media_type.h"
#include "platform/sync/mutex.h"

namespace zentro::platform::http {

// Received body bytes in a block of fixed capacity. The engine thread appends and then
// publishes the new size; published bytes never change, so a reader may read them without
// a lock and keep the block past its reads.
class BodyBlock {
public:
    explicit BodyBlock(std::size_t capacity)
        : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(capacity)), capacity_(capacity) {}
    std::span<const std::uint8_t> Published() const {
        return {bytes_.get(), size_.load(std::memory_order_acquire)};
    }
    // Engine side, while no reader holds it or only published bytes are read.
    std::size_t capacity() const { return capacity_; }
    std::size_t Room() const { return capacity_ - size_.load(std::memory_order_relaxed); }
    void Append(std::span<const std::uint8_t> bytes);  // at most Room() bytes
    void Clear() { size_.store(0, std::memory_order_relaxed); }

private:
    const std::unique_ptr<std::uint8_t[]> bytes_;
    const std::size_t capacity_;
    std::atomic<std::size_t> size_{0};
};
class BlockBin;

struct TransferRequest {
    std::string url;
    std::vector<std::string> headers;                                // "Name: value"
    std::optional<std::pair<std::string, std::string>> credentials;  // UTF-8 user, password
    bool readWholeBody = false;
    std::chrono::milliseconds timeout{};
    std::size_t maxBodySize = 0;  // when the whole body is read
};

struct ResponseHead {
    long status = 0;
    std::string reason;
    std::optional<MediaTypeHeader> contentType;
};

class Transfer {
public:
    explicit Transfer(TransferRequest request);  // throws HttpRequestError when curl refuses it
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_.get(); }
    std::chrono::steady_clock::time_point headDeadline() const { return headDeadline_; }
    bool readsWholeBody() const { return request_.readWholeBody; }

    // Engine side.
    bool HeadFinal();
    void Finish(CURLcode result);  // curl's end of the transfer
    void Fail(std::string message);

    // Consumer side; every wait counts as blocking for the pool.
    ResponseHead WaitHead();               // the final head, or throws
    std::vector<std::uint8_t> WaitBody();  // the whole body once done, or throws
    // Called once the reader has read the first `read` bytes of `block` (null at first), all
    // it published, `consumed` of them since its last call: leaves in `block` the block to
    // read on from (the same one when more was appended to it, or the next, from its start);
    // false at the end of the body. `resume` is set when the engine must unpause it; the call
    // then returns without waiting, maybe with nothing more to read.
    bool NextBlock(std::shared_ptr<const BodyBlock>& block, std::size_t& read, std::size_t consumed,
                   const std::stop_token& token, bool& resume);

private:
    struct Block {
        long status = 0;
        std::string reason;
        std::optional<std::string> contentType;
        bool location = false;
        bool challenge = false;
        bool ended = false;  // its blank line arrived
    };
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    void TakeHeader(std::string_view line);
    std::size_t TakeBody(std::span<const std::uint8_t> bytes);
    void OutOfMemory();
    bool ReadyLocked(const std::shared_ptr<const BodyBlock>& block, std::size_t read) const
        ZENTRO_REQUIRES(mutex_);
    bool TakeLocked(std::shared_ptr<const BodyBlock>& block, std::size_t& read) ZENTRO_REQUIRES(mutex_);
    void EndBlock() ZENTRO_REQUIRES(mutex_);
    void MakeFinal() ZENTRO_REQUIRES(mutex_);
    bool Interim(const Block& block) ZENTRO_REQUIRES(mutex_);
    [[noreturn]] void ThrowFailure() ZENTRO_REQUIRES(mutex_);
    void Configure();

    struct EasyCleanup {
        void operator()(CURL* e) const { curl_easy_cleanup(e); }
    };
    struct ListCleanup {
        void operator()(curl_slist* l) const { curl_slist_free_all(l); }
    };

    const TransferRequest request_;
    const std::unique_ptr<CURL, EasyCleanup> easy_;
    std::unique_ptr<curl_slist, ListCleanup> headerList_;
    const std::chrono::steady_clock::time_point headDeadline_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    Mutex mutex_;
    CondVar changed_;
    Block block_ ZENTRO_GUARDED_BY(mutex_);  // the header block being read (engine thread only)
    bool authAnswered_ ZENTRO_GUARDED_BY(mutex_) = false;
    std::optional<ResponseHead> head_ ZENTRO_GUARDED_BY(mutex_);
    std::vector<std::uint8_t> body_ ZENTRO_GUARDED_BY(mutex_);                 // when read whole
    std::shared_ptr<BodyBlock> writing_ ZENTRO_GUARDED_BY(mutex_);             // the block being appended to
    std::deque<std::shared_ptr<BodyBlock>> blocks_ ZENTRO_GUARDED_BY(mutex_);  // not yet read from
    const std::shared_ptr<BlockBin> bin_;
    std::size_t unread_ ZENTRO_GUARDED_BY(mutex_) = 0;
    bool readerWaiting_ ZENTRO_GUARDED_BY(mutex_) = false;
    bool paused_ ZENTRO_GUARDED_BY(mutex_) = false;
    bool done_ ZENTRO_GUARDED_BY(mutex_) = false;
    std::optional<std::string> failure_ ZENTRO_GUARDED_BY(mutex_);
};

}  // namespace zentro::platform::http
