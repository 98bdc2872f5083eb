/*
 * Finds a JPEG's colour description by walking its segments up to the first scan or the end of the
 * image. ICC chunks are noted as pointers into the caller's bytes and copied only once the set
 * proves complete, while the first EXIF block goes through a chain of TIFF directory lookups. A
 * complete profile wins over the EXIF mark, and an inconsistent one is dropped in favour of it.
 */
#include "jpeg_colour.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "icc_profile.h"

namespace decoders {

// Each thread has its own value, starting at true, so setting it on one thread does not change the
// others.
thread_local bool InkThroughProfile = true;

namespace {

// The entries of one directory of a TIFF structure, bounds checked.
struct TiffReader {
    // U16 and U32 check no bounds themselves. An offset returned by Find has its whole 12-byte
    // entry inside the data, so callers may read its count at +4 and its value at +8.
    const uint8_t* D;
    size_t N;
    bool Little;
    unsigned U16(size_t at) const { return Little ? D[at] | D[at + 1] << 8 : D[at] << 8 | D[at + 1]; }
    uint32_t U32(size_t at) const {
        return Little ? uint32_t(D[at]) | uint32_t(D[at + 1]) << 8 | uint32_t(D[at + 2]) << 16 | uint32_t(D[at + 3]) << 24
                      : uint32_t(D[at]) << 24 | uint32_t(D[at + 1]) << 16 | uint32_t(D[at + 2]) << 8 | uint32_t(D[at + 3]);
    }
    // The offset of the 12-byte entry of `tag` in the directory at `ifd`; 0 when absent.
    size_t Find(uint32_t ifd, unsigned tag) const {
        // Offsets below 8 would point into the TIFF header, and N < 2 is tested first so that N -
        // 2 cannot wrap.
        if (ifd < 8 || N < 2 || ifd > N - 2) return 0;
        const unsigned entries = U16(ifd);
        for (unsigned i = 0; i < entries; ++i) {
            const size_t at = size_t(ifd) + 2 + 12 * size_t(i);
            if (at + 12 > N) return 0;
            if (U16(at) == tag) return at;
        }
        return 0;
    }
};

struct Chunk {
    unsigned Sequence;
    const uint8_t* Data;
    size_t Bytes;
};

}  // namespace

bool ExifSaysAdobeRgb(const uint8_t* d, size_t n) {
    if (n < 8) return false;
    const bool little = d[0] == 'I' && d[1] == 'I';
    if (!little && !(d[0] == 'M' && d[1] == 'M')) return false;
    const TiffReader r{d, n, little};
    const size_t exif = r.Find(r.U32(4), 0x8769);  // the EXIF directory
    if (!exif) return false;
    const uint32_t exifIfd = r.U32(exif + 8);
    const size_t space = r.Find(exifIfd, 0xA001);  // ColorSpace, a SHORT: 1 sRGB, 0xFFFF uncalibrated
    // A SHORT sits in the first two bytes of the value field in either byte order, hence U16 at
    // +8.
    if (!space || r.U16(space + 8) != 0xFFFF) return false;
    const size_t interop = r.Find(exifIfd, 0xA005);  // the interoperability directory
    if (!interop) return false;
    const size_t index = r.Find(r.U32(interop + 8), 0x0001);  // its index, 4 ASCII bytes in the entry
    // Up to 4 bytes are stored in the entry itself; a larger count would make the field an offset.
    return index && r.U32(index + 4) <= 4 && std::memcmp(d + index + 8, "R03", 3) == 0;
}

JpegColourTags ReadJpegColourTags(const uint8_t* d, size_t n) {
    JpegColourTags tags;
    std::vector<Chunk> chunks;
    unsigned count = 0;
    bool chunksAgree = true, adobe = false, exif = false, scan = false;
    size_t at = 2;
    while (at + 4 <= n && d[at] == 0xFF) {
        const uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            scan = true;
            break;
        }
        const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
        if (length < 2) break;
        if (at + 2 + length > n) {
            tags.Incomplete = true;
            break;
        }
        const uint8_t* body = d + at + 4;
        const size_t bytes = length - 2;
        if (marker == 0xE2 && bytes >= 14 && std::memcmp(body, "ICC_PROFILE\0", 12) == 0) {
            // Sequence number (1-based) and count of chunks, then the chunk.
            const unsigned sequence = body[12], total = body[13];
            // The first chunk's total is the one the others must match; a total of 0 fails below,
            // as any sequence number is then out of range.
            if (count == 0) count = total;
            if (total != count || sequence == 0 || sequence > total) chunksAgree = false;
            chunks.push_back({sequence, body + 14, bytes - 14});
        } else if (!exif && marker == 0xE1 && bytes >= 6 && std::memcmp(body, "Exif\0\0", 6) == 0) {
            exif = true;
            adobe = ExifSaysAdobeRgb(body + 6, bytes - 6);
        }
        at += 2 + length;
    }
    // The bytes ended between segments, before any scan, so the next segment's header could not be
    // read.
    if (!scan && at + 4 > n && n > 0) tags.Incomplete = true;
    if (!chunks.empty() && chunksAgree && chunks.size() == count) {
        std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.Sequence < b.Sequence; });
        bool complete = true;
        size_t total = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            // The count alone would let duplicates through: sequences 1, 1, 3 of 3 fail here at i
            // = 1, where 2 is expected.
            complete = complete && chunks[i].Sequence == i + 1;
            total += chunks[i].Bytes;
        }
        // The size is checked before the reserve, so an oversized profile costs no memory and the
        // EXIF mark decides instead.
        if (complete && total <= kMaxProfileBytes) {
            tags.Colour.Kind = ColourKind::Profile;
            tags.Colour.Profile.reserve(total);
            for (const Chunk& c : chunks) tags.Colour.Profile.insert(tags.Colour.Profile.end(), c.Data, c.Data + c.Bytes);
            return tags;
        }
    }
    if (adobe) tags.Colour.Kind = ColourKind::AdobeRgb;
    return tags;
}

}  // namespace decoders
