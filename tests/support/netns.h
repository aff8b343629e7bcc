// Tests that send discovery datagrams run only in a network namespace whose one interface
// is loopback (tests/finder/netns_run.sh makes one).
#pragma once

#include <net/if.h>

#include <string>

namespace zentro::testing {

inline bool OnlyLoopbackHere() {
    struct if_nameindex* const names = if_nameindex();
    if (!names) return false;
    int count = 0;
    bool loopbackOnly = true;
    for (const struct if_nameindex* n = names; n->if_index != 0; ++n, ++count)
        loopbackOnly = loopbackOnly && std::string(n->if_name) == "lo";
    if_freenameindex(names);
    return loopbackOnly && count == 1;
}

}  // namespace zentro::testing
