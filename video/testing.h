// Counts of the motion-JPEG decoder, for tests and benchmarks; production code never reads
// them.
#pragma once

namespace zentro::video {

// Process-wide.
struct MJPEGDecoderCounts {
    long long handedOff;  // pictures encoded and given to the frame callback
    long long dropped;    // pictures finished while kMaxOutstanding were outstanding
    int outstanding;
    int peakOutstanding;
};
MJPEGDecoderCounts MJPEGDecoderCountsNow();
// Starts the peak again from the pictures outstanding now.
void ResetMJPEGDecoderPeak();

}  // namespace zentro::video
