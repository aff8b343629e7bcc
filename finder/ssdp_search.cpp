// The SSDP search: one M-SEARCH to the multicast group, then one receive at a time on the
// same socket until a datagram without the maker's marker, or the first report after a stop.
#include <memory>
#include <string>

#include "finder/replies.h"
#include "finder/zt_finder.h"
#include "platform/net/udp_socket.h"
#include "platform/pool/thread_pool.h"
#include "platform/text/encoding.h"

namespace zentro::finder {

namespace {

constexpr char kGroupAddress[] = "239.255.255.250";
constexpr std::uint16_t kGroupPort = 1900;
constexpr std::size_t kSsdpReceiveBufferSize = 1024;

std::u16string SsdpSearchRequest() {
    return u"M-SEARCH VexNODE HTTP/1.1\r\nHOST:239.255.255.250:" +
           platform::DecodeUtf8(std::to_string(kGroupPort)) +
           u"\r\nMAN:\"ssdp:discover\"\r\nST:ssdp:all\r\nMX:3\r\n\r\n";
}

}  // namespace

using platform::IPAddress;
using platform::IPEndPoint;
using platform::SocketAsyncOperation;

// One exchange. The receive operation owns the receive buffer, which every receive fills
// from its start and nobody clears. The attached receive handler keeps the state alive
// while a receive is pending.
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
            finder->Report(found->name, found->address);
            if (finder->cancellationSource.StopRequested() || !socket->ReceiveFromAsync(receiveOperation))
                End();
        } catch (...) {
            End();
        }
    }

    // Nothing will receive on the socket any more.
    void End() {
        receiveOperation->DetachCompleted();
        socket->Close();
    }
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
    } catch (...) {
        state->End();
        throw;
    }
}

}  // namespace zentro::finder
