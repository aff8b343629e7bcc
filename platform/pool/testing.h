// Test seams of the thread pool; production code never calls these.
#pragma once

namespace zentro::platform {

// Makes the next `count` attempts to start a library thread (a pool worker or an I/O
// thread) fail as a thread limit would, after `skip` attempts that succeed.
void FailThreadCreationForTesting(int count, int skip = 0);

// Attempts to start a library thread so far, failed ones included.
int ThreadCreationAttemptsForTesting();

// Workers alive, workers inside a BlockingScope, and the number of unblocked workers the
// pool grows to (its base size).
struct PoolCounts {
    int threads;
    int blocked;
    int base;
};
PoolCounts PoolCountsNow();

}  // namespace zentro::platform
