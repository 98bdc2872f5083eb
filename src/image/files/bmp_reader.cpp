// The BMP reader: file header, information header, masks, colour table, then the rows in
// the file's own order.
#include <sys/stat.h>

#include <cstring>
#include <algorithm>
#include <memory>
#include <vector>

#include "bmp.h"
#include "checked_size.h"
#include "file_closer.h"
#include "regular_file.h"
#include "zglobal.h"

namespace {
// A short read counts as a failure, so a file cut off inside its headers is refused.
bool ReadExactly(std::FILE* file, void* to, size_t bytes) { return std::fread(to, 1, bytes, file) == bytes; }

// Maps the file's depth to a picture type. For 16 bits the first mask decides: no compression or
// 0x7C00 (five red bits at the top of 15) gives 555, another mask gives 565.
int TypeForBits(int bits, uint32_t compression, uint32_t firstMask) {
    switch (bits) {
        case 1: return ZISM_1BIT;
        case 4: return ZISM_4BIT_COLOUR;
        case 8: return ZISM_8BIT_COLOUR;
        case 15: return ZISM_16BIT_555;
        case 16: return compression == 0 || firstMask == 0x7C00 ? ZISM_16BIT_555 : ZISM_16BIT_565;
        case 24: return ZISM_24BIT;
        case 32: return ZISM_32BIT;
        case 48: return ZISM_48BIT;
        default: return ZISM_NONE;
    }
}
}  // namespace

// A dot before the last slash belongs to a folder: "a.b/photo" has no extension, while
// "a.b/photo.bmp" has one.
bool HasExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

bool LoadBmp(ZIsm& picture, const std::string& path) {
    if (path.empty()) return false;
    UniqueFile file(OpenRegularStream(path.c_str()));
    if (!file && !HasExtension(path)) file.reset(OpenRegularStream((path + ".bmp").c_str()));
    if (!file) return false;
    return ReadBmp(picture, file.get(), kStoreAny);
}

bool ReadBmp(ZIsm& picture, std::FILE* file, uint32_t storage) {
    const long start = std::ftell(file);
    struct stat info {};
    if (start < 0 || fstat(fileno(file), &info) != 0) return false;
    // Counted from the file header, as bfOffBits is, so the two can be compared even when the BMP
    // does not begin at the start of the file.
    const int64_t fileBytes = int64_t(info.st_size) - start;

    BITMAPFILEHEADER fileHeader;
    if (!ReadExactly(file, &fileHeader, sizeof fileHeader)) return false;
    if (fileHeader.bfType != 0x4D42 || fileHeader.bfSize == 0) return false;

    BITMAPINFOHEADER header;
    if (!ReadExactly(file, &header, sizeof header) || header.biSize < 40) return false;
    // Longer headers begin with the same 40 bytes; the rest is stepped over.
    if (header.biSize > 40 && std::fseek(file, long(header.biSize - 40), SEEK_CUR) != 0) return false;

    const int bits = header.biBitCount;
    // Run-length files are not unpacked; they fail like any unreadable picture.
    if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS) return false;
    uint32_t colours = header.biClrUsed;
    // Zero stands for a full table at palette depths: 16 entries for 4 bits, 256 for 8.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    uint32_t masks[3] = {0, 0, 0};
    if (header.biCompression == BI_BITFIELDS && !ReadExactly(file, masks, sizeof masks)) return false;
    RGBQUAD table[256];
    if (bits == 15 || bits == 16) colours = 0;
    // Must come before the read below, since `table` has room for 256 entries.
    if (colours > 256) return false;
    if (colours > 0 && !ReadExactly(file, table, colours * 4)) return false;

    picture.Clear();
    const int type = TypeForBits(bits, header.biCompression, masks[0]);
    const int storedBits = BitsPerPixel(type);
    // INT32_MIN is refused because its positive value does not fit in 32 bits.
    if (type == ZISM_NONE || header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
    // The rows must be in the file before anything is allocated for them.
    const int64_t rows = header.biHeight < 0 ? -int64_t(header.biHeight) : header.biHeight;
    // For example, 100 by 50 pixels at 24 bits need 50 rows of 300 bytes, 15,000 in all; with
    // bfOffBits at 54 the file must hold at least 15,054 bytes from its header on.
    int64_t imageBytes = 0;
    if (int64_t(fileHeader.bfOffBits) > fileBytes || !PackedImageBytes(storedBits, header.biWidth, rows, imageBytes) ||
        imageBytes > fileBytes - int64_t(fileHeader.bfOffBits))
        return false;

    if (!picture.Create(type, header.biWidth, header.biHeight, int(colours), colours ? table : nullptr,
                        header.biXPelsPerMeter, header.biYPelsPerMeter, storage))
        return false;
    // The pixels are found by bfOffBits and not by where the colour table ended, as a file may
    // leave a gap between them.
    if (std::fseek(file, start + long(fileHeader.bfOffBits), SEEK_SET) != 0) {
        picture.Clear();
        return false;
    }
    ZMem row;
    if (!row.Alloc(ZGMEM_MOVEABLE, uint64_t(picture.RowBytes))) {
        picture.Clear();
        return false;
    }
    auto readRow = [&](int y) {
        std::fread(row.Data, 1, size_t(picture.RowBytes), file);
        picture.WriteRow(y, row.Data);
    };
    // A negative height means the file's first row is the top one. Otherwise rows run from the
    // bottom up: with a height of 3, the file's rows go to 2, 1 and 0.
    if (header.biHeight < 0) {
        for (int y = 0; y < picture.Height; ++y) readRow(y);
    } else {
        for (int y = picture.Height - 1; y >= 0; --y) readRow(y);
    }
    return true;
}

bool SaveBmp(const ZIsm& picture, const std::string& path) {
    if (!picture.HasPicture()) return false;
    const int64_t packed = int64_t(picture.BitsOffset) + int64_t(picture.Height) * picture.RowBytes;
    const uint8_t* data = picture.DataBlock->GetPointer(0, packed);
    if (!data) return false;
    UniqueFile file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    // Both sums add the 14 bytes of this header: with a BitsOffset of 40 the pixels start at byte
    // 54.
    const BITMAPFILEHEADER fileHeader{0x4D42, uint32_t(14 + packed), 0, 0, uint32_t(14 + picture.BitsOffset)};
    // The header block holds the live header; the packed copy may be older.
    bool ok = std::fwrite(&fileHeader, sizeof fileHeader, 1, file.get()) == 1 &&
              std::fwrite(picture.Header, 1, size_t(picture.BitsOffset), file.get()) == size_t(picture.BitsOffset);
    // The bytes that pad a row to 4 bytes are whatever the memory held (decoders leave them
    // alone): each row goes out through a copy whose padding is zero.
    const size_t rowBytes = size_t(picture.RowBytes);
    // Bytes of a row that hold pixels, rounded up: 5 pixels at 24 bits use 15 bytes of a 16-byte
    // row, and the last byte stays zero.
    const size_t used = std::min(rowBytes, size_t((int64_t(picture.BitCount()) * picture.Width() + 7) / 8));
    std::vector<uint8_t> row(rowBytes, 0);
    for (int y = 0; ok && y < picture.Height; ++y) {
        std::memcpy(row.data(), data + picture.BitsOffset + int64_t(y) * picture.RowBytes, used);
        ok = std::fwrite(row.data(), 1, rowBytes, file.get()) == rowBytes;
    }
    // fclose writes out what is still buffered, so its result counts too. It stands before `ok` so
    // that the file is closed even after a failed write, and release() keeps UniqueFile from
    // closing it again.
    return std::fclose(file.release()) == 0 && ok;
}
