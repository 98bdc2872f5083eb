// What a baseline JPEG's markers say up to its first scan, and that scan's entropy-coded
// data with the byte stuffing taken out: the parts the 1/8 decoder needs and nothing more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoders {

struct HuffmanCodes {
    bool Defined = false;
    uint8_t Counts[17] = {};  // codes of each length 1-16 (index 0 unused)
    uint8_t Values[256] = {};
};

struct JpegStream {
    int Width = 0, Height = 0;
    int Components = 0;
    struct Component {
        int Id = 0, H = 1, V = 1, Quant = 0;
    } Component[3];
    uint16_t Quant[4][64] = {};  // in natural (row-major) order
    bool QuantDefined[4] = {};
    HuffmanCodes Dc[4], Ac[4];
    int RestartInterval = 0;  // MCUs between restart markers, 0 for none
    // The first scan: its components (frame indices) in coding order and their tables.
    int ScanComponents = 0;
    int ScanComponent[3] = {}, ScanDc[3] = {}, ScanAc[3] = {};
    size_t DataStart = 0;  // the first byte of the scan's entropy-coded data
};

// Reads the markers from the start of image to the first start of scan. False for
// anything but a baseline or extended sequential Huffman frame with 8-bit samples and one
// scan holding every component (1 or 3), with its tables defined, or for a damaged header.
bool ReadJpegMarkers(const uint8_t* data, size_t size, JpegStream& stream);

// The scan's entropy-coded data from `stream.DataStart` on, unstuffed and written over
// the file's own bytes from the start of `file`, which then holds that data followed by
// `padding` zero bytes (no copy is made while the buffer's capacity holds the padding).
// `segments` gets the byte offset where each restart segment starts (0 first) and `ends`
// where each ends. False when a restart marker comes out of order or in a file without a
// restart interval; the file's bytes are spoilt then too.
bool UnstuffScan(std::vector<uint8_t>& file, const JpegStream& stream, size_t padding, std::vector<size_t>& segments,
                 std::vector<size_t>& ends);

}  // namespace decoders
