// A video proxy run once over a network path the test sets up: the proxy variables of the
// environment, one start, and what its host saw besides the settling marker.
#pragma once

#include <stdlib.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/video/proxy_fixture.h"

namespace zentro::testing {

inline constexpr const char* kProxyVariables[] = {"http_proxy",  "https_proxy", "all_proxy", "no_proxy",
                                                  "HTTPS_PROXY", "ALL_PROXY",   "NO_PROXY"};

// Sets proxy variables for one case; starts and ends with none set. Only the test's own
// thread touches the environment, while no request is under way.
class ProxyEnvironment {
public:
    ProxyEnvironment(std::initializer_list<std::pair<const char*, std::string>> values) {
        Clear();
        for (const auto& [name, value] : values) ::setenv(name, value.c_str(), 1);
    }
    ~ProxyEnvironment() { Clear(); }
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

private:
    static void Clear() {
        for (const char* name : kProxyVariables) ::unsetenv(name);
    }
};

inline std::u16string U16(const std::string& s) { return {s.begin(), s.end()}; }

class NetworkPathTest : public VideoProxyTest {
protected:
    // Starts a run, waits for `pictures` pictures or, with 0, settles; then stops it.
    void RunOnce(const std::u16string& url, std::size_t pictures, const std::shared_ptr<HostRecorder>& to,
                 std::u16string_view user = u"", std::u16string_view password = u"") {
        const auto p = NewProxy();
        SetLog(p, to);
        Start(p, url, user, password, to->ImageDelegate());
        if (pictures > 0) {
            EXPECT_TRUE(to->WaitForPictures(pictures));
        }
        Stop(p);
        Settle(p, to);
    }
    static std::vector<std::u16string> LinesBesidesMarkers(const std::shared_ptr<HostRecorder>& r) {
        std::vector<std::u16string> lines;
        for (const auto& l : r->Lines())
            if (l != u"VideoProxy: marker") lines.push_back(l);
        return lines;
    }
};

}  // namespace zentro::testing
