// The order in which the tracks of a playlist or folder play: as listed, or shuffled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tracks in an order drawn from `seed`: the same seed gives the same order (a video
// of the same inputs has the same sound track). Every track stays exactly once.
std::vector<std::string> ShuffledTracks(std::vector<std::string> tracks, uint64_t seed);
