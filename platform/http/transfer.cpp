#include "platform/http/transfer.h"

#include <algorithm>
#include <cstring>

#include "platform/http/ascii.h"
#include "platform/http/http_client.h"
#include "platform/http/http_errors.h"
#include "platform/pool/thread_pool.h"

namespace zentro::platform::http {

namespace {

// Unread streamed bytes beyond this pause the transfer until the reader catches up.
constexpr std::size_t kStreamBuffer = 4 << 20;
// curl's receive buffer: small enough to stay in the core's cache between the kernel's copy
// into it and ours out of it.
constexpr long kReceiveBuffer = 256 * 1024;
constexpr long kMaxRedirects = 10;
constexpr std::size_t kSpareBlocks = 4;  // body blocks kept for reuse
// Large, so that most pictures of a stream lie whole in one block.
constexpr std::size_t kBlockSize = 1 << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

Mutex caFileMutex;
std::string caFile ZENTRO_GUARDED_BY(caFileMutex);  // empty: the system's certificates

std::string CaFile() {
    const MutexLock lock(caFileMutex);
    return caFile;
}

template <class T>
void SetOption(CURL* easy, CURLoption option, T value) {
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw HttpRequestError("The HTTP client could not be configured.");
}

}  // namespace

// Body blocks for reuse. A block comes back when its last holder lets go of it, which may be
// a picture's delivery on another thread after the transfer is gone.
class BlockBin : public std::enable_shared_from_this<BlockBin> {
public:
    std::shared_ptr<BodyBlock> Take(std::size_t capacity) {
        std::unique_ptr<BodyBlock> block;
        {
            const MutexLock lock(mutex_);
            if (!spare_.empty() && spare_.back()->capacity() >= capacity) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (block)
            block->Clear();
        else
            block = std::make_unique<BodyBlock>(capacity);
        return {block.release(), [bin = shared_from_this()](BodyBlock* given) { bin->Give(given); }};
    }

private:
    void Give(BodyBlock* given) {
        std::unique_ptr<BodyBlock> block(given);
        const MutexLock lock(mutex_);
        if (spare_.size() < kSpareBlocks) spare_.push_back(std::move(block));
    }

    Mutex mutex_;
    std::vector<std::unique_ptr<BodyBlock>> spare_ ZENTRO_GUARDED_BY(mutex_);
};

void BodyBlock::Append(std::span<const std::uint8_t> bytes) {
    const std::size_t size = size_.load(std::memory_order_relaxed);
    std::memcpy(bytes_.get() + size, bytes.data(), bytes.size());
    size_.store(size + bytes.size(), std::memory_order_release);
}

void SetCaFileForTesting(std::string path) {
    const MutexLock lock(caFileMutex);
    caFile = std::move(path);
}

namespace {
// curl_global_init is not thread-safe; run it once, before the first handle.
CURL* NewEasyHandle() {
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialized ? curl_easy_init() : nullptr;
}
}  // namespace

Transfer::Transfer(TransferRequest request)
    : request_(std::move(request)),
      easy_(NewEasyHandle()),
      headDeadline_(std::chrono::steady_clock::now() + request_.timeout),
      bin_(std::make_shared<BlockBin>()) {
    if (!easy_) throw HttpRequestError("The HTTP client could not be created.");
    Configure();
}

void Transfer::Configure() {
    CURL* const e = easy_.get();
    SetOption(e, CURLOPT_URL, request_.url.c_str());
    SetOption(e, CURLOPT_HTTPGET, 1L);
    SetOption(e, CURLOPT_NOSIGNAL, 1L);
    SetOption(e, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(e, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    SetOption(e, CURLOPT_UNRESTRICTED_AUTH, 0L);  // no credentials to another host
    SetOption(e, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const std::string ca = CaFile(); !ca.empty()) {
        SetOption(e, CURLOPT_CAINFO, ca.c_str());  // copied by curl
        SetOption(e, CURLOPT_PROXY_CAINFO, ca.c_str());
    }
    // A proxy from the environment tunnels https: its own answer to CONNECT is no response of
    // the server's, so it never reaches the header callback.
    SetOption(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    SetOption(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    SetOption(e, CURLOPT_ERRORBUFFER, errorBuffer_);
    SetOption(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    SetOption(e, CURLOPT_HEADERDATA, static_cast<void*>(this));
    SetOption(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    SetOption(e, CURLOPT_WRITEDATA, static_cast<void*>(this));
    SetOption(e, CURLOPT_PRIVATE, static_cast<void*>(this));
    SetOption(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.timeout.count()));
    // The whole-body bound covers the transfer; a streamed body has no end, so the engine
    // bounds only the wait for its head.
    if (request_.readWholeBody) SetOption(e, CURLOPT_TIMEOUT_MS, static_cast<long>(request_.timeout.count()));
    for (const auto& header : request_.headers) {
        curl_slist* const grown = curl_slist_append(headerList_.get(), header.c_str());
        if (!grown) throw std::bad_alloc();
        (void)headerList_.release();
        headerList_.reset(grown);
    }
    if (headerList_) SetOption(e, CURLOPT_HTTPHEADER, headerList_.get());
    if (request_.credentials) {
        // Challenge-driven: with more than one scheme allowed, curl asks first.
        SetOption(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
        SetOption(e, CURLOPT_USERNAME, request_.credentials->first.c_str());
        SetOption(e, CURLOPT_PASSWORD, request_.credentials->second.c_str());
    }
}

// Nothing may be thrown through curl, which is C: memory running out ends the transfer.
std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const auto transfer = static_cast<Transfer*>(self);
    try {
        transfer->TakeHeader(std::string_view(data, size * count));
        return size * count;
    } catch (const std::bad_alloc&) {
        transfer->OutOfMemory();
        return 0;
    }
}

std::size_t Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    const auto transfer = static_cast<Transfer*>(self);
    try {
        return transfer->TakeBody(std::span(reinterpret_cast<const std::uint8_t*>(data), size * count));
    } catch (const std::bad_alloc&) {
        transfer->OutOfMemory();
        return 0;
    }
}

void Transfer::OutOfMemory() {
    static const char kMessage[] = "The HTTP client ran out of memory.";
    const MutexLock lock(mutex_);
    try {
        if (!failure_) failure_ = kMessage;
    } catch (const std::bad_alloc&) {
        // The transfer still ends, with curl's own message.
    }
}

// Interim blocks (1xx, a redirect curl follows, the challenge before an authenticated
// retry) come through here too; the final head is the block after them.
void Transfer::TakeHeader(std::string_view line) {
    const MutexLock lock(mutex_);
    if (head_) return;  // trailers
    if (line.starts_with("HTTP/")) {
        block_ = Block{};
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view rest = line.substr(space + 1);
            block_.status = std::atol(std::string(rest.substr(0, 3)).c_str());
            if (rest.size() > 4) block_.reason = std::string(Trim(rest.substr(4)));
        }
        return;
    }
    const std::string_view field = Trim(line);
    if (field.empty()) {
        EndBlock();
        return;
    }
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = field.substr(0, colon);
    const std::string_view value = Trim(field.substr(colon + 1));
    const auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };
    if (is("content-type"))
        block_.contentType = std::string(value);
    else if (is("location"))
        block_.location = true;
    else if (is("www-authenticate") &&
             (StartsWithNoCase(value, "basic") || StartsWithNoCase(value, "digest")))
        block_.challenge = true;
    return;
}

bool Transfer::Interim(const Block& block) {
    if (block.status < 200) return true;
    if (block.status >= 300 && block.status < 400 && block.location) {
        authAnswered_ = false;  // a new target may challenge anew
        return true;
    }
    if (block.status == 401 && request_.credentials && block.challenge && !authAnswered_) {
        authAnswered_ = true;
        return true;
    }
    return false;
}

void Transfer::EndBlock() {
    block_.ended = true;
    if (!Interim(block_)) MakeFinal();
}

void Transfer::MakeFinal() {
    ResponseHead head{block_.status, block_.reason, std::nullopt};
    if (block_.contentType) head.contentType = ParseMediaTypeHeader(*block_.contentType);
    head_ = std::move(head);
    changed_.NotifyAll();
}

std::size_t Transfer::TakeBody(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<BodyBlock> target;
    {
        const MutexLock lock(mutex_);
        if (!head_) MakeFinal();  // a block guessed interim that curl did not answer
        if (request_.readWholeBody) {
            if (bytes.size() > request_.maxBodySize - std::min(body_.size(), request_.maxBodySize)) {
                failure_ = "The response body is larger than the " + std::to_string(request_.maxBodySize) +
                           " bytes the client reads into memory.";
                return 0;  // ends the transfer
            }
            body_.insert(body_.end(), bytes.begin(), bytes.end());
            return bytes.size();
        }
        if (unread_ >= kStreamBuffer) {
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (writing_ && writing_->Room() >= bytes.size()) target = writing_;
    }
    // curl hands the body on in pieces of at most 16 KiB: appended to one large block, they
    // cost the reader a lock only when it has read all there is.
    const bool fresh = !target;
    if (fresh) target = bin_->Take(std::max(kBlockSize, bytes.size()));
    target->Append(bytes);  // outside the lock: the reader goes on meanwhile
    const MutexLock lock(mutex_);
    if (fresh) {
        writing_ = target;
        blocks_.push_back(std::move(target));
    }
    unread_ += bytes.size();
    if (readerWaiting_) changed_.NotifyAll();
    return bytes.size();
}

bool Transfer::HeadFinal() {
    const MutexLock lock(mutex_);
    return head_.has_value();
}

void Transfer::Finish(CURLcode result) {
    const MutexLock lock(mutex_);
    if (done_) return;
    done_ = true;
    if (result != CURLE_OK) {
        if (!failure_) failure_ = errorBuffer_[0] ? std::string(errorBuffer_) : curl_easy_strerror(result);
    } else if (!head_) {
        // curl ends a response cut inside its head as a success.
        if (block_.ended)
            MakeFinal();
        else
            failure_ = block_.status != 0 ? "The connection closed before the response headers ended."
                                          : "The server sent no response.";
    }
    changed_.NotifyAll();
}

void Transfer::Fail(std::string message) {
    const MutexLock lock(mutex_);
    if (done_) return;
    done_ = true;
    if (!failure_) failure_ = std::move(message);
    changed_.NotifyAll();
}

void Transfer::ThrowFailure() { throw HttpRequestError(failure_.value_or("The request failed.")); }

ResponseHead Transfer::WaitHead() {
    MutexLock lock(mutex_);
    if (!head_ && !done_) {
        const BlockingScope blocking;
        while (!head_ && !done_) changed_.Wait(lock);
    }
    if (!head_) ThrowFailure();
    return *head_;
}

std::vector<std::uint8_t> Transfer::WaitBody() {
    MutexLock lock(mutex_);
    if (!done_) {
        const BlockingScope blocking;
        while (!done_) changed_.Wait(lock);
    }
    if (failure_) ThrowFailure();
    return std::move(body_);
}

// More to read: in the reader's block, or in the next one once the engine writes elsewhere.
bool Transfer::ReadyLocked(const std::shared_ptr<const BodyBlock>& block, std::size_t read) const {
    if (block && block->Published().size() > read) return true;
    return (!block || block != writing_) && !blocks_.empty();
}

bool Transfer::TakeLocked(std::shared_ptr<const BodyBlock>& block, std::size_t& read) {
    if (block && block->Published().size() > read) return true;
    if ((block && block == writing_) || blocks_.empty()) {
        if (failure_) ThrowFailure();
        return false;  // done: the end of the body
    }
    block = std::move(blocks_.front());
    blocks_.pop_front();
    read = 0;
    return true;
}

bool Transfer::NextBlock(std::shared_ptr<const BodyBlock>& block, std::size_t& read, std::size_t consumed,
                         const std::stop_token& token, bool& resume) {
    resume = false;
    if (token.stop_requested()) throw OperationCanceledError();
    {
        const MutexLock lock(mutex_);
        unread_ -= consumed;
        if (paused_ && unread_ <= kStreamBuffer / 2) {
            paused_ = false;
            resume = true;
        }
        if (ReadyLocked(block, read) || done_) return TakeLocked(block, read);
        // A paused transfer sends nothing until the caller has resumed it: no wait before.
        if (resume) return true;
    }
    // No spin before the sleep: a reader that keeps up with the stream would spin on every
    // block, on a core the stream's other threads could use.
    const BlockingScope blocking;
    // Wakes the wait at once; destroyed after the lock below, it waits for a callback
    // that is already running.
    const std::stop_callback wake(token, [this] {
        const MutexLock lock(mutex_);
        changed_.NotifyAll();
    });
    MutexLock lock(mutex_);
    readerWaiting_ = true;
    while (!ReadyLocked(block, read) && !done_ && !token.stop_requested()) changed_.Wait(lock);
    readerWaiting_ = false;
    if (token.stop_requested()) throw OperationCanceledError();
    return TakeLocked(block, read);
}

}  // namespace zentro::platform::http
