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
#include <memory>
#include <vector>

#include "jpeg_markers.h"

namespace decoders {

// A scan's entropy-coded data without its byte stuffing, and how to find each of its
// bytes in the file again.
struct UnstuffedScan {
    std::unique_ptr<uint8_t[]> Bytes;  // the data, then zero bytes enough for any read
    uint64_t Bits = 0;           // the data's own bits, without those zeros
    size_t FileStart = 0;        // the data's first byte in the file
    size_t FileEnd = 0;          // the marker that ends it
    std::vector<size_t> Stuffed; // the unstuffed data's 0xFF bytes, by offset (a zero follows each in the file)
    // Where unstuffed byte `byte` (up to the data's size) begins in the file.
    size_t FileOffset(size_t byte) const;
};

// Unstuffs the scan whose data begins at `start`, in pieces across the cores; false when
// a restart marker comes in it (the data of such scans are read segment by segment
// instead).
bool UnstuffScanData(const uint8_t* data, size_t size, size_t start, UnstuffedScan& out);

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

// An MCU's first bit in the unstuffed data, and each component's DC value before it
// (the predictor its first block's difference is added to).
struct McuStart {
    uint64_t Bit = 0;
    int64_t Dc[3] = {};
};

// Finds where each MCU of `mcus` (increasing MCU numbers, each below the scan's count)
// starts. `pieces`: how many pieces the data is cut into (0: one per core, fewer for
// little data). False at any damage: a code not in its table, data that end before the
// last MCU does.
bool FindMcuStarts(const UnstuffedScan& scan, const JpegStream& stream, const McuShape& shape,
                   const std::vector<int64_t>& mcus, std::vector<McuStart>& starts, int pieces = 0);

}  // namespace decoders
