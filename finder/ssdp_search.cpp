// The SSDP search: one M-SEARCH to the multicast group, then one receive at a time on the
// same socket until a datagram without the maker's marker, or the first report after a stop.
#include <chrono>
#include <memory>
#include <string>

#include "finder/replies.h"
#include "finder/zt_finder.h"
#include "platform/net/udp_socket.h"
#include "platform/pool/thread_pool.h"
#include "platform/pool/timer.h"
#include "platform/sync/mutex.h"
#include "platform/text/encoding.h"

namespace zentro::finder {

namespace {

constexpr char kGroupAddress[] = "239.255.255.250";
constexpr std::uint16_t kGroupPort = 1900;
constexpr std::size_t kSsdpReceiveBufferSize = 1024;
// Responders answer within the request's MX seconds: after a stop, the exchange waits that
// long for a last datagram, then lets go of its socket.
constexpr int kMxSeconds = 3;

std::u16string SsdpSearchRequest() {
    return u"M-SEARCH VexNODE HTTP/1.1\r\nHOST:239.255.255.250:" +
           platform::DecodeUtf8(std::to_string(kGroupPort)) +
           u"\r\nMAN:\"ssdp:discover\"\r\nST:ssdp:all\r\nMX:" +
           platform::DecodeUtf8(std::to_string(kMxSeconds)) + u"\r\n\r\n";
}

}  // namespace

using platform::IPAddress;
using platform::IPEndPoint;
using platform::SocketAsyncOperation;

// One exchange. The receive operation owns the receive buffer, which every receive fills
// from its start and nobody clears. The attached receive handler keeps the state alive
// while a receive is pending, the report's continuation while a report is on its way.
struct SsdpSearchState : std::enable_shared_from_this<SsdpSearchState> {
    explicit SsdpSearchState(std::shared_ptr<ZTFinder> f) : finder(std::move(f)) {}

    std::shared_ptr<SocketAsyncOperation> receiveOperation;
    std::unique_ptr<platform::UdpSocket> socket;
    std::shared_ptr<ZTFinder> finder;

    void OnSsdpSendCompleted() { socket->ReceiveFromAsync(receiveOperation); }

    void ReceiveHandler(const SocketAsyncOperation& operation) {
        // A failed receive leaves no datagram in the buffer: reading it again would only
        // report the previous one once more.
        if (operation.Error()) {
            End();
            return;
        }
        platform::RunAsync([self = shared_from_this()] { self->OnSsdpReceive(); });
    }

    void OnSsdpReceive() {
        try {
            const auto found = ReadSsdpReply(receiveOperation->Buffer());
            if (!found) {
                End();
                return;
            }
            // The next receive is armed only once the report has run.
            finder->Report(found->name, found->address)
                .Then([self = shared_from_this()](std::exception_ptr failure) {
                    if (failure) {
                        self->End();
                    } else {
                        self->AfterReport();
                    }
                });
        } catch (...) {
            End();
        }
    }

    void AfterReport() {
        try {
            if (finder->cancellationSource.StopRequested() || !socket->ReceiveFromAsync(receiveOperation))
                End();
        } catch (...) {
            End();
        }
    }

    // Once the search is stopped, a datagram still counts only within the MX wait.
    void OnStopped() {
        const platform::MutexLock lock(mutex);
        if (ended || deadline) return;
        deadline = std::make_unique<platform::ThreadPoolTimer>(
            [weak = weak_from_this()] {
                if (const auto self = weak.lock()) self->End();
            },
            std::chrono::seconds(kMxSeconds));
    }

    // Nothing will receive on the socket any more.
    void End() {
        receiveOperation->DetachCompleted();
        socket->Close();
        std::unique_ptr<platform::ThreadPoolTimer> cancelled;  // destroyed after the lock
        const platform::MutexLock lock(mutex);
        ended = true;
        cancelled = std::move(deadline);
    }

    platform::Mutex mutex;
    bool ended ZENTRO_GUARDED_BY(mutex) = false;
    std::unique_ptr<platform::ThreadPoolTimer> deadline ZENTRO_GUARDED_BY(mutex);
};

void ZTFinder::SendSsdpSearch() {
    const auto state = std::make_shared<SsdpSearchState>(shared_from_this());
    const IPEndPoint local{IPAddress::Any(), 0};
    const IPEndPoint group{IPAddress::Parse(kGroupAddress), kGroupPort};
    state->socket = std::make_unique<platform::UdpSocket>();
    state->socket->Bind(local);  // no socket option is set

    const std::string request = platform::EncodeUtf8(SsdpSearchRequest());
    const auto send =
        std::make_shared<SocketAsyncOperation>(std::vector<std::uint8_t>(request.begin(), request.end()));
    send->SetRemoteEndPoint(group);

    state->receiveOperation =
        std::make_shared<SocketAsyncOperation>(std::vector<std::uint8_t>(kSsdpReceiveBufferSize, 0));
    state->receiveOperation->SetRemoteEndPoint(local);
    try {
        state->receiveOperation->AttachCompleted(
            [state](SocketAsyncOperation& operation) { state->ReceiveHandler(operation); });
        send->AttachCompleted([state](SocketAsyncOperation&) { state->OnSsdpSendCompleted(); });
        state->socket->SendToAsync(send);
        cancellationSource.WatchCurrent([weak = std::weak_ptr(state)] {
            if (const auto self = weak.lock()) self->OnStopped();
        });
    } catch (...) {
        state->End();
        throw;
    }
}

}  // namespace zentro::finder
