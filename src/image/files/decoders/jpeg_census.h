// What a JPEG's markers say about the work and the data of its scans, found in one pass over
// the file before anything is decoded: how many scans there are, how many blocks they code
// in all, and how many entropy-coded bytes they hold. A file of thousands of cheap
// refinement scans costs minutes to decode, and one that declares a huge picture with no
// data, or pads an empty scan with comments, costs gigabytes; both are found out here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace decoders {

struct JpegCensus {
    bool Frame = false;          // a frame header was read
    bool Progressive = false;
    int Width = 0, Height = 0;
    int64_t PictureBlocks = 0;   // 8 x 8 blocks of the picture's size
    int64_t ComponentBlocks = 0; // blocks of every component together
    int64_t Scans = 0;
    int64_t ScanBlocks = 0;      // the blocks each scan codes, summed over the scans
    int64_t EntropyBytes = 0;    // the scans' coded bytes, stuffing and restart markers included
};

// Counts the markers of `size` bytes of a JPEG, from its start to its end or as far as the
// bytes go (a file cut short, or only its first part).
JpegCensus TakeJpegCensus(const uint8_t* data, size_t size);

// Bounds on the work one file may cause: at most this many scans, and scans coding at most
// kPassesPerBlock times the blocks of the picture's components (typical progressive photos
// code each block 3 to 6 times), or kFloorScanBlocks for small pictures.
constexpr int64_t kMaxScans = 1000;
constexpr int64_t kPassesPerBlock = 64;
constexpr int64_t kFloorScanBlocks = int64_t(1) << 22;

enum class CensusVerdict { Accept, Refuse, NeedWholeFile };

// Whether a file is decoded: refused past the work bounds, or when its scans could not hold
// even one bit for each block of the picture (a photo cut short keeps what it has: it
// holds far more). `whole`: the census is of the whole file; when only its first part was
// counted, a verdict that the rest could change asks for the whole file.
CensusVerdict JudgeJpegCensus(const JpegCensus& census, bool whole);

}  // namespace decoders
