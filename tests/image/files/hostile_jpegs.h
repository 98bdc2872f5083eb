// JPEG files that cost far more to decode than their size suggests, made byte by byte:
// the markers of a small header and either no picture data at all, comment padding around
// one empty scan, or thousands of cheap refinement scans.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// A marker segment: 0xFF, the marker, the 16-bit length and the body.
inline Bytes Segment(uint8_t marker, const Bytes& body) {
    const size_t length = body.size() + 2;
    Bytes s = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
    Append(s, body);
    return s;
}

inline Bytes Frame(uint8_t marker, int width, int height, const Bytes& components) {
    Bytes body = {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width),
                  uint8_t(components.size() / 3)};
    Append(body, components);
    return Segment(marker, body);
}

inline Bytes Quant() {
    Bytes body(65, 1);
    body[0] = 0;
    return Segment(0xDB, body);
}

// A table of one 1-bit code whose value is 0 (DC: no difference; AC: end of block).
inline Bytes OneCodeTable(uint8_t classAndSlot) {
    Bytes body = {classAndSlot, 1};
    body.resize(17, 0);
    body.push_back(0);
    return Segment(0xC4, body);
}

// A baseline colour picture of `width` x `height` pixels with no entropy-coded data at all.
inline Bytes HeaderOnly(int width, int height) {
    Bytes out = {0xFF, 0xD8};
    Append(out, Quant());
    Append(out, Frame(0xC0, width, height, {1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0}));
    Append(out, OneCodeTable(0x00));
    Append(out, OneCodeTable(0x10));
    Append(out, Segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 63, 0}));
    Append(out, {0xFF, 0xD9});
    return out;
}

// A progressive 16384 x 16384 colour picture padded with eleven 65000-byte comment segments
// of zeros (some 700 KB), then one DC scan of 16 zero bytes.
inline Bytes PaddedProgressive() {
    Bytes out = {0xFF, 0xD8};
    Append(out, Quant());
    Append(out, OneCodeTable(0x00));
    for (int i = 0; i < 11; ++i) Append(out, Segment(0xFE, Bytes(65000, 0)));
    Append(out, Frame(0xC2, 16384, 16384, {1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0}));
    Append(out, Segment(0xDA, {3, 1, 0, 2, 0, 3, 0, 0, 0, 1}));
    Append(out, Bytes(16, 0));
    Append(out, {0xFF, 0xD9});
    return out;
}

// A progressive grey picture of `side` x `side` pixels: a DC first scan of 4 bytes, then
// `refinements` DC refinement scans of `bytes` zero bytes each.
inline Bytes RefinedScans(int side, size_t refinements, size_t bytes) {
    Bytes out = {0xFF, 0xD8};
    Append(out, Quant());
    Append(out, Frame(0xC2, side, side, {1, 0x11, 0}));
    Append(out, OneCodeTable(0x00));
    Append(out, Segment(0xDA, {1, 1, 0, 0, 0, 0x01}));
    Append(out, Bytes(4, 0));
    Bytes refinement = Segment(0xDA, {1, 1, 0, 0, 0, 0x10});
    Append(refinement, Bytes(bytes, 0));
    for (size_t i = 0; i < refinements; ++i) Append(out, refinement);
    Append(out, {0xFF, 0xD9});
    return out;
}

// The same with scans of two bytes repeated until the file has about `total` bytes: every
// scan is cheap to store and costly to decode.
inline Bytes ScanBomb(int side, size_t total) {
    const size_t head = RefinedScans(side, 0, 2).size(), scan = RefinedScans(side, 1, 2).size() - head;
    return RefinedScans(side, (total - head) / scan, 2);
}

}  // namespace hostile
