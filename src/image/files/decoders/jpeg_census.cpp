/*
 * Walks a JPEG's marker segments once, decoding nothing, then turns the totals into a verdict. The
 * walk hops by segment lengths. The first frame header fixes each component's size in blocks, and
 * each scan header after it adds the blocks that scan codes, then passes over its coded data by
 * searching for the next marker. A scan met before a frame header still counts as a scan but adds
 * no blocks, as no component is known yet.
 */
#include "jpeg_census.h"

#include <algorithm>
#include <cstring>

namespace decoders {
namespace {

unsigned Word(const uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

struct Component {
    int Id = 0, H = 1, V = 1;
    int64_t BlocksWide = 0, BlocksHigh = 0;
};

// The end of a scan's entropy-coded data from `at` on: the first marker other than a
// stuffed 0xFF and the restart markers (or the end of the bytes).
size_t EndOfScanData(const uint8_t* d, size_t size, size_t at) {
    while (at < size) {
        const void* found = std::memchr(d + at, 0xFF, size - at);
        if (!found) return size;
        size_t ff = size_t(static_cast<const uint8_t*>(found) - d);
        size_t next = ff + 1;
        while (next < size && d[next] == 0xFF) ++next;  // fill bytes
        if (next >= size) return size;
        const uint8_t marker = d[next];
        // The start of the 0xFF run is returned, not the marker byte, so the caller's loop finds a
        // whole marker there and skips the fill bytes itself.
        if (marker != 0x00 && (marker < 0xD0 || marker > 0xD7)) return ff;
        at = next + 1;
    }
    return size;
}

}  // namespace

JpegCensus TakeJpegCensus(const uint8_t* d, size_t size) {
    JpegCensus c;
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return c;
    Component components[4];
    int count = 0;
    int64_t mcusWide = 0, mcusHigh = 0;
    size_t at = 2;
    while (at + 2 <= size) {
        if (d[at] != 0xFF) {
            // Bytes outside any segment (damage): look for the next marker.
            const void* found = std::memchr(d + at, 0xFF, size - at);
            if (!found) break;
            at = size_t(static_cast<const uint8_t*>(found) - d);
            continue;
        }
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8) || marker == 0x00) {
            at += 2;  // markers without a length
            continue;
        }
        if (at + 4 > size) break;
        const size_t length = Word(d + at + 2);
        // The length counts its own two bytes, so a smaller value cannot be stepped over and the
        // count ends with what it has.
        if (length < 2) break;
        const uint8_t* p = d + at + 4;
        // Clipped to the bytes present: a segment may be cut short, so reads through p are checked
        // against n.
        const size_t n = std::min(length - 2, size - (at + 4));
        // C4, C8 and CC lie in the range of frame markers but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !c.Frame && n >= 6) {
            c.Frame = true;
            c.Progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            c.Height = int(Word(p + 1)), c.Width = int(Word(p + 3));
            count = std::min<int>(p[5], 4);
            int maxH = 1, maxV = 1;
            for (int i = 0; i < count && 6 + 3 * size_t(i) + 3 <= n; ++i) {
                const uint8_t* q = p + 6 + 3 * i;
                components[i].Id = q[0];
                components[i].H = std::max(1, q[1] >> 4), components[i].V = std::max(1, q[1] & 15);
                maxH = std::max(maxH, components[i].H), maxV = std::max(maxV, components[i].V);
            }
            // Sizes round up to whole blocks: a width of 100 gives 107 / 8 = 13.
            c.PictureBlocks = (int64_t(c.Width) + 7) / 8 * ((int64_t(c.Height) + 7) / 8);
            mcusWide = (int64_t(c.Width) + 8 * maxH - 1) / (8 * maxH);
            mcusHigh = (int64_t(c.Height) + 8 * maxV - 1) / (8 * maxV);
            for (int i = 0; i < count; ++i) {
                Component& k = components[i];
                // The component's own samples are rounded up first, then its blocks. At width 100
                // with H = 1 and maxH = 2 that is 50 samples and 7 blocks.
                k.BlocksWide = ((int64_t(c.Width) * k.H + maxH - 1) / maxH + 7) / 8;
                k.BlocksHigh = ((int64_t(c.Height) * k.V + maxV - 1) / maxV + 7) / 8;
                c.ComponentBlocks += k.BlocksWide * k.BlocksHigh;
            }
        }
        if (marker == 0xDA) {
            ++c.Scans;
            const int inScan = n >= 1 ? p[0] : 0;
            if (inScan == 1) {
                // A scan of one component has no MCU padding. At width 100, luma with H = 2 is 13
                // blocks wide here, but 7 MCUs of 2, so 14, when interleaved.
                for (int i = 0; i < count; ++i)
                    if (n >= 2 && components[i].Id == p[1]) c.ScanBlocks += components[i].BlocksWide * components[i].BlocksHigh;
            } else {
                // An interleaved scan codes whole MCUs of each of its components.
                for (int s = 0; s < inScan && 1 + 2 * size_t(s) < n; ++s)
                    for (int i = 0; i < count; ++i)
                        if (components[i].Id == p[1 + 2 * s]) c.ScanBlocks += mcusWide * mcusHigh * components[i].H * components[i].V;
            }
            const size_t start = at + 2 + length;
            if (start >= size) break;
            const size_t end = EndOfScanData(d, size, start);
            c.EntropyBytes += int64_t(end - start);
            at = end;
            continue;
        }
        at += 2 + length;
    }
    return c;
}

CensusVerdict JudgeJpegCensus(const JpegCensus& c, bool whole) {
    // The floor decides up to 65536 component blocks (64 x 65536 = 4194304); above that the budget
    // grows with the picture.
    const int64_t budget = std::max(kPassesPerBlock * c.ComponentBlocks, kFloorScanBlocks);
    // Checked before `whole` is looked at, since more of the file can only add to these counts.
    if (c.Scans > kMaxScans || c.ScanBlocks > budget) return CensusVerdict::Refuse;
    // One bit per block: 4000 x 3000 is 500 x 375 = 187500 blocks, so at least 23438 bytes are
    // needed.
    const bool enoughData = c.EntropyBytes * 8 >= c.PictureBlocks;
    if (whole) return enoughData && c.Scans > 0 ? CensusVerdict::Accept : CensusVerdict::Refuse;
    // From the first part only: a single-scan picture with data enough is judged; a
    // progressive one may have any number of scans after it.
    return enoughData && !c.Progressive ? CensusVerdict::Accept : CensusVerdict::NeedWholeFile;
}

}  // namespace decoders
