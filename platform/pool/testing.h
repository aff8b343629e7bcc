// Test seams of the thread pool; production code never calls these.
#pragma once

namespace zentro::platform {

// Makes the next `count` attempts to start a library thread (a pool worker or an I/O
// thread) fail as a thread limit would, after `skip` attempts that succeed.
void FailThreadCreationForTesting(int count, int skip = 0);

// Attempts to start a library thread so far, failed ones included.
int ThreadCreationAttemptsForTesting();

// Workers alive, workers inside a BlockingScope, the number of unblocked workers the pool
// grows to (its base size), and idle workers spinning for a next task.
struct PoolCounts {
    int threads;
    int blocked;
    int base;
    int spinning;
};
PoolCounts PoolCountsNow();

}  // namespace zentro::platform
