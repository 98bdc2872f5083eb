// Where MCUs start in the entropy-coded data of a baseline JPEG scan without restart
// markers, found across the processor's cores, for decoders that then read the scan in
// pieces side by side.
//
// A Huffman-coded scan can only be walked from its start: each code's length is known
// once the code is read. Codes resynchronise, though: a walk begun at an arbitrary bit
// soon falls into step with the true MCU boundaries. The data is cut into pieces, each
// walked from its own start on its own core, recording where every MCU it read began and
// the DC differences it held; the pieces are then joined in order, each from the point
// where it meets the true walk of the one before, and only the few MCUs before that point
// are read again. The walk reads every code but keeps no coefficient, so it costs a part
// of a full decode, spread over the cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg_markers.h"

namespace decoders {

// Where a scan's entropy-coded data lies in the file, and where its stuffed bytes are (a
// 0xFF byte of the data is followed by a zero that is not data). Offsets and bits of the
// data count its own bytes, without those zeros.
struct ScanBytes {
    const uint8_t* File = nullptr;
    size_t FileStart = 0;         // the data's first byte in the file
    size_t FileEnd = 0;           // the marker that ends it (or the file's end)
    uint64_t Bits = 0;            // the data's own bits
    std::vector<size_t> Stuffed;  // the data's 0xFF bytes, by offset
    // Where byte `byte` of the data (up to its size) begins in the file.
    size_t FileOffset(size_t byte) const;
    uint8_t Byte(size_t byte) const { return File[FileOffset(byte)]; }
};

// Finds the data of the scan whose data begins at `start`, in pieces across the cores (the
// data is read where it lies, not copied); false when a restart marker comes in it (the
// data of such scans are read segment by segment instead).
bool FindScanBytes(const uint8_t* data, size_t size, size_t start, ScanBytes& out);

// How the MCUs of a scan are made: the stream's components, in coding order.
struct McuShape {
    int McusAcross = 0, McusDown = 0;  // across and down the picture
    int Blocks = 0;                     // blocks in an MCU
    int Component[10] = {};             // each block's component (index in the frame)
    int DcTable[10] = {}, AcTable[10] = {};
    int HMax = 1, VMax = 1;             // the frame's largest sampling factors
    int64_t Mcus() const { return int64_t(McusAcross) * McusDown; }
};
// False for more than 10 blocks in an MCU (libjpeg's limit).
bool MakeMcuShape(const JpegStream& stream, McuShape& shape);

// An MCU's first bit in the data, and each component's DC value before it
// (the predictor its first block's difference is added to).
struct McuStart {
    uint64_t Bit = 0;
    int64_t Dc[3] = {};
};

// Finds where each MCU of `mcus` (increasing MCU numbers, each below the scan's count)
// starts. `pieces`: how many pieces the data is cut into (0: one per core, fewer for
// little data). False at any damage: a code not in its table, data that end before the
// last MCU does.
bool FindMcuStarts(const ScanBytes& scan, const JpegStream& stream, const McuShape& shape,
                   const std::vector<int64_t>& mcus, std::vector<McuStart>& starts, int pieces = 0);

}  // namespace decoders
