#include "platform/http/transfer_engine.h"

#include <algorithm>
#include <deque>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/http/http_errors.h"
#include "platform/pool/thread_start.h"
#include "platform/sync/mutex.h"

namespace zentro::platform::http {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Finished transfers leave their connections in curl's cache for reuse; once no transfer
// has run for this long, the cache is closed, so no idle socket outlives the work.
constexpr auto kIdleConnectionLife = 10s;

enum class Action { Start, Resume, Abort };

struct Command {
    Action action;
    std::shared_ptr<Transfer> transfer;
};

class Engine {
public:
    static Engine& Instance() {
        static Engine* const engine = new Engine;  // never destroyed: its thread outlives main
        return *engine;
    }

    void Post(Action action, std::shared_ptr<Transfer> transfer) {
        const MutexLock lock(mutex_);  // the engine may be replacing the handle
        commands_.push_back({action, std::move(transfer)});
        curl_multi_wakeup(multi_);
    }

private:
    Engine() {
        if (!(multi_ = curl_multi_init())) throw HttpRequestError("The HTTP client could not be started.");
        try {
            StartLibraryThread([this] { Loop(); }).detach();
        } catch (const std::system_error&) {
            // A thread limit: this request fails, the next one tries again.
            curl_multi_cleanup(multi_);
            throw HttpRequestError("The HTTP client could not be started.");
        }
    }

    void Loop() {
        pthread_setname_np(pthread_self(), "zentro-http");
        for (;;) {
            Apply();
            int running = 0;
            curl_multi_perform(Multi(), &running);
            Collect();
            ExpireHeads();
            CloseIdleConnections();
            curl_multi_poll(Multi(), nullptr, 0, PollTimeoutMs(), nullptr);
        }
    }

    void Apply() {
        std::deque<Command> commands;
        {
            const MutexLock lock(mutex_);
            commands.swap(commands_);
        }
        for (auto& c : commands) {
            CURL* const easy = c.transfer->easy();
            switch (c.action) {
                case Action::Start:
                    if (curl_multi_add_handle(Multi(), easy) == CURLM_OK)
                        active_.emplace(easy, c.transfer);
                    else
                        c.transfer->Fail("The HTTP client could not start the request.");
                    break;
                case Action::Resume:
                    if (active_.contains(easy)) curl_easy_pause(easy, CURLPAUSE_CONT);
                    break;
                case Action::Abort:
                    Remove(easy);
                    c.transfer->Fail("The request was abandoned.");
                    break;
            }
        }
    }

    void Remove(CURL* easy) {
        const auto it = active_.find(easy);
        if (it == active_.end()) return;
        curl_multi_remove_handle(Multi(), easy);
        active_.erase(it);
        connectionsCached_ = true;  // its connection may stay in the cache
        lastEnded_ = Clock::now();
    }

    void Collect() {
        int left = 0;
        while (CURLMsg* const msg = curl_multi_info_read(Multi(), &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            CURL* const easy = msg->easy_handle;
            const CURLcode result = msg->data.result;
            const auto it = active_.find(easy);
            if (it == active_.end()) continue;
            const auto transfer = it->second;
            Remove(easy);
            transfer->Finish(result);
        }
    }

    // Streamed requests have no curl timeout; their wait for the head is bounded here.
    void ExpireHeads() {
        const auto now = Clock::now();
        std::vector<std::shared_ptr<Transfer>> expired;
        for (const auto& [easy, t] : active_)
            if (!t->readsWholeBody() && now >= t->headDeadline() && !t->HeadFinal()) expired.push_back(t);
        for (const auto& t : expired) {
            Remove(t->easy());
            t->Fail("The request timed out before the response headers arrived.");
        }
    }

    // curl closes the connections of its cache only with the handle that holds them.
    void CloseIdleConnections() {
        if (!active_.empty() || !connectionsCached_ || Clock::now() - lastEnded_ < kIdleConnectionLife)
            return;
        CURLM* const fresh = curl_multi_init();
        if (!fresh) return;  // kept until the next try
        CURLM* stale = nullptr;
        {
            const MutexLock lock(mutex_);
            stale = std::exchange(multi_, fresh);
        }
        curl_multi_cleanup(stale);
        connectionsCached_ = false;
    }

    int PollTimeoutMs() const {
        auto wait = Clock::duration(1s);
        const auto now = Clock::now();
        for (const auto& [easy, t] : active_)
            if (!t->readsWholeBody() && !t->HeadFinal())
                wait = std::min(wait, std::max(Clock::duration::zero(), t->headDeadline() - now));
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
    }

    // The engine thread alone replaces the handle, so it reads it without the lock.
    CURLM* Multi() const ZENTRO_NO_THREAD_SAFETY_ANALYSIS { return multi_; }

    Mutex mutex_;
    CURLM* multi_ ZENTRO_GUARDED_BY(mutex_) = nullptr;
    std::deque<Command> commands_ ZENTRO_GUARDED_BY(mutex_);
    std::map<CURL*, std::shared_ptr<Transfer>> active_;  // engine thread only
    bool connectionsCached_ = false;                     // engine thread only
    Clock::time_point lastEnded_;                        // engine thread only
};

}  // namespace

void StartTransfer(std::shared_ptr<Transfer> transfer) {
    Engine::Instance().Post(Action::Start, std::move(transfer));
}
void ResumeTransfer(std::shared_ptr<Transfer> transfer) {
    Engine::Instance().Post(Action::Resume, std::move(transfer));
}
void AbortTransfer(std::shared_ptr<Transfer> transfer) {
    Engine::Instance().Post(Action::Abort, std::move(transfer));
}

}  // namespace zentro::platform::http
