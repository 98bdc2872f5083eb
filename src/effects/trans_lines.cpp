// Every gap-th row or column of the picture, the gap shrinking from Last to 1.
#include <cstring>

#include "quadrants.h"
#include "row_access.h"
#include "span_buffer.h"
#include "trans_effect.h"

namespace {
// 0: nothing to draw; -1: the whole picture; otherwise the gap between lines.
int Gap(const CTransEffect& effect, int step, int extent) {
    if (Cut16(step) == effect.First) return 0;
    const int gap = Cut16(effect.Last - Cut16(step) - effect.First);
    if (gap >= extent) return 0;
    return gap <= 0 ? -1 : gap;
}
}  // namespace

void CTransHLines::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const Quadrants q(*composition);
    const int gap = Gap(*this, step, q.H);
    if (gap == 0) return;
    if (gap < 0) return Copy(composition, picture, ZRect{0, 0, picture->Width(), picture->Height}, 0, 0);
    SpanBuffer row(PackedRowBytes(picture->BitCount(), q.W) + 8);
    if (!row.Data) return;
    for (int y = 0; y < q.H; y += gap) {
        picture->ReadSpan(0, q.W - 1, y, row.Data);
        composition->WriteSpan(0, q.W - 1, y, row.Data);
    }
}

// The same pixels row by row, in bands across the cores: the background, and the
// picture's row where a line falls.
void CTransHLines::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    if (!PlainTrueColour(composition) || !PlainTrueColour(picture) || composition == picture ||
        composition->Width() != picture->Width() || composition->Height != picture->Height ||
        (background == 0 && !RowsFillBlock(*composition)))
        return CTransEffect::Draw(step, composition, picture, background);
    const Quadrants q(*composition);
    if (q.W != composition->Width() || q.H != composition->Height)
        return CTransEffect::Draw(step, composition, picture, background);
    const int gap = Gap(*this, step, q.H);
    const std::vector<uint8_t> fill = BackgroundRow(*composition, background);
    ForEachStoredRowInBands(*composition, [&](int y) {
        uint8_t* row = RowAt(*composition, y);
        std::memcpy(row, fill.data(), fill.size());
        if (gap < 0 || (gap > 0 && y % gap == 0)) CopyPixelsOfRow(row, RowAt(*picture, y), 0, q.W);
    });
}

void CTransVLines::Run(int step, ZIsm* composition, const ZIsm* picture) {
    if (!composition || !picture) return;
    const Quadrants q(*composition);
    const int gap = Gap(*this, step, q.W);
    if (gap == 0) return;
    if (gap < 0) return Copy(composition, picture, ZRect{0, 0, picture->Width(), picture->Height}, 0, 0);
    SpanBuffer column(PackedRowBytes(picture->BitCount(), q.H) + 8);
    if (!column.Data) return;
    for (int x = 0; x < q.W; x += gap) {
        picture->ReadColumn(x, 0, q.H - 1, column.Data);
        composition->WriteColumn(x, 0, q.H - 1, column.Data);
    }
}

// The same pixels row by row, each row filled while it is in the cache: a column walk
// would touch a cache line per pixel.
void CTransVLines::Draw(int step, ZIsm* composition, const ZIsm* picture, uint32_t background) {
    if (!PlainTrueColour(composition) || !PlainTrueColour(picture) || composition->Width() != picture->Width() ||
        composition->Height != picture->Height)
        return CTransEffect::Draw(step, composition, picture, background);
    const Quadrants q(*composition);
    const int gap = Gap(*this, step, q.W);
    const std::vector<uint8_t> fill = BackgroundRow(*composition, background);
    ForEachStoredRowInBands(*composition, [&](int y) {
        uint8_t* row = RowAt(*composition, y);
        const uint8_t* from = RowAt(*picture, y);
        std::memcpy(row, fill.data(), fill.size());
        if (gap < 0) CopyPixelsOfRow(row, from, 0, q.W);
        else if (gap > 0)
            for (int x = 0; x < q.W; x += gap) CopyPixelsOfRow(row, from, x, x + 1);
    });
}
