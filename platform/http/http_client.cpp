/*
 * Checks a URL, runs one GET through a Transfer and returns the response, its body either
 * collected in memory or still arriving. Get blocks until the Transfer has the whole body or only
 * the final head, as the caller chose. A response that still streams owns the Transfer until
 * ReadAsInputStream moves it into a TransferStream; the destructor of whichever holds it aborts
 * it. TransferStream hands out views of the Transfer's blocks and goes back to the Transfer only
 * when its block has nothing new.
 */
#include "platform/http/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "platform/http/ascii.h"
#include "platform/http/http_errors.h"
#include "platform/http/transfer.h"
#include "platform/http/transfer_engine.h"
#include "platform/text/encoding.h"

namespace zentro::platform::http {

namespace {

struct UrlCleanup {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextCleanup {
    void operator()(char* s) const { curl_free(s); }
};

// The URL as curl will send it. Only absolute http and https URLs pass; the messages do not
// repeat the URL, which may carry user information.
std::string CheckUrl(std::u16string_view url) {
    if (url.empty()) throw HttpRequestError("The URL is empty.");
    const std::unique_ptr<CURLU, UrlCleanup> parsed(curl_url());
    if (!parsed) throw std::bad_alloc();
    // With no flags set, curl does not guess a missing scheme, so a bare "host/path" fails here.
    if (curl_url_set(parsed.get(), CURLUPART_URL, EncodeUtf8(url).c_str(), 0) != CURLUE_OK)
        throw HttpRequestError("The URL is not a valid absolute URL.");
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        throw HttpRequestError("The URL is not a valid absolute URL.");
    // Takes ownership before the check below, which may throw.
    const std::unique_ptr<char, TextCleanup> schemeText(scheme);
    if (!EqualsNoCase(scheme, "http") && !EqualsNoCase(scheme, "https"))
        throw HttpRequestError("The URL's scheme is not http or https.");
    // Credentials go only where the host gave them, and only when the server asks: never
    // from the URL, which curl would send unasked.
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
        char* given = nullptr;
        // Success means the part is present, and its text must be freed before the throw; an
        // absent part gives an error code and nothing to free.
        if (curl_url_get(parsed.get(), part, &given, 0) == CURLUE_OK) {
            curl_free(given);
            throw HttpRequestError("The URL carries user information, which is not accepted.");
        }
    }
    char* full = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_URL, &full, 0) != CURLUE_OK)
        throw HttpRequestError("The URL is not a valid absolute URL.");
    const std::unique_ptr<char, TextCleanup> fullText(full);
    return full;
}

class TransferStream final : public InputStream {
public:
    explicit TransferStream(std::shared_ptr<Transfer> transfer) : transfer_(std::move(transfer)) {}
    ~TransferStream() override { AbortTransfer(transfer_); }
    TransferStream(const TransferStream&) = delete;
    TransferStream& operator=(const TransferStream&) = delete;

    // Reads are served from the body's blocks as they fill, so small reads cost no lock.
    std::span<const std::uint8_t> ReadView(std::size_t max, const std::stop_token& token) override {
        if (token.stop_requested()) throw OperationCanceledError();
        // A read of nothing must not reach the loop, where it could block.
        if (max == 0) return {};
        for (;;) {
            if (block_) {
                const std::span<const std::uint8_t> published = block_->Published();
                if (pos_ < published.size()) {
                    const std::size_t n = std::min(max, published.size() - pos_);
                    const std::span<const std::uint8_t> view = published.subspan(pos_, n);
                    pos_ += n;
                    unreported_ += n;
                    return view;
                }
            }
            bool resume = false;
            std::shared_ptr<const BodyBlock> next = block_;
            // `next` goes in as the current block, so the Transfer can tell whether that block has
            // grown past pos_ or another is due; when it changes the block it also sets pos_ to 0.
            // The exchange keeps the same bytes from being taken off the unread total twice. With
            // 100,000 bytes published in a first block and a `max` of 65,536, two reads return
            // 65,536 and 34,464, and the third reports 100,000.
            const bool more = transfer_->NextBlock(next, pos_, std::exchange(unreported_, 0), token, resume);
            // NextBlock may return true here without new data, because a paused transfer sends
            // nothing until it is resumed; the loop then calls it again to wait.
            if (resume) ResumeTransfer(transfer_);
            if (next != block_) {
                block_ = std::move(next);  // lets go of the block before, unless a reader holds it
                held_ = block_;
            }
            if (!more) return {};
        }
    }

    const std::shared_ptr<const void>& ViewBlock() const override { return held_; }

private:
    const std::shared_ptr<Transfer> transfer_;
    std::shared_ptr<const BodyBlock> block_;
    // A member of its own because ViewBlock returns a reference, which a conversion of block_
    // could not outlive.
    std::shared_ptr<const void> held_;  // the same block, as readers keep it
    std::size_t pos_ = 0;
    std::size_t unreported_ = 0;  // read since the transfer last heard of it
};

}  // namespace

std::span<const std::uint8_t> MemoryInputStream::ReadView(std::size_t max, const std::stop_token& token) {
    if (token.stop_requested()) throw OperationCanceledError();
    // pos_ never passes the size, so the subtraction cannot wrap; at the end n is 0 and the view
    // is empty.
    const std::size_t n = std::min(max, bytes_.size() - pos_);
    const std::span<const std::uint8_t> view(bytes_.data() + pos_, n);
    pos_ += n;
    return view;
}

HttpResponseMessage::HttpResponseMessage(HttpResponseMessage&&) noexcept = default;
HttpResponseMessage& HttpResponseMessage::operator=(HttpResponseMessage&& other) noexcept {
    if (this == &other) return *this;
    // The response being replaced may still be streaming, and overwriting the pointer would not
    // call AbortTransfer.
    if (transfer_) AbortTransfer(std::move(transfer_));
    status_ = other.status_;
    reason_ = std::move(other.reason_);
    contentType_ = std::move(other.contentType_);
    content_ = std::move(other.content_);
    transfer_ = std::move(other.transfer_);
    return *this;
}

HttpResponseMessage::~HttpResponseMessage() {
    if (transfer_) AbortTransfer(std::move(transfer_));
}

std::unique_ptr<InputStream> HttpResponseMessage::ReadAsInputStream() {
    // The body is given away once. A moved-from optional still holds a value, hence the reset;
    // moving transfer_ leaves it null, so this destructor no longer aborts what the stream reads.
    // A second call gets an empty stream.
    if (content_) {
        auto stream = std::make_unique<MemoryInputStream>(std::move(*content_));
        content_.reset();
        return stream;
    }
    if (transfer_) return std::make_unique<TransferStream>(std::move(transfer_));
    return std::make_unique<MemoryInputStream>(std::vector<std::uint8_t>{});
}

void HttpClient::SetDefaultRequestHeader(std::string name, std::string value) {
    // Setting "accept" replaces an earlier "Accept" instead of sending both.
    std::erase_if(defaultHeaders_, [&](const auto& h) { return EqualsNoCase(h.first, name); });
    defaultHeaders_.emplace_back(std::move(name), std::move(value));
}

HttpResponseMessage HttpClient::Get(std::u16string_view url, HttpCompletionOption completion) const {
    TransferRequest request;
    request.url = CheckUrl(url);
    for (const auto& [name, value] : defaultHeaders_) request.headers.push_back(name + ": " + value);
    if (const auto& c = handler_.ServerCredentials())
        request.credentials.emplace(EncodeUtf8(c->user), EncodeUtf8(c->password));
    request.readWholeBody = completion == HttpCompletionOption::ResponseContentRead;
    request.timeout = timeout_;
    // Checked only for a body read whole; a streamed one may be longer.
    request.maxBodySize = kMaxResponseContentBufferSize;

    HttpResponseMessage response;
    // Stored in the response before the start, so that its destructor aborts the transfer if a
    // wait below throws.
    response.transfer_ = std::make_shared<Transfer>(std::move(request));
    StartTransfer(response.transfer_);
    if (completion == HttpCompletionOption::ResponseContentRead) {
        // Returns once the transfer is done and throws if it failed, so WaitHead has nothing left
        // to wait for.
        response.content_ = response.transfer_->WaitBody();
        const ResponseHead head = response.transfer_->WaitHead();
        response.transfer_.reset();
        response.status_ = head.status;
        response.reason_ = head.reason;
        response.contentType_ = head.contentType;
    } else {
        const ResponseHead head = response.transfer_->WaitHead();
        response.status_ = head.status;
        response.reason_ = head.reason;
        response.contentType_ = head.contentType;
    }
    return response;
}

std::unique_ptr<InputStream> HttpClient::GetInputStream(std::u16string_view url) const {
    // The status is known before the body ends; on a bad one the throw destroys `response`, which
    // aborts the transfer. A 404 without a reason phrase ends the message in "404.", without
    // parentheses.
    HttpResponseMessage response = Get(url, HttpCompletionOption::ResponseHeadersRead);
    if (!response.IsSuccessStatusCode())
        throw HttpRequestError(
            "Response status code does not indicate success: " + std::to_string(response.StatusCode()) +
            (response.ReasonPhrase().empty() ? "" : " (" + response.ReasonPhrase() + ")") + ".");
    return response.ReadAsInputStream();
}

}  // namespace zentro::platform::http
