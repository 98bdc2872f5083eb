#include "copy_rows.h"

#include <algorithm>
#include <cstring>

#include "row_access.h"

namespace {
// One copy as CopyRect makes it between two plain pictures of 24 bits: destination rows
// [Top, Bottom), each taking Bytes bytes from column SourceX of source row
// Top + SourceShift to column X.
struct RowCopy {
    int Top = 0, Bottom = 0, SourceShift = 0;
    int X = 0, SourceX = 0;
    size_t Bytes = 0;
};

bool Inside(const ZRect& r, int width, int height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// CopyRect's clipping, step by step; false when nothing is copied.
bool Clip(const ZIsm& D, const ZIsm& S, const PictureCopy& copy, RowCopy& out) {
    int x = copy.At.x, y = copy.At.y;
    ZRect r = copy.Source;
    const ZRect target{x, y, x + r.Width(), y + r.Height()};
    bool wholeRows = false;
    if (Inside(r, S.Width(), S.Height) && Inside(target, D.Width(), D.Height)) {
        if (r.Width() <= 0 || r.Height() <= 0) return false;
    } else {
        if (x < 0) r.left -= x, x = 0;
        if (y < 0) r.top -= y, y = 0;
        if (r.left < 0) x -= r.left, r.left = 0;
        if (r.top < 0) y -= r.top, r.top = 0;
        r.right = std::min(r.right, S.Width());
        r.bottom = std::min(r.bottom, S.Height);
        if (x >= D.Width() || y >= D.Height || r.IsEmpty()) return false;
        if (r.Width() > D.Width() - x) r.right = r.left + D.Width() - x;
        if (r.Height() > D.Height - y) r.bottom = r.top + D.Height - y;
        // Rows as wide as both pictures go whole, their padding with them.
        wholeRows = S.Width() == D.Width() && r.left == 0 && r.right == D.Width();
    }
    out.Top = y;
    out.Bottom = y + r.Height();
    out.SourceShift = r.top - y;
    out.X = wholeRows ? 0 : x;
    out.SourceX = wholeRows ? 0 : r.left;
    out.Bytes = wholeRows ? size_t(D.RowBytes) : size_t(r.Width()) * 3;
    return true;
}
}  // namespace

bool DrawCopiesByRows(ZIsm& composition, const ZIsm& picture, const std::vector<PictureCopy>& copies,
                      uint32_t background) {
    if (!PlainTrueColour(&composition) || !PlainTrueColour(&picture) || &composition == &picture) return false;
    if (background == 0 && !RowsFillBlock(composition)) return false;
    std::vector<RowCopy> rows;
    for (const PictureCopy& copy : copies) {
        RowCopy c;
        if (Clip(composition, picture, copy, c)) rows.push_back(c);
    }
    const std::vector<uint8_t> fill = BackgroundRow(composition, background);
    ForEachStoredRowInBands(composition, [&](int y) {
        uint8_t* row = RowAt(composition, y);
        std::memcpy(row, fill.data(), fill.size());
        for (const RowCopy& c : rows) {
            if (y < c.Top || y >= c.Bottom) continue;
            const uint8_t* from = RowAt(picture, y + c.SourceShift);
            std::memcpy(row + int64_t(c.X) * 3, from + int64_t(c.SourceX) * 3, c.Bytes);
        }
    });
    return true;
}
