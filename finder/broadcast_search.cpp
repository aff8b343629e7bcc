// The broadcast probe: a listener on the reply port, then one line to the limited broadcast
// address; the listener reports every marked reply until the finder's current source is
// cancelled, when the watcher closes both sockets.
#include <memory>
#include <string>

#include "finder/replies.h"
#include "finder/zt_finder.h"
#include "platform/text/encoding.h"
#include "platform/text/stream_writer.h"

namespace zentro::finder {

namespace {

constexpr std::u16string_view kBroadcastProbeText = u"Anyone out there?";
constexpr char kBroadcastHost[] = "255.255.255.255";
constexpr int kBroadcastProbePort = 7070;
constexpr int kBroadcastReplyPort = 7071;
// Replies in reading and delivery at once; a flood beyond that is dropped unread.
constexpr std::size_t kMaxRepliesInHandling = 64;

std::u16string DecimalText(int value) { return platform::DecodeUtf8(std::to_string(value)); }

}  // namespace

using platform::DatagramSocket;
using platform::DatagramSocketMessageReceivedEventArgs;
using platform::HostName;

// Kept by the listener's subscription and by the watcher, and by nothing else.
struct BroadcastExchange {
    BroadcastExchange(ReplyHandler handler, std::shared_ptr<ZTFinder> f)
        : replyHandler(std::move(handler)), finder(std::move(f)) {}

    ReplyHandler replyHandler;
    std::shared_ptr<ZTFinder> finder;
    DatagramSocket senderSocket;
    DatagramSocket listenerSocket;

    // The datagram stays counted until its report has run on the user-interface thread.
    void OnDatagramReceived(const DatagramSocketMessageReceivedEventArgs& args) const {
        const std::u16string text = platform::ReadAllText(args.GetDataStream());
        replyHandler(text, args.RemoteAddress()).ThenInline([held = args.GetDeferral()](std::exception_ptr) {
        });
    }
};

void ZTFinder::BroadcastSearch() {
    const HostName host(platform::DecodeUtf8(std::string_view(kBroadcastHost)));
    const std::u16string probePort = DecimalText(kBroadcastProbePort);
    const std::u16string replyPort = DecimalText(kBroadcastReplyPort);
    ReplyHandler replyHandler = [self = shared_from_this()](std::u16string_view text,
                                                            const HostName& sender) {
        return self->OnBroadcastReply(text, sender);
    };
    SendUdpMessage(kBroadcastProbeText, host, probePort, replyPort, std::move(replyHandler));
}

void ZTFinder::SendUdpMessage(std::u16string_view messageText, const HostName& remoteHost,
                              std::u16string_view remotePort, std::u16string_view localPort,
                              ReplyHandler replyHandler) {
    const auto exchange = std::make_shared<BroadcastExchange>(std::move(replyHandler), shared_from_this());
    // However this is left, the sender is closed on the way out.
    struct CloseOnExit {
        DatagramSocket& socket;
        ~CloseOnExit() { socket.Close(); }
    } const closeSender{exchange->senderSocket};

    exchange->listenerSocket.SetMaxPendingMessages(kMaxRepliesInHandling);
    exchange->listenerSocket.BindServiceName(localPort);
    exchange->listenerSocket.MessageReceived(
        [exchange](DatagramSocket&, const DatagramSocketMessageReceivedEventArgs& args) {
            exchange->OnDatagramReceived(args);
        });
    CloseSocketsOnCancel(exchange);

    const auto stream = exchange->senderSocket.GetOutputStream(remoteHost, remotePort);
    platform::StreamWriter writer([stream](std::span<const std::uint8_t> bytes) { stream->Write(bytes); });
    writer.WriteLine(messageText);
    writer.Flush();  // the whole line in one write: one datagram
    stream->Flush();
}

void ZTFinder::CloseSocketsOnCancel(const std::shared_ptr<BroadcastExchange>& exchange) {
    cancellationSource.WatchCurrent([exchange] {
        exchange->senderSocket.Close();
        exchange->listenerSocket.Close();
    });
}

platform::Completion ZTFinder::OnBroadcastReply(std::u16string_view replyText,
                                                const HostName& senderAddress) {
    // Not tied to the cancellation: a reply in handling at a stop is still reported.
    const auto found = ParseBroadcastReply(replyText, senderAddress.ToString());
    if (found) return Report(found->name, found->address);
    platform::Completion none;
    none.Complete();
    return none;
}

}  // namespace zentro::finder
