// Failures of the HTTP client. Messages never carry the URL or any credentials.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace zentro::platform::http {

// Sending failed, no usable response arrived in time, or the status was not a success.
class HttpRequestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A read was cancelled through its token.
class OperationCanceledError : public std::runtime_error {
public:
    OperationCanceledError() : std::runtime_error("The operation was canceled.") {}
};

// A failure's message as UTF-16 (messages are UTF-8 inside the library).
std::u16string Utf16Message(const std::exception& failure);

}  // namespace zentro::platform::http
