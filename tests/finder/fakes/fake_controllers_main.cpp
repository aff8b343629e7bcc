// The fake controllers as a program, for end-to-end runs of the sample host inside a test
// network namespace: prints "ready" once both listen, then answers until it is killed.
#include <unistd.h>

#include <cstdio>

#include "tests/finder/fakes/fake_controllers.h"

int main() {
    using namespace zentro::testing;
    const FakeController ssdp(kSsdpPort, kSsdpGroup,
                              {"HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:8080/upnp.xml\r\n"
                               "SERVER: Varuno Zentro Hall UPnP/1.0\r\n\r\n"});
    const FakeController broadcast(kProbePort, "", {"VexNODE: Kitchen 127.0.0.1:8081 ready"}, kReplyPort);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) pause();
}
