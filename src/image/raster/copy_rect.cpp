// Copies a rectangle of one picture into another at a position, clipped to both.
#include <algorithm>

#include "zglobal.h"
#include "zism.h"

namespace {
bool Inside(const ZRect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}
}  // namespace

bool ZIsm::CopyRect(const ZIsm* source, const ZPoint* position, const ZRect* sourceRect) {
    if (!source || !source->HasPicture() || !HasPicture()) return false;
    const ZIsm& S = *source;
    int x = position ? position->x : 0;
    int y = position ? position->y : 0;
    ZRect r = sourceRect ? *sourceRect : ZRect{0, 0, S.Width(), S.Height};

    const int bits = BitCount();
    ZMem buffer;
    // Sized for either picture's pixels, so a source of another depth never overruns it.
    const int64_t spanBytes = std::max<int64_t>(0, int64_t(r.Width())) * std::max(bits, S.BitCount()) / 8 + 8;
    if (!buffer.Alloc(ZGMEM_MOVEABLE, uint64_t(std::max<int64_t>({spanBytes, RowBytes, S.RowBytes})))) return false;

    // Rows go bottom-up, or top-down when copying upwards within one picture, so that an
    // overlapping copy reads only rows it has not yet written.
    auto copyRows = [&](auto&& copyRow) {
        const int h = r.Height();
        if (h <= 0) return;
        if (&S == this && r.top > y) {
            for (int i = 0; i < h; ++i) copyRow(r.top + i, y + i);
        } else {
            for (int i = h - 1; i >= 0; --i) copyRow(r.top + i, y + i);
        }
    };
    // Without wrapping, a byte-aligned row piece is moved straight from block to block.
    const bool bytePixels = bits >= 8;
    auto moveDirect = [&](int sourceRow, int destinationRow) {
        const int64_t length = int64_t(r.Width()) * (bits / 8);
        DataBlock->CopyBlock(*S.DataBlock, PixelOffset(x, destinationRow), S.PixelOffset(r.left, sourceRow), length);
    };

    const ZRect target{x, y, x + r.Width(), y + r.Height()};
    if ((S.WrapOn || Inside(r, S.Width(), S.Height)) && (WrapOn || Inside(target, Width(), Height))) {
        if (r.Width() <= 0) return true;
        if (bytePixels && !S.WrapOn && !WrapOn) {
            copyRows(moveDirect);
        } else {
            copyRows([&](int sourceRow, int destinationRow) {
                S.ReadSpan(r.left, r.right - 1, sourceRow, buffer.Data);
                WriteSpan(x, x + r.Width() - 1, destinationRow, buffer.Data);
            });
        }
        return true;
    }

    if (x < 0) r.left -= x, x = 0;
    if (y < 0) r.top -= y, y = 0;
    if (r.left < 0) x -= r.left, r.left = 0;
    if (r.top < 0) y -= r.top, r.top = 0;
    r.right = std::min(r.right, S.Width());
    r.bottom = std::min(r.bottom, S.Height);
    if (x >= Width() || y >= Height || r.IsEmpty()) return true;
    if (r.Width() > Width() - x) r.right = r.left + Width() - x;
    if (r.Height() > Height - y) r.bottom = r.top + Height - y;

    if (S.Width() == Width() && r.left == 0 && r.right == Width()) {
        copyRows([&](int sourceRow, int destinationRow) {
            if (S.BitCount() == bits && RowBytes == S.RowBytes) {
                DataBlock->CopyBlock(*S.DataBlock, PixelOffset(0, destinationRow), S.PixelOffset(0, sourceRow),
                                     RowBytes);
            } else {
                S.ReadRow(sourceRow, buffer.Data);
                WriteRow(destinationRow, buffer.Data);
            }
        });
    } else if (bytePixels && !S.WrapOn) {
        copyRows(moveDirect);
    } else {
        copyRows([&](int sourceRow, int destinationRow) {
            S.ReadSpan(r.left, r.right - 1, sourceRow, buffer.Data);
            WriteSpanDirect(x, x + r.Width() - 1, destinationRow, buffer.Data);
        });
    }
    return true;
}
