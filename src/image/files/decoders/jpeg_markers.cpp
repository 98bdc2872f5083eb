/*
 * Reads a JPEG's header segments into a JpegStream and turns the entropy-coded bytes of its scan
 * into a plain bit stream. ReadJpegMarkers walks the segments from the first marker and hands each
 * payload to a reader, which checks its lengths before it reads and refuses what the decoder does
 * not take. The walk ends at the scan header, where DataStart is set. UnstuffScan needs that
 * DataStart and the RestartInterval, so it comes second, and it overwrites the file's bytes.
 */
#include "jpeg_markers.h"

#include <cstring>

namespace decoders {
namespace {

// The coefficient at zig-zag position k sits at this row-major index of its block.
constexpr uint8_t kNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

unsigned Word(const uint8_t* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// One segment may hold several tables back to back, so the loop runs until the length is used up.
// A table takes 65 bytes with 8-bit entries or 129 with 16-bit ones. A slot defined again takes
// the later table.
bool ReadQuant(const uint8_t* p, size_t length, JpegStream& s) {
    while (length > 0) {
        const int precision = p[0] >> 4, slot = p[0] & 15;
        const size_t need = 1 + 64 * size_t(precision ? 2 : 1);
        if (slot > 3 || precision > 1 || length < need) return false;
        // The file lists entries in zig-zag order; they are stored row by row, so entry 2 lands at
        // index 8, the start of the second row.
        for (int k = 0; k < 64; ++k)
            s.Quant[slot][kNatural[k]] = uint16_t(precision ? Word(p + 1 + 2 * k) : p[1 + k]);
        s.QuantDefined[slot] = true;
        p += need, length -= need;
    }
    return true;
}

bool ReadHuffman(const uint8_t* p, size_t length, JpegStream& s) {
    while (length > 0) {
        if (length < 17) return false;
        const int kind = p[0] >> 4, slot = p[0] & 15;
        if (kind > 1 || slot > 3) return false;
        HuffmanCodes& codes = kind ? s.Ac[slot] : s.Dc[slot];
        size_t count = 0;
        codes.Counts[0] = 0;
        for (int l = 1; l <= 16; ++l)
            count += codes.Counts[l] = p[l];
        // The sixteen counts can add up to 4080, so the sum is checked before the copy. Whether
        // the counts form a prefix code is left to HuffmanTable::Build.
        if (count > 256 || length < 17 + count) return false;
        std::memcpy(codes.Values, p + 17, count);
        codes.Defined = true;
        p += 17 + count, length -= 17 + count;
    }
    return true;
}

bool ReadFrame(const uint8_t* p, size_t length, JpegStream& s) {
    // Six fixed bytes come first, then three for each component: 9 in all for grey, 15 for colour.
    if (length < 6 || p[0] != 8) return false;
    s.Height = int(Word(p + 1)), s.Width = int(Word(p + 3)), s.Components = p[5];
    if (s.Width == 0 || s.Height == 0 || (s.Components != 1 && s.Components != 3) ||
        length < 6 + 3 * size_t(s.Components))
        return false;
    for (int c = 0; c < s.Components; ++c) {
        const uint8_t* q = p + 6 + 3 * c;
        // The sampling byte holds H in its high half and V in its low half: 0x21 is 2 across and 1
        // down.
        s.Component[c] = {q[0], q[1] >> 4, q[1] & 15, q[2]};
        if (s.Component[c].H < 1 || s.Component[c].H > 4 || s.Component[c].V < 1 || s.Component[c].V > 4 ||
            s.Component[c].Quant > 3)
            return false;
    }
    return true;
}

bool ReadScan(const uint8_t* p, size_t length, JpegStream& s) {
    if (s.Components == 0 || length < 1) return false;
    const int n = p[0];
    // The scan must carry all the frame's components at once, since reading stops after this one
    // scan.
    if (n != s.Components || length < 1 + 2 * size_t(n) + 3) return false;
    s.ScanComponents = n;
    for (int i = 0; i < n; ++i) {
        const int id = p[1 + 2 * i], tables = p[2 + 2 * i];
        int c = 0;
        while (c < s.Components && s.Component[c].Id != id)
            ++c;
        if (c == s.Components) return false;
        for (int j = 0; j < i; ++j)
            if (s.ScanComponent[j] == c) return false;
        s.ScanComponent[i] = c, s.ScanDc[i] = tables >> 4, s.ScanAc[i] = tables & 15;
        // Tables must have been defined before the scan that names them, as no later segment is
        // read.
        if (s.ScanDc[i] > 3 || s.ScanAc[i] > 3 || !s.Dc[s.ScanDc[i]].Defined || !s.Ac[s.ScanAc[i]].Defined ||
            !s.QuantDefined[s.Component[c].Quant])
            return false;
    }
    // Coefficients 0 to 63 with no successive approximation: each block is coded whole, in one
    // pass.
    const uint8_t* spectral = p + 1 + 2 * n;
    return spectral[0] == 0 && spectral[1] == 63 && spectral[2] == 0;
}

}  // namespace

bool ReadJpegMarkers(const uint8_t* d, size_t size, JpegStream& s) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    bool frame = false;
    size_t at = 2;
    for (;;) {
        if (at + 4 > size || d[at] != 0xFF) return false;
        while (at + 4 <= size && d[at + 1] == 0xFF)
            ++at;  // fill bytes before a marker
        if (at + 4 > size) return false;
        const uint8_t marker = d[at + 1];
        const size_t length = Word(d + at + 2);
        // The length counts its own two bytes but not the marker's, hence the minimum of 2 and the
        // step of 2 + length.
        if (length < 2 || at + 2 + length > size) return false;
        const uint8_t* p = d + at + 4;
        const size_t n = length - 2;
        switch (marker) {
            case 0xC0:
            case 0xC1:
                if (frame || !ReadFrame(p, n, s)) return false;
                frame = true;
                break;
            case 0xC4:
                if (!ReadHuffman(p, n, s)) return false;
                break;
            case 0xDB:
                if (!ReadQuant(p, n, s)) return false;
                break;
            case 0xDD:
                if (n < 2) return false;
                s.RestartInterval = int(Word(p));
                break;
            case 0xDA:
                if (!frame || !ReadScan(p, n, s)) return false;
                s.DataStart = at + 2 + length;
                return true;
            default:
                // Other frames (progressive, lossless, arithmetic coding), their tables, and
                // markers that stand alone are not for this decoder; the rest is skipped.
                if ((marker >= 0xC2 && marker <= 0xCF) || (marker >= 0xD0 && marker <= 0xD9) || marker < 0xC0)
                    return false;
                break;
        }
        at += 2 + length;
    }
}

// Segment i of the result runs from segments[i] to ends[i], in bytes of the rewritten file. On
// false the bytes may already have been moved.
bool UnstuffScan(std::vector<uint8_t>& file, const JpegStream& s, size_t padding, std::vector<size_t>& segments,
                 std::vector<size_t>& ends) {
    segments.assign(1, 0), ends.clear();
    // Each byte read gives at most one byte written, so the writing never overtakes the
    // reading: `out` stays at or behind `at`.
    uint8_t* d = file.data();
    const size_t size = file.size();
    size_t at = s.DataStart, out = 0;
    while (at < size) {
        const void* found = std::memchr(d + at, 0xFF, size - at);
        const size_t ff = found ? size_t(static_cast<const uint8_t*>(found) - d) : size;
        // The two ranges can overlap, which memcpy does not allow.
        std::memmove(d + out, d + at, ff - at);
        out += ff - at;
        at = ff;
        if (at >= size) break;
        size_t next = at + 1;
        while (next < size && d[next] == 0xFF)
            ++next;
        if (next >= size) break;
        const uint8_t marker = d[next];
        if (marker == 0x00) {
            d[out++] = 0xFF;
            at = next + 1;
            continue;
        }
        if (marker < 0xD0 || marker > 0xD7) break;  // the end of the scan
        // Restart markers count 0xD0 to 0xD7 and start over: the first must be 0xD0, the ninth
        // 0xD0 again.
        if (s.RestartInterval == 0 || marker != 0xD0 + (segments.size() - 1) % 8) return false;
        ends.push_back(out);
        segments.push_back(out);
        at = next + 1;
    }
    ends.push_back(out);
    // Cutting to `out` first makes the second resize write zeros over the leftover bytes;
    // BitReader loads eight bytes at a time and may read past the data.
    file.resize(out);
    file.resize(out + padding, 0);
    return true;
}

}  // namespace decoders
