// Mask files: "QZ", the offset D of the first row record at byte 10, a packed bitmap
// header (header, masks, colour table) from byte 14 to D, then one row record a row,
// bottom row first: a 16-bit length L and L bytes, the row itself when L is the row's
// significant bytes, run-length packed otherwise.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "bmp.h"
#include "file_closer.h"
#include "regular_file.h"
#include "picture_files.h"
#include "zglobal.h"

bool UnpackMaskRow(uint8_t* destination, const uint8_t* packed, size_t length, size_t n) {
    size_t in = 0, out = 0;
    while (out < n) {
        if (in >= length) return false;
        const uint8_t control = packed[in++];
        size_t count;
        if (control < 0x80) {  // literal bytes
            count = control;
            if (in + count > length) return false;
            const size_t k = std::min(count, n - out);
            std::memcpy(destination + out, packed + in, k);
            in += count, out += k;
            continue;
        }
        if (control == 0x80) {  // 16-bit count, then the byte
            if (in + 3 > length) return false;
            count = size_t(packed[in]) | size_t(packed[in + 1]) << 8;
            in += 2;
        } else {
            count = control - 0x80u;
            if (in + 1 > length) return false;
        }
        const size_t k = std::min(count, n - out);
        std::memset(destination + out, packed[in++], k);
        out += k;
        if (count == 0 && control == 0x80) continue;
    }
    return true;
}

bool ReadMask(ZIsm& picture, std::FILE* file) {
    uint8_t head[14];
    if (std::fread(head, 1, 14, file) != 14 || head[0] != 'Q' || head[1] != 'Z') return false;
    uint32_t d;
    std::memcpy(&d, head + 10, 4);
    struct stat info {};
    if (fstat(fileno(file), &info) != 0) return false;
    // The header block must lie in the file and hold a 40-byte header and its table.
    if (d < 14 + 40 || int64_t(d) > int64_t(info.st_size) || d - 14 > 40 + 12 + 1024) return false;
    std::vector<uint8_t> header(d - 14 + 12 + 1024, 0);  // room past the end for a short table
    if (std::fread(header.data(), 1, d - 14, file) != d - 14) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, header.data(), sizeof h);
    if (h.biSize != 40 || h.biClrUsed > 256) return false;
    // Every row has a record of at least its two length bytes in the file.
    const int64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (rows > (int64_t(info.st_size) - int64_t(d)) / 2) return false;
    picture.Clear();
    if (!picture.CreateFromHeader(reinterpret_cast<const BITMAPINFOHEADER*>(header.data()), kStoreAny)) return false;

    const size_t rowBytes = size_t(picture.RowBytes);
    const size_t n = (size_t(picture.Width()) * size_t(picture.BitCount()) + 7) / 8;
    ZMem buffer;
    if (!buffer.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 3 * uint64_t(rowBytes))) {
        picture.Clear();
        return false;
    }
    uint8_t* row = buffer.Data;
    uint8_t* packed = buffer.Data + rowBytes;
    for (int y = picture.Height - 1; y >= 0; --y) {
        uint8_t lengthBytes[2];
        if (std::fread(lengthBytes, 1, 2, file) != 2) break;  // a short file keeps what was read
        const size_t length = size_t(lengthBytes[0]) | size_t(lengthBytes[1]) << 8;
        if (length == n) {
            if (std::fread(row, 1, n, file) != n) break;
        } else {
            // A record longer than its buffer, or one that does not unpack to a row, is damage.
            if (length > 2 * rowBytes || std::fread(packed, 1, length, file) != length ||
                !UnpackMaskRow(row, packed, length, n)) {
                picture.Clear();
                return false;
            }
        }
        picture.WriteRow(y, row);
    }
    return true;
}

bool LoadMask(ZIsm& picture, const std::string& path) {
    if (path.empty()) return false;
    UniqueFile file(OpenRegularStream(path.c_str()));
    if (!file && !HasExtension(path)) file.reset(OpenRegularStream((path + ".msk").c_str()));
    if (!file) return false;
    return ReadMask(picture, file.get());
}
