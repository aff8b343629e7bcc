#include "bench/video/feed.h"

#include <random>

namespace zentro::bench {

std::string Picture(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string p = "\xFF\xD8";
    while (p.size() < size - 2) {
        const char c = static_cast<char>(random());
        p += c;
        if (c == '\xFF' && p.size() < size - 2) p += '\0';
    }
    p.resize(size - 2);
    if (p.back() == '\xFF') p.back() = 'x';
    return p + "\xFF\xD9";
}

std::string MultipartFeed(std::size_t size, std::size_t count) {
    std::string feed;
    feed.reserve(count * (size + 100));
    const std::size_t distinct = count < 8 ? count : 8;
    std::string pictures[8];
    for (std::size_t i = 0; i < distinct; ++i) pictures[i] = Picture(size, static_cast<unsigned>(i + 1));
    for (std::size_t i = 0; i < count; ++i) {
        feed += "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
        feed += pictures[i % distinct];
        feed += "\r\n";
    }
    return feed;
}

}  // namespace zentro::bench
