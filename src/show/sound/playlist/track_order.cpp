#include "track_order.h"

#include <utility>

namespace {
uint64_t SplitMix(uint64_t& state) {
    uint64_t x = (state += 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

std::vector<std::string> ShuffledTracks(std::vector<std::string> tracks, uint64_t seed) {
    // Fisher-Yates; the modulo's bias is far below what a listener could hear.
    for (size_t i = tracks.size(); i > 1; --i) {
        const size_t j = size_t(SplitMix(seed) % i);
        std::swap(tracks[i - 1], tracks[j]);
    }
    return tracks;
}
