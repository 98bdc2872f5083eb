#include "motion_resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "parallel_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {
// Weights in 1/128: a vertical sum of two rows (255 x 128) fits a signed 16-bit lane, and
// a horizontal sum of two of those (x 128) a 32-bit one. Positions are thus kept to 1/128
// of a pixel, far below what a slow pan shows.
constexpr int kShift = 7;
constexpr int kOne = 1 << kShift;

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

// The vertical blend of two source rows, `count` bytes, in 1/128 (vectorised).
void BlendRows(const uint8_t* a, const uint8_t* b, int weight, int16_t* out, int count) {
    const int16_t wa = int16_t(kOne - weight), wb = int16_t(weight);
    for (int i = 0; i < count; ++i) out[i] = int16_t(a[i] * wa + b[i] * wb);
}

inline uint8_t Round(int32_t sum) { return uint8_t((sum + (1 << (2 * kShift - 1))) >> (2 * kShift)); }

// The horizontal pass: each output pixel from two neighbours of the blended row; the
// weights of a pixel are (first's, second's) as the low and high halves of a word.
void BlendColumnsScalar(const int16_t* v, const int* first, const uint32_t* weights, uint8_t* out, int n) {
    for (int i = 0; i < n; ++i) {
        const int16_t* p = v + first[i] * 3;
        const int32_t wa = int32_t(weights[i] & 0xFFFF), wb = int32_t(weights[i] >> 16);
        out[3 * i] = Round(p[0] * wa + p[3] * wb);
        out[3 * i + 1] = Round(p[1] * wa + p[4] * wb);
        out[3 * i + 2] = Round(p[2] * wa + p[5] * wb);
    }
}

#if defined(__x86_64__)
// One pixel's pair of neighbours interleaved by channel and multiplied with its two
// weights in one multiply-add: its three channels in the low three words.
__attribute__((target("ssse3"))) inline __m128i BlendPixelSsse3(const int16_t* p, uint32_t weights) {
    const __m128i pairs = _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, -1, -1, -1, -1);
    // Eight lanes read for six: the blended row has room past its last pair.
    const __m128i px = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), pairs);
    const __m128i sum = _mm_madd_epi16(px, _mm_set1_epi32(int(weights)));
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << (2 * kShift - 1))), 2 * kShift);
}

// The same sums four pixels at a time.
__attribute__((target("ssse3"))) void BlendColumnsSsse3(const int16_t* v, const int* first, const uint32_t* weights,
                                                       uint8_t* out, int n) {
    const __m128i gather = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i low = _mm_packs_epi32(BlendPixelSsse3(v + first[i] * 3, weights[i]),
                                            BlendPixelSsse3(v + first[i + 1] * 3, weights[i + 1]));
        const __m128i high = _mm_packs_epi32(BlendPixelSsse3(v + first[i + 2] * 3, weights[i + 2]),
                                             BlendPixelSsse3(v + first[i + 3] * 3, weights[i + 3]));
        const __m128i bytes = _mm_shuffle_epi8(_mm_packus_epi16(low, high), gather);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i), bytes);
        const uint32_t tail = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 8)));
        std::memcpy(out + 3 * i + 8, &tail, 4);
    }
    BlendColumnsScalar(v, first + i, weights + i, out + 3 * i, n - i);
}
#endif

void BlendColumns(const int16_t* v, const int* first, const uint32_t* weights, uint8_t* out, int n) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return BlendColumnsSsse3(v, first, weights, out, n);
#endif
    BlendColumnsScalar(v, first, weights, out, n);
}
}  // namespace

bool ResampleWindow(const ZIsm& source, const MotionWindow& window, ZIsm& destination, const ZRect* part) {
    if (!Plain24(source) || !Plain24(destination)) return false;
    const int sw = source.Width(), sh = source.Height, dw = destination.Width(), dh = destination.Height;
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
    if (!(window.Width > 0 && window.Height > 0)) return false;
    ZRect out{0, 0, dw, dh};
    if (part) out = {std::max(part->left, 0), std::max(part->top, 0), std::min(part->right, dw), std::min(part->bottom, dh)};
    if (out.right <= out.left || out.bottom <= out.top) return true;
    const Taps across = MakeTaps(dw, sw, window.Left * sw, window.Width * sw);
    const Taps down = MakeTaps(dh, sh, window.Top * sh, window.Height * sh);
    // Only the source columns the drawn pixels reach are blended: from the first tap to
    // the second pixel of the last.
    const int n = out.right - out.left;
    const int x0 = across.First[size_t(out.left)], x1 = std::min(across.First[size_t(out.right - 1)] + 2, sw);
    std::vector<int> first(static_cast<size_t>(n));
    std::vector<uint32_t> weights(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        first[size_t(i)] = across.First[size_t(out.left + i)] - x0;
        const uint32_t wb = across.Weight[size_t(out.left + i)];
        weights[size_t(i)] = (kOne - wb) | wb << 16;
    }
    const int span = x1 - x0;
    // Pointers are taken on this thread; the bands only read and write through them.
    std::vector<const uint8_t*> rows(static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y) {
        rows[size_t(y)] = Row(source, y);
        if (!rows[size_t(y)]) return false;
    }
    const int rowCount = out.bottom - out.top;
    std::vector<uint8_t*> outRows(static_cast<size_t>(rowCount));
    for (int y = 0; y < rowCount; ++y) {
        outRows[size_t(y)] = Row(destination, out.top + y);
        if (!outRows[size_t(y)]) return false;
        outRows[size_t(y)] += out.left * 3;
    }
    const int rowsPerBand = std::max(1, (256 << 10) / std::max(n * 3, 1));
    ParallelRows(rowCount, rowsPerBand, [&](int begin, int end) {
        // One extra pixel: the last tap's pair when the view ends on the source's edge;
        // and room for the eight-lane reads of the last pair.
        std::vector<int16_t> blended(size_t(span + 2) * 3 + 2, 0);
        for (int y = begin; y < end; ++y) {
            const int sy = down.First[size_t(out.top + y)];
            const int wy = down.Weight[size_t(out.top + y)];
            const uint8_t* a = rows[size_t(sy)] + x0 * 3;
            const uint8_t* b = rows[size_t(std::min(sy + 1, sh - 1))] + x0 * 3;
            BlendRows(a, b, wy, blended.data(), span * 3);
            BlendColumns(blended.data(), first.data(), weights.data(), outRows[size_t(y)], n);
        }
    });
    return true;
}
