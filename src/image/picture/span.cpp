// Pixel spans, rows and columns in the picture's own packed format, with wrap-around
// repetition for tiled pictures. 1- and 4-bit runs are realigned by shifting byte
// strings; every span is one block read or write (one per piece when wrapped).
#include <algorithm>

#include "bit_copy.h"
#include "temp_row.h"
#include "zism.h"

namespace {
// Rounds down where / rounds towards zero: -1 / 10 gives 0 but FloorDiv gives -1, so the tile left
// of or above the origin has its own number.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t PositiveMod(int64_t a, int64_t b) {
    const int64_t m = a % b;
    return m < 0 ? m + b : m;
}
int64_t PackedBytes(int64_t bits) { return (bits + 7) >> 3; }
}  // namespace

void ZIsm::MapWrapped(int x, int y, int* sx, int* sy) const {
    // Crossing one WrapDY downwards shifts the stored x by WrapDX, and crossing one WrapDX to the
    // right shifts the stored y by WrapDY; at the default distances the shifts are whole pictures
    // and vanish. With Width 100, Height 50, WrapDX 30 and WrapDY 50, (10, 60) gives fy = 1, fx =
    // 0 and so stored pixel (80, 10).
    const int64_t dx = WrapDX > 0 ? WrapDX : Width();
    const int64_t dy = WrapDY > 0 ? WrapDY : Height;
    // Both divisors must be above 0; the wrapped methods test DataBlock before they get here.
    const int64_t fy = FloorDiv(y, dy);
    const int64_t fx = FloorDiv(x, dx);
    *sx = int(PositiveMod(x - dx * fy, Width()));
    *sy = int(PositiveMod(y - dy * fx, Height));
}

// Cuts a wrapped run into the pieces that lie in one stored row (or column): for a row,
// at the picture's right edge; for a column, at its bottom edge. `piece` gets the stored
// start, the stored row (or column), the pixel count and how many pixels came before.
template <typename Piece>
bool ZIsm::ForEachPiece(int start, int64_t n, int fixed, bool column, Piece&& piece) const {
    // A row from x = 90 with 130 pixels in a picture 100 wide, at the default distances, comes out
    // as pieces of 10, 100 and 20 pixels with 0, 10 and 110 done before them.
    int at = start;
    int64_t done = 0;
    while (n > 0) {
        int sx, sy;
        MapWrapped(column ? fixed : at, column ? at : fixed, &sx, &sy);
        const int k = int(std::min<int64_t>(column ? Height - sy : Width() - sx, n));
        // Stops at the first piece that fails; the pieces before it stay done.
        if (!piece(column ? sy : sx, column ? sx : sy, k, done)) return false;
        n -= k;
        at += k;
        done += k;
    }
    return true;
}

// Bytes from one pixel to the one below it; negative for bottom-up storage, where lower rows come
// earlier.
int64_t ZIsm::ColumnStep() const { return Header && Header->biHeight < 0 ? RowBytes : -int64_t(RowBytes); }

bool ZIsm::ReadBits(int x0, int x1, int y, uint8_t* buffer, int64_t bufferBit) const {
    const int bits = BitCount();
    const int64_t first = int64_t(x0) * bits;
    const int64_t count = (int64_t(x1) - x0 + 1) * bits;
    const int64_t rowStart = PixelOffset(0, y);
    const int64_t b0 = first >> 3;
    // Counts the bytes the run touches: 4-bit pixels 3 to 6 start at bit 12 and end at bit 27, so
    // b0 is 1 and stored is 3.
    const int64_t stored = ((first + count - 1) >> 3) - b0 + 1;
    if ((first & 7) == 0 && bufferBit == 0) {
        // Aligned: whole bytes straight into the buffer, the last partial byte merged.
        const int64_t whole = count >> 3;
        if (!DataBlock->Read(rowStart + b0, whole, buffer)) return false;
        if (count & 7) {
            uint8_t last = 0;
            if (!DataBlock->Read(rowStart + b0 + whole, 1, &last)) return false;
            CopyBits(buffer + whole, 0, &last, 0, count & 7);
        }
        return true;
    }
    // The buffer's range goes along so that TempRow avoids the scratch row when the caller passes
    // it as the buffer; CopyBits could otherwise write over bytes it has yet to read.
    TempRow temp(*this, stored + 1, buffer, PackedBytes(bufferBit + count));
    if (!temp.Data || !DataBlock->Read(rowStart + b0, stored, temp.Data)) return false;
    CopyBits(buffer, bufferBit, temp.Data, first & 7, count);
    return true;
}

bool ZIsm::WriteBits(int x0, int x1, int y, const uint8_t* buffer, int64_t bufferBit) {
    const int bits = BitCount();
    const int64_t first = int64_t(x0) * bits;
    const int64_t count = (int64_t(x1) - x0 + 1) * bits;
    const int64_t rowStart = PixelOffset(0, y);
    const int64_t b0 = first >> 3;
    const int64_t stored = ((first + count - 1) >> 3) - b0 + 1;
    // Writes directly only when the run starts and ends on byte boundaries; a 1-bit run of 12
    // pixels goes through the read, merge and write below.
    if ((first & 7) == 0 && bufferBit == 0 && (count & 7) == 0)
        return DataBlock->Write(rowStart + b0, stored, buffer);
    // The stored bytes at both ends keep the pixels outside x0..x1.
    TempRow temp(*this, stored + 1, buffer, PackedBytes(bufferBit + count));
    if (!temp.Data || !DataBlock->Read(rowStart + b0, stored, temp.Data)) return false;
    CopyBits(temp.Data, first & 7, buffer, bufferBit, count);
    return DataBlock->Write(rowStart + b0, stored, temp.Data);
}

bool ZIsm::ReadSpanDirect(int x0, int x1, int y, void* buffer) const {
    // A row outside the picture or an empty run is skipped and counts as success as long as there
    // is a picture. x0 and x1 are not tested here; the caller keeps them inside the row.
    if (!DataBlock || y < 0 || y >= Height || x1 < x0) return DataBlock != nullptr;
    const int bits = BitCount();
    if (bits >= 8) return DataBlock->Read(PixelOffset(x0, y), (int64_t(x1) - x0 + 1) * (bits / 8), buffer);
    return ReadBits(x0, x1, y, static_cast<uint8_t*>(buffer), 0);
}

bool ZIsm::WriteSpanDirect(int x0, int x1, int y, const void* buffer) {
    if (!DataBlock || y < 0 || y >= Height || x1 < x0) return DataBlock != nullptr;
    const int bits = BitCount();
    if (bits >= 8) return DataBlock->Write(PixelOffset(x0, y), (int64_t(x1) - x0 + 1) * (bits / 8), buffer);
    return WriteBits(x0, x1, y, static_cast<const uint8_t*>(buffer), 0);
}

bool ZIsm::ReadSpan(int x0, int x1, int y, void* buffer) const {
    if (!WrapOn) return ReadSpanDirect(x0, x1, y, buffer);
    if (!DataBlock) return false;
    const int bits = BitCount();
    auto* out = static_cast<uint8_t*>(buffer);
    return ForEachPiece(x0, int64_t(x1) - x0 + 1, y, false, [&](int sx, int sy, int k, int64_t done) {
        // Pixels of whole bytes let a piece start at a byte address; 1- and 4-bit pieces may start
        // inside a byte, so they pass a bit position instead.
        return bits >= 8 ? ReadSpanDirect(sx, sx + k - 1, sy, out + done * (bits / 8))
                         : ReadBits(sx, sx + k - 1, sy, out, done * bits);
    });
}

bool ZIsm::WriteSpan(int x0, int x1, int y, const void* buffer) {
    if (!WrapOn) return WriteSpanDirect(x0, x1, y, buffer);
    if (!DataBlock) return false;
    const int bits = BitCount();
    const auto* in = static_cast<const uint8_t*>(buffer);
    return ForEachPiece(x0, int64_t(x1) - x0 + 1, y, false, [&](int sx, int sy, int k, int64_t done) {
        return bits >= 8 ? WriteSpanDirect(sx, sx + k - 1, sy, in + done * (bits / 8))
                         : WriteBits(sx, sx + k - 1, sy, in, done * bits);
    });
}

bool ZIsm::ReadRow(int y, void* buffer) const {
    // Unlike in the direct spans, a row outside the picture is a failure here. The buffer takes
    // RowBytes, padding included, and wrapping is ignored.
    if (!DataBlock || y < 0 || y >= Height) return false;
    return DataBlock->Read(PixelOffset(0, y), RowBytes, buffer);
}

bool ZIsm::WriteRow(int y, const void* buffer) {
    if (!DataBlock || y < 0 || y >= Height) return false;
    return DataBlock->Write(PixelOffset(0, y), RowBytes, buffer);
}

// Packs the column's pixels one behind the other, as a row would be; y0 and y1 must lie in the
// picture.
bool ZIsm::ReadColumnAt(int x, int y0, int y1, uint8_t* buffer, int64_t bufferBit) const {
    if (!DataBlock) return false;
    const int64_t count = int64_t(y1) - y0 + 1;
    if (count <= 0) return true;
    const int bits = BitCount();
    if (bits >= 8)
        return DataBlock->ReadStrided(PixelOffset(x, y0), count, bits / 8, ColumnStep(), buffer + (bufferBit >> 3));
    for (int64_t i = 0; i < count; ++i) {
        int bit;
        const int64_t offset = PixelOffset(x, int(y0 + i), &bit);
        uint8_t stored;
        if (!DataBlock->Read(offset, 1, &stored)) return false;
        const uint8_t pixel = uint8_t(stored << bit);  // the pixel now leads the byte
        CopyBits(buffer, bufferBit + i * bits, &pixel, 0, bits);
    }
    return true;
}

bool ZIsm::WriteColumnAt(int x, int y0, int y1, const uint8_t* buffer, int64_t bufferBit) {
    if (!DataBlock) return false;
    const int64_t count = int64_t(y1) - y0 + 1;
    if (count <= 0) return true;
    const int bits = BitCount();
    if (bits >= 8)
        return DataBlock->WriteStrided(PixelOffset(x, y0), count, bits / 8, ColumnStep(), buffer + (bufferBit >> 3));
    for (int64_t i = 0; i < count; ++i) {
        int bit;
        const int64_t offset = PixelOffset(x, int(y0 + i), &bit);
        uint8_t stored;
        // The byte also holds neighbouring pixels of the row, so it is read, patched and put back.
        if (!DataBlock->Read(offset, 1, &stored)) return false;
        CopyBits(&stored, bit, buffer, bufferBit + i * bits, bits);
        if (!DataBlock->SetByte(offset, stored)) return false;
    }
    return true;
}

bool ZIsm::ReadColumnDirect(int x, int y0, int y1, void* buffer) const {
    return ReadColumnAt(x, y0, y1, static_cast<uint8_t*>(buffer), 0);
}

bool ZIsm::WriteColumnDirect(int x, int y0, int y1, const void* buffer) {
    return WriteColumnAt(x, y0, y1, static_cast<const uint8_t*>(buffer), 0);
}

bool ZIsm::ReadColumn(int x, int y0, int y1, void* buffer) const {
    if (!WrapOn) return ReadColumnDirect(x, y0, y1, buffer);
    if (!DataBlock) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // ForEachPiece passes the running coordinate first, so for columns the stored y comes before
    // the stored x.
    return ForEachPiece(y0, int64_t(y1) - y0 + 1, x, true, [&](int sy, int sx, int k, int64_t done) {
        return ReadColumnAt(sx, sy, sy + k - 1, out, done * BitCount());
    });
}

bool ZIsm::WriteColumn(int x, int y0, int y1, const void* buffer) {
    if (!WrapOn) return WriteColumnDirect(x, y0, y1, buffer);
    if (!DataBlock) return false;
    const auto* in = static_cast<const uint8_t*>(buffer);
    return ForEachPiece(y0, int64_t(y1) - y0 + 1, x, true, [&](int sy, int sx, int k, int64_t done) {
        return WriteColumnAt(sx, sy, sy + k - 1, in, done * BitCount());
    });
}
