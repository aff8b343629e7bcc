// Test seams of the UDP sockets; production code never calls these.
#pragma once

namespace zentro::platform {

// Makes every later bind fail, until turned off.
void ForceUdpBindFailureForTesting(bool fail);

}  // namespace zentro::platform
