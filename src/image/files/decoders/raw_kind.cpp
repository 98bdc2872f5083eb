/*
 * Decides whether a file is a camera raw from its opening bytes and, for a TIFF structure, from
 * the tags of its first directory. Both GoesToLibraw overloads try the raw-only signatures first
 * and then the directory walk. The walk is a template that takes its reader as an argument, so a
 * buffer in memory and an open file are judged by the same rule. No state is kept between calls,
 * and a failed read counts as no.
 */
#include "raw_kind.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace decoders {

namespace {
// CameraRawInTiff over a file of `n` bytes whose first 16 are `d`; `readAt(offset, to,
// bytes)` gives the rest, false when they cannot be read.
template <class ReadAt>
bool CameraRawIn(const uint8_t* d, uint64_t n, ReadAt readAt) {
    // The 16-byte minimum also keeps n - 2 below from wrapping.
    if (n < 16 || !TiffMagic(d, 4)) return false;
    if (d[8] == 'C' && d[9] == 'R' && d[10] == 2) return true;
    const bool little = d[0] == 'I';
    auto u16 = [&](const uint8_t* p) -> unsigned { return little ? p[0] | p[1] << 8 : p[0] << 8 | p[1]; };
    auto u32 = [&](const uint8_t* p) -> uint32_t {
        return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                      : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    const uint32_t ifd = u32(d + 4);
    if (ifd < 8 || ifd > n - 2) return false;
    uint8_t count[2];
    if (!readAt(ifd, count, 2)) return false;
    // The entries that lie whole inside the file.
    const size_t entries = size_t(std::min<uint64_t>(u16(count), (n - ifd - 2) / 12));
    // For example, a 100-byte file with its directory at 8 and a count of 10 gives (100 - 8 - 2) /
    // 12 = 7 entries. The 16-bit count caps the buffer at 65535 * 12 bytes.
    std::vector<uint8_t> directory(entries * 12);
    if (entries > 0 && !readAt(uint64_t(ifd) + 2, directory.data(), directory.size())) return false;
    bool make = false, sensorData = false;
    for (size_t i = 0; i < entries; ++i) {
        const uint8_t* entry = directory.data() + 12 * i;
        const unsigned tag = u16(entry), type = u16(entry + 2);
        // A SHORT (type 3) sits in the first two bytes of the 4-byte field: big-endian 32803 is 80
        // 23 00 00, which u32 would read as 0x80230000.
        const unsigned value = type == 3 ? u16(entry + 8) : u32(entry + 8);
        if (tag == 50706) return true;  // DNGVersion
        if (tag == 271) make = true;
        if (tag == 330) sensorData = true;  // SubIFDs
        if (tag == 262 && (value == 32803 || value == 34892)) sensorData = true;  // CFA, LinearRaw
    }
    // Judged after the loop, so the order of the tags does not matter.
    return make && sensorData;
}
}  // namespace

bool TiffMagic(const uint8_t* h, size_t n) {
    return n >= 4 && ((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) || (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42));
}

bool RawOnlyMagic(const uint8_t* h, size_t n) {
    if (n >= 4 && (std::memcmp(h, "IIRO", 4) == 0 || std::memcmp(h, "IIRS", 4) == 0 || std::memcmp(h, "MMOR", 4) == 0 ||
                   std::memcmp(h, "IIU\0", 4) == 0))
        return true;
    if (n >= 15 && std::memcmp(h, "FUJIFILMCCD-RAW", 15) == 0) return true;
    return n >= 12 && std::memcmp(h + 4, "ftypcrx ", 8) == 0;
}

bool CameraRawInTiff(const uint8_t* d, size_t n) {
    return CameraRawIn(d, n, [&](uint64_t offset, uint8_t* to, size_t bytes) {
        // Testing the offset first keeps n - offset from wrapping.
        if (offset > n || bytes > n - offset) return false;
        std::memcpy(to, d + offset, bytes);
        return true;
    });
}

bool GoesToLibraw(const uint8_t* d, size_t n) { return RawOnlyMagic(d, n) || CameraRawInTiff(d, n); }

bool GoesToLibraw(const Source& source) {
    uint8_t head[16] = {};
    const size_t bytes = size_t(std::min<int64_t>(std::max<int64_t>(source.Size, 0), sizeof head));
    if (source.Fd < 0 || !source.ReadAt(0, head, bytes)) return false;
    if (RawOnlyMagic(head, bytes)) return true;
    // The walk gets the file's full size, not the bytes read; it looks at head only when that size
    // is at least 16, and then head is full.
    return CameraRawIn(head, uint64_t(source.Size), [&](uint64_t offset, uint8_t* to, size_t length) {
        return source.ReadAt(int64_t(offset), to, length);
    });
}

}  // namespace decoders
