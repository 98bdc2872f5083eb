#include "motion_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "parallel_rows.h"

namespace {
// Weights in 1/256: a vertical sum of two rows fits 16 bits (255 x 256).
constexpr int kOne = 256;

bool Plain24(const ZIsm& p) { return p.HasPicture() && p.ImageType == ZISM_24BIT && !p.WrapOn && p.DataBlock; }

const uint8_t* Row(const ZIsm& p, int y) { return p.DataBlock->GetPointer(p.PixelOffset(0, y), int64_t(p.Width()) * 3); }
uint8_t* Row(ZIsm& p, int y) { return p.DataBlock->GetPointer(p.PixelOffset(0, y), int64_t(p.Width()) * 3); }

// Where destination pixel i of n samples along an axis of `length` source pixels: the
// first of the two source pixels and the weight of the second. The view covers
// [start, start + extent) of the axis, in source pixels.
struct Taps {
    std::vector<int> First;
    std::vector<uint16_t> Weight;
};
Taps MakeTaps(int n, int length, double start, double extent) {
    Taps taps;
    taps.First.resize(size_t(n));
    taps.Weight.resize(size_t(n));
    const double step = extent / n;
    for (int i = 0; i < n; ++i) {
        double p = start + (i + 0.5) * step - 0.5;
        p = std::clamp(p, 0.0, double(length - 1));
        int first = int(p);
        int weight = int(std::lround((p - first) * kOne));
        if (weight == kOne) ++first, weight = 0;
        // The last pixel is taken as the second of a pair, so that a row is never read past.
        if (first >= length - 1 && length > 1) first = length - 2, weight = kOne;
        if (length == 1) first = 0, weight = 0;
        taps.First[size_t(i)] = first;
        taps.Weight[size_t(i)] = uint16_t(weight);
    }
    return taps;
}

// The vertical blend of two source rows over pixels [from, to), in 1/256 (vectorised).
void BlendRows(const uint8_t* a, const uint8_t* b, int weight, uint16_t* out, int count) {
    const uint16_t wa = uint16_t(kOne - weight), wb = uint16_t(weight);
    for (int i = 0; i < count; ++i) out[i] = uint16_t(a[i] * wa + b[i] * wb);
}

// The horizontal pass: each output pixel from two neighbours of the blended row.
void BlendColumns(const uint16_t* v, const int* first, const uint16_t* weight, uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        const uint16_t* p = v + first[i] * 3;
        const uint32_t wb = weight[i], wa = kOne - wb;
        out[3 * i] = uint8_t((p[0] * wa + p[3] * wb + 32768) >> 16);
        out[3 * i + 1] = uint8_t((p[1] * wa + p[4] * wb + 32768) >> 16);
        out[3 * i + 2] = uint8_t((p[2] * wa + p[5] * wb + 32768) >> 16);
    }
}
}  // namespace

bool ResampleWindow(const ZIsm& source, const MotionWindow& window, ZIsm& destination) {
    if (!Plain24(source) || !Plain24(destination)) return false;
    const int sw = source.Width(), sh = source.Height, dw = destination.Width(), dh = destination.Height;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
    if (!(window.Width > 0 && window.Height > 0)) return false;
    const Taps across = MakeTaps(dw, sw, window.Left * sw, window.Width * sw);
    const Taps down = MakeTaps(dh, sh, window.Top * sh, window.Height * sh);
    // Only the source columns the view reaches are blended: from the first tap to the
    // second pixel of the last.
    const int x0 = across.First.front(), x1 = std::min(across.First.back() + 2, sw);
    std::vector<int> first(static_cast<size_t>(dw));
    for (int i = 0; i < dw; ++i) first[size_t(i)] = across.First[size_t(i)] - x0;
    const int span = x1 - x0;
    // Pointers are taken on this thread; the bands only read and write through them.
    std::vector<const uint8_t*> rows(static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        rows[size_t(y)] = Row(source, y);
        if (!rows[size_t(y)]) return false;
    }
    std::vector<uint8_t*> outRows(static_cast<size_t>(dh));
    for (int y = 0; y < dh; ++y) {
        outRows[size_t(y)] = Row(destination, y);
        if (!outRows[size_t(y)]) return false;
    }
    const int rowsPerBand = std::max(1, (256 << 10) / std::max(dw * 3, 1));
    ParallelRows(dh, rowsPerBand, [&](int begin, int end) {
        // One extra pixel: the last tap's pair when the view ends on the source's edge.
        std::vector<uint16_t> blended(size_t(span + 1) * 3, 0);
        for (int y = begin; y < end; ++y) {
            const int sy = down.First[size_t(y)];
            const int wy = down.Weight[size_t(y)];
            const uint8_t* a = rows[size_t(sy)] + x0 * 3;
            const uint8_t* b = rows[size_t(std::min(sy + 1, sh - 1))] + x0 * 3;
            BlendRows(a, b, wy, blended.data(), span * 3);
            BlendColumns(blended.data(), first.data(), across.Weight.data(), outRows[size_t(y)], dw);
        }
    });
    return true;
}
