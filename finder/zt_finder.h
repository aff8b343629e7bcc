// The controller finder: the host's callbacks, the current cancellation source, and the
// search that runs the SSDP search and the broadcast probe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "finder/callback_list.h"
#include "finder/cancellation_field.h"
#include "platform/net/datagram_socket.h"
#include "platform/pool/completion.h"

namespace zentro::finder {

using LogCallback = std::function<void(std::u16string_view line)>;
using FoundCallback = std::function<void(std::u16string_view name, std::u16string_view address)>;
using StopSearchCallback = std::function<void(bool stopped)>;
// Returns the completion of the reply's report (one already complete when nothing is reported).
using ReplyHandler = std::function<platform::Completion(std::u16string_view replyText,
                                                        const platform::HostName& senderAddress)>;

struct SsdpSearchState;
struct BroadcastExchange;

// Always held by a std::shared_ptr: the work a search starts keeps the finder alive.
// Host calls may come on any thread; they return without waiting for the network.
class ZTFinder : public std::enable_shared_from_this<ZTFinder> {
public:
    void Log(std::u16string message);
    void SetLogCallback(LogCallback callback);
    void StartSearch(FoundCallback callback);
    // Throws std::invalid_argument without a callback, after cancelling all the same.
    void StopSearch(StopSearchCallback callback);
    // The host let go of its last reference: the search stops as StopSearch stops it,
    // without a stop notice.
    void StopOnRelease();

private:
    friend struct SsdpSearchState;
    friend struct BroadcastExchange;

    void RunSearch();
    void SendSsdpSearch();
    void BroadcastSearch();
    void SendUdpMessage(std::u16string_view messageText, const platform::HostName& remoteHost,
                        std::u16string_view remotePort, std::u16string_view localPort,
                        ReplyHandler replyHandler);
    void CloseSocketsOnCancel(const std::shared_ptr<BroadcastExchange>& exchange);
    platform::Completion OnBroadcastReply(std::u16string_view replyText,
                                          const platform::HostName& senderAddress);

    // Hands (name, address) to the found-callbacks on the user-interface thread; the
    // completion finishes once they have returned there. Throws if nothing could be posted.
    platform::Completion Report(std::u16string name, std::u16string address);

    CallbackList<std::u16string_view, std::u16string_view> foundCallback;
    CallbackList<std::u16string_view> logCallback;
    CancellationField cancellationSource;
};

}  // namespace zentro::finder
