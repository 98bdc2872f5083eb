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
// weights of a pixel are (first's, second's) as the low and high halves of a word. Into
// 24-bit pixels, or 32-bit ones with the fourth byte 0xFF.
template <int PixelBytes>
void BlendColumnsScalar(const int16_t* v, const int* first, const uint32_t* weights, uint8_t* out, int n) {
    static_assert(PixelBytes == 3 || PixelBytes == 4);
    for (int i = 0; i < n; ++i) {
        const int16_t* p = v + first[i] * 3;
        const int32_t wa = int32_t(weights[i] & 0xFFFF), wb = int32_t(weights[i] >> 16);
        uint8_t* o = out + PixelBytes * i;
        o[0] = Round(p[0] * wa + p[3] * wb);
        o[1] = Round(p[1] * wa + p[4] * wb);
        o[2] = Round(p[2] * wa + p[5] * wb);
        if constexpr (PixelBytes == 4) o[3] = 0xFF;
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
    BlendColumnsScalar<3>(v, first + i, weights + i, out + 3 * i, n - i);
}

// The same into 32-bit pixels: a pixel's three channels and its fourth byte, 0xFF.
__attribute__((target("ssse3"))) void BlendColumnsSsse3x32(const int16_t* v, const int* first, const uint32_t* weights,
                                                          uint8_t* out, int n) {
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i low = _mm_packs_epi32(BlendPixelSsse3(v + first[i] * 3, weights[i]),
                                            BlendPixelSsse3(v + first[i + 1] * 3, weights[i + 1]));
        const __m128i high = _mm_packs_epi32(BlendPixelSsse3(v + first[i + 2] * 3, weights[i + 2]),
                                             BlendPixelSsse3(v + first[i + 3] * 3, weights[i + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), _mm_or_si128(_mm_packus_epi16(low, high), alpha));
    }
    BlendColumnsScalar<4>(v, first + i, weights + i, out + 4 * i, n - i);
}
#endif

void BlendColumns(const int16_t* v, const int* first, const uint32_t* weights, uint8_t* out, int n) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return BlendColumnsSsse3(v, first, weights, out, n);
#endif
    BlendColumnsScalar<3>(v, first, weights, out, n);
}

void BlendColumns32(const int16_t* v, const int* first, const uint32_t* weights, uint8_t* out, int n) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return BlendColumnsSsse3x32(v, first, weights, out, n);
#endif
    BlendColumnsScalar<4>(v, first, weights, out, n);
}

// The resampling itself, for a destination of dw x dh pixels of `bytes` (3 or 4) each:
// rowAt(y, left) gives destination row y at column `left` (taken on the calling thread),
// and after(y, left, right, row) runs on each drawn row in its band, after it is drawn.
template <typename Rows, typename After>
bool Resample(const ZIsm& source, const MotionWindow& window, int dw, int dh, const ZRect* part, int bytes,
              const Rows& rowAt, const After& after) {
    if (!Plain24(source)) return false;
    const int sw = source.Width(), sh = source.Height;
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
        outRows[size_t(y)] = rowAt(out.top + y, out.left);
        if (!outRows[size_t(y)]) return false;
    }
    const int rowsPerBand = std::max(1, (256 << 10) / std::max(n * bytes, 1));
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
            if (bytes == 4) BlendColumns32(blended.data(), first.data(), weights.data(), outRows[size_t(y)], n);
            else BlendColumns(blended.data(), first.data(), weights.data(), outRows[size_t(y)], n);
            after(out.top + y, out.left, out.right, outRows[size_t(y)]);
        }
    });
    return true;
}
}  // namespace

bool ResampleWindow(const ZIsm& source, const MotionWindow& window, ZIsm& destination, const ZRect* part) {
    if (!Plain24(destination)) return false;
    return Resample(source, window, destination.Width(), destination.Height, part, 3,
                    [&](int y, int left) -> uint8_t* {
                        uint8_t* row = Row(destination, y);
                        return row ? row + left * 3 : nullptr;
                    },
                    [](int, int, int, uint8_t*) {});
}

bool ResampleWindowInto32(const ZIsm& source, const MotionWindow& window, const Frame32& target, const ZRect& part,
                          int frameWidth) {
    const int w = target.Width, h = target.Height;
    // A picture no wider or taller than two frames is framed as the 24-bit one is, not here.
    if (!target.Bits || w <= 2 * std::max(frameWidth, 0) || h <= 2 * std::max(frameWidth, 0)) return false;
    return Resample(source, window, w, h, &part, 4,
                    [&](int y, int left) -> uint8_t* {
                        return target.Bits + ptrdiff_t(target.Top + y) * target.Stride + ptrdiff_t(target.Left + left) * 4;
                    },
                    [&](int y, int left, int right, uint8_t* row) {
                        if (frameWidth <= 0) return;
                        // The white frame: whole rows at the top and bottom, columns at the sides.
                        uint32_t* px = reinterpret_cast<uint32_t*>(row);
                        if (y < frameWidth || y >= h - frameWidth) {
                            std::fill(px, px + (right - left), 0xFFFFFFFFu);
                            return;
                        }
                        for (int x = std::max(left, 0); x < std::min(right, frameWidth); ++x) px[x - left] = 0xFFFFFFFFu;
                        for (int x = std::max(left, w - frameWidth); x < right; ++x) px[x - left] = 0xFFFFFFFFu;
                    });
}
