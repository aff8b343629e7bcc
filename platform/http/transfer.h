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
    // Moves the oldest unread piece of the body into `chunk`, whose old storage is reused;
    // false at the end of the body. `resume` is set when the engine must unpause it.
    bool NextChunk(std::vector<std::uint8_t>& chunk, const std::stop_token& token, bool& resume);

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
    bool TakeLocked(std::vector<std::uint8_t>& chunk, bool& resume) ZENTRO_REQUIRES(mutex_);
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
    std::vector<std::uint8_t> body_ ZENTRO_GUARDED_BY(mutex_);                // when read whole
    std::deque<std::vector<std::uint8_t>> chunks_ ZENTRO_GUARDED_BY(mutex_);  // streamed, unread
    std::vector<std::vector<std::uint8_t>> spare_ ZENTRO_GUARDED_BY(mutex_);
    std::size_t unread_ ZENTRO_GUARDED_BY(mutex_) = 0;
    bool readerWaiting_ ZENTRO_GUARDED_BY(mutex_) = false;
    std::atomic<bool> arrived_{false};  // a chunk came since the reader found none
    bool paused_ ZENTRO_GUARDED_BY(mutex_) = false;
    bool done_ ZENTRO_GUARDED_BY(mutex_) = false;
    std::optional<std::string> failure_ ZENTRO_GUARDED_BY(mutex_);
};

}  // namespace zentro::platform::http
