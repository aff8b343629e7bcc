// The HTTP client: one GET per call, completing after the final response's headers or
// after its whole body. Calls block their (pool) thread as a BlockingScope wait.
// Credentials of the handler are offered only when the server asks for them, and never
// to another host after a redirect, nor taken from a URL's user information, which fails the
// request unsent. TLS certificates are verified; nothing is cached. Proxies are those the
// environment names, as libcurl reads them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/http/input_stream.h"
#include "platform/http/media_type.h"

namespace zentro::platform::http {

class Transfer;

struct HttpCredentials {
    std::u16string user;
    std::u16string password;
};

class HttpClientHandler {
public:
    void SetServerCredentials(HttpCredentials credentials) { credentials_ = std::move(credentials); }
    const std::optional<HttpCredentials>& ServerCredentials() const { return credentials_; }

private:
    std::optional<HttpCredentials> credentials_;
};

enum class HttpCompletionOption { ResponseContentRead, ResponseHeadersRead };

class HttpResponseMessage {
public:
    HttpResponseMessage(HttpResponseMessage&&) noexcept;
    HttpResponseMessage& operator=(HttpResponseMessage&&) noexcept;
    ~HttpResponseMessage();  // abandons a body still streaming

    long StatusCode() const { return status_; }
    const std::string& ReasonPhrase() const { return reason_; }
    bool IsSuccessStatusCode() const { return status_ >= 200 && status_ <= 299; }
    // None when the response had no Content-Type or one that is not a media type.
    const std::optional<MediaTypeHeader>& ContentType() const { return contentType_; }
    // The body from where it stands; once per response.
    std::unique_ptr<InputStream> ReadAsInputStream();

private:
    friend class HttpClient;
    HttpResponseMessage() = default;

    long status_ = 0;
    std::string reason_;
    std::optional<MediaTypeHeader> contentType_;
    std::optional<std::vector<std::uint8_t>> content_;  // when read whole
    std::shared_ptr<Transfer> transfer_;                // when streamed
};

class HttpClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{100'000};
    static constexpr std::size_t kMaxResponseContentBufferSize = 32u << 20;

    explicit HttpClient(HttpClientHandler handler = {}) : handler_(std::move(handler)) {}

    // Sent with every request of this client.
    void SetDefaultRequestHeader(std::string name, std::string value);
    // Bounds a request up to its headers, or up to the end of its body when it is read whole.
    void SetTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }

    // Any status is a result. Throws HttpRequestError when sending or receiving fails.
    HttpResponseMessage Get(std::u16string_view url, HttpCompletionOption completion) const;
    // The body of a response with a status from 200 to 299; any other status throws.
    std::unique_ptr<InputStream> GetInputStream(std::u16string_view url) const;

private:
    HttpClientHandler handler_;
    std::vector<std::pair<std::string, std::string>> defaultHeaders_;
    std::chrono::milliseconds timeout_ = kDefaultTimeout;
};

// For tests only: verify servers against the CA certificates in this PEM file instead of
// the system's; empty gives the system's back.
void SetCaFileForTesting(std::string path);

}  // namespace zentro::platform::http
