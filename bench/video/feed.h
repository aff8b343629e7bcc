// Synthetic motion-JPEG feeds for the benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace zentro::bench {

// A JPEG-like picture of `size` bytes: FF D8, entropy-coded-like bytes (every FF stuffed
// with 00, as in real scan data), FF D9.
std::string Picture(std::size_t size, unsigned seed);

// `count` parts of `size`-byte pictures with multipart boundaries and part headers.
std::string MultipartFeed(std::size_t size, std::size_t count);

}  // namespace zentro::bench
