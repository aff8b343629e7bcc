/*
 * Carries the host's start and stop calls to a pool task and brings log lines and found
 * controllers back on the user-interface thread. The task sends the SSDP request before the
 * broadcast probe, so a throw from the first skips the second. Posted work holds a shared
 * reference to the finder.
 */
#include "finder/zt_finder.h"

#include <stdexcept>

#include "platform/pool/thread_pool.h"
#include "platform/text/encoding.h"
#include "platform/ui/ui_handoff.h"

namespace zentro::finder {

namespace {

constexpr std::u16string_view kLogPrefix = u"NativeZentroFinder: ";
constexpr std::u16string_view kSearchFailed = u"Error, couldn't find Zentros! ";

// Rethrowing gives access to the exception's type and text, so `failure` must not be null.
std::u16string FailureMessage(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return platform::DecodeUtf8(std::string_view(e.what()));
    } catch (...) {
        return u"unknown failure";
    }
}

}  // namespace

void ZTFinder::Log(std::u16string message) {
    // The line is put together, and the list read, on the user-interface thread at delivery.
    platform::PostToUiThread([self = shared_from_this(), message = std::move(message)] {
        if (!self->logCallback.Empty()) self->logCallback(std::u16string(kLogPrefix) + message);
    });
}

void ZTFinder::SetLogCallback(LogCallback callback) { logCallback.Append(std::move(callback)); }

void ZTFinder::StartSearch(FoundCallback callback) {
    // Copies of a stop_source share one state, so a stop requested through the field also cancels
    // the token given to the task below.
    const std::stop_source source;
    cancellationSource.Replace(source);
    try {
        foundCallback.Append(std::move(callback));
        platform::RunAsync([self = shared_from_this()] { self->RunSearch(); }, source.get_token());
    } catch (...) {
        Log(std::u16string(kSearchFailed) + FailureMessage(std::current_exception()));
    }
}

void ZTFinder::StopSearch(StopSearchCallback callback) {
    StopOnRelease();
    if (!callback) throw std::invalid_argument("StopSearch needs a callback");
    // Runs on the caller's thread straight after the stop request; an SSDP exchange may still be
    // waiting for a last datagram.
    callback(true);
}

void ZTFinder::RunSearch() {
    try {
        SendSsdpSearch();
        BroadcastSearch();
    } catch (...) {
        Log(std::u16string(kSearchFailed) + FailureMessage(std::current_exception()));
    }
}

platform::Completion ZTFinder::Report(std::u16string name, std::u16string address) {
    return platform::RunOnUiThreadAsync(
        [self = shared_from_this(), name = std::move(name), address = std::move(address)] {
            if (!self->foundCallback.Empty()) self->foundCallback(name, address);
        });
}

void ZTFinder::StopOnRelease() {
    // Before the first start the source has no stop state and there is nothing to cancel.
    // Otherwise request_stop runs the registered watches on this thread before it returns.
    if (std::stop_source source = cancellationSource.Get(); source.stop_possible()) source.request_stop();
}

}  // namespace zentro::finder
