// Scaling: colour-palette pictures by the nearest pixel, every other type separably,
// averaging areas where it shrinks and interpolating where it grows. Horizontal results
// are rounded, vertical results truncated.
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "divider.h"
#include "parallel_rows.h"
#include "row_bytes.h"
#include "scale_isa.h"
#include "span_buffer.h"
#include "weights.h"
#include "zglobal.h"
#include "zism.h"

ScaleIsa BestScaleIsa() {
    static const ScaleIsa best = __builtin_cpu_supports("avx2")     ? ScaleIsa::Avx2
                                 : __builtin_cpu_supports("sse4.1") ? ScaleIsa::Sse41
                                                                    : ScaleIsa::Plain;
    return best;
}

namespace {
std::atomic<int> isaLimit{int(ScaleIsa::Avx2)};
}  // namespace

ScaleIsa ScaleIsaInUse() { return ScaleIsa(std::min(isaLimit.load(std::memory_order_relaxed), int(BestScaleIsa()))); }

void LimitScaleIsa(ScaleIsa limit) { isaLimit.store(int(limit), std::memory_order_relaxed); }

namespace {
// Source index of destination pixel i when n pixels are picked from N.
int Nearest(int i, int N, int n) {
    if (n <= 1) return 0;
    return int(((int64_t(n) - 1) / 2 + int64_t(i) * (N - 1)) / (n - 1));
}

// Three channels at once in SSE4.1 registers. A destination pixel's run is a partial
// first source pixel, whole pixels of weight n in between, and a partial last one: the
// whole ones are summed two at a time in 16-bit lanes (at most 255 x the run, well below
// 65536) and weighed once, the two ends in 32-bit lanes. Runs near the end of the row,
// where a wide load would read past it, go pixel by pixel. Every sum is the same integer
// as the plain weighted sum.
// Blue, green, red of one pixel (and the byte after it) as 32-bit lanes.
__attribute__((target("sse4.1"))) inline __m128i Widen(const uint8_t* p) {
    int32_t four;
    std::memcpy(&four, p, 4);
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(four));
}

// floor(x / N) in each 32-bit lane, for x < 2^24 and 1024 <= N < 2^16: x times
// m = ceil(2^41 / N), shifted down by 41, is exact there (m N - 2^41 < N, so the error
// x (m N - 2^41) / 2^41 < 2^24 x 2^16 / 2^41 stays below 1 / N), and m <= 2^31 fits the
// unsigned 32 bits that _mm_mul_epu32 takes (N = 1024 gives exactly 2^31; a shift of 42
// would give 2^32, which wraps to 0).
constexpr int kLaneShift = 41;
constexpr int kLaneDivideMin = 1024, kLaneDivideEnd = 65536;

constexpr uint32_t LaneMultiplier(uint32_t N) { return uint32_t(((uint64_t(1) << kLaneShift) + N - 1) / N); }
static_assert(LaneMultiplier(kLaneDivideMin) == 1u << 31 && LaneMultiplier(kLaneDivideEnd - 1) > 0);

__attribute__((target("sse4.1"))) inline __m128i DivideLanes(__m128i x, __m128i multiplier) {
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(x, multiplier), kLaneShift);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), multiplier), kLaneShift);
    return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
}

__attribute__((target("sse4.1"))) void ShrinkRowTriples(const uint8_t* source, uint8_t* out, int N, int n,
                                                      const ZWeights& w) {
    const Divider divide{uint32_t(N)};
    const uint32_t half = uint32_t(N) / 2;
    // Lane division for the common case; the byte of lane 3 lands on the next pixel's
    // blue, which that pixel then writes (the caller's row has room past the last pixel).
    const bool laneDivide = N >= kLaneDivideMin && N < kLaneDivideEnd;
    const __m128i multiplier = _mm_set1_epi32(int(laneDivide ? LaneMultiplier(uint32_t(N)) : 0));
    const __m128i pickBytes = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const int32_t* run = w.Run.data();
    for (int j = 0; j < n; ++j) {
        const int32_t first = w.First[size_t(j)];
        const uint8_t* p = source + int64_t(first) * 3;
        const int32_t k0 = w.Offset[size_t(j)], k1 = w.Offset[size_t(j) + 1];
        const int32_t count = k1 - k0;
        alignas(16) uint32_t lanes[4];
        if (count >= 4 && first + count + 3 <= N && (32 * 255 * int64_t(count)) < 65536 * 32) {
            __m128i sum = _mm_set1_epi32(int(half));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(Widen(p), _mm_set1_epi32(run[k0])));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(Widen(p + int64_t(count - 1) * 3), _mm_set1_epi32(run[k1 - 1])));
            __m128i inner = _mm_setzero_si128();  // 16-bit lanes: pixel a in 0-2, pixel a + 1 in 3-5
            const uint8_t* q = p + 3;
            int32_t m = count - 2;
            for (; m >= 2; m -= 2, q += 6) {
                int64_t eight;
                std::memcpy(&eight, q, 8);
                inner = _mm_add_epi16(inner, _mm_cvtepu8_epi16(_mm_cvtsi64_si128(eight)));
            }
            // Lanes 0-2 and 3-5 added, widened to 32 bits.
            __m128i pairs = _mm_add_epi16(inner, _mm_srli_si128(inner, 6));
            __m128i whole = _mm_cvtepu16_epi32(pairs);
            if (m == 1) whole = _mm_add_epi32(whole, Widen(q));
            sum = _mm_add_epi32(sum, _mm_mullo_epi32(whole, _mm_set1_epi32(run[k0 + 1])));
            if (laneDivide) {
                const int32_t bytes = _mm_cvtsi128_si32(_mm_shuffle_epi8(DivideLanes(sum, multiplier), pickBytes));
                std::memcpy(out + int64_t(j) * 3, &bytes, 4);
                continue;
            }
            _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sum);
        } else {
            for (int c = 0; c < 3; ++c) lanes[c] = half;
            for (int32_t k = k0; k < k1; ++k, p += 3)
                for (int c = 0; c < 3; ++c) lanes[c] += uint32_t(run[k]) * p[c];
        }
        for (int c = 0; c < 3; ++c) out[int64_t(j) * 3 + c] = uint8_t(divide(lanes[c]));
    }
}

template <int Channels>
void ShrinkRow(const uint8_t* source, uint8_t* out, int N, int n, const ZWeights& w) {
    const Divider divide{uint32_t(N)};
    const uint32_t half = uint32_t(N) / 2;
    const int32_t* run = w.Run.data();
    for (int j = 0; j < n; ++j) {
        const uint8_t* p = source + int64_t(w.First[size_t(j)]) * Channels;
        uint32_t sum[Channels];
        for (int c = 0; c < Channels; ++c) sum[c] = half;
        for (int32_t k = w.Offset[size_t(j)], end = w.Offset[size_t(j) + 1]; k < end; ++k, p += Channels) {
            const uint32_t weight = uint32_t(run[k]);
            for (int c = 0; c < Channels; ++c) sum[c] += weight * p[c];
        }
        for (int c = 0; c < Channels; ++c) out[int64_t(j) * Channels + c] = uint8_t(divide(sum[c]));
    }
}

template <int Channels>
void GrowRow(const uint8_t* source, uint8_t* out, int N, int n, const ZWeights& w) {
    const Divider divide{uint32_t(n)};
    const uint32_t half = uint32_t(n) / 2;
    for (int j = 0; j < n; ++j) {
        const int32_t first = w.First[size_t(j)];
        const uint8_t* cur = source + int64_t(first) * Channels;
        const uint8_t* next = first + 1 < N ? cur + Channels : cur;
        const uint32_t a = uint32_t(w.A[size_t(j)]), b = uint32_t(w.B[size_t(j)]);
        for (int c = 0; c < Channels; ++c)
            out[int64_t(j) * Channels + c] = uint8_t(divide(cur[c] * a + next[c] * b + half));
    }
}

// One source row added into the accumulator row with its weight. The weights of a
// destination row add up to the source height, so the sums stay below 256 x that height:
// exact in 32-bit lanes for heights below 2^24. The same loop twice, vectorised for each
// instruction set.
void AccumulatePlain(uint32_t* __restrict sum, const uint8_t* __restrict row, int64_t cells, uint32_t weight) {
    for (int64_t c = 0; c < cells; ++c) sum[c] += weight * row[c];
}

__attribute__((target("avx2"))) void AccumulateAvx2(uint32_t* __restrict sum, const uint8_t* __restrict row,
                                                    int64_t cells, uint32_t weight) {
    for (int64_t c = 0; c < cells; ++c) sum[c] += weight * row[c];
}

void Accumulate(uint32_t* sum, const uint8_t* row, int64_t cells, uint32_t weight) {
    if (ScaleIsaInUse() >= ScaleIsa::Avx2) AccumulateAvx2(sum, row, cells, weight);
    else AccumulatePlain(sum, row, cells, weight);
}

// Destination bytes = (current x a + next x b) / n, truncated: one row of the vertical pass.
void GrowColumn(const uint8_t* cur, const uint8_t* next, uint8_t* out, int64_t bytes, uint32_t a, uint32_t b,
                const Divider& divide) {
    for (int64_t i = 0; i < bytes; ++i) out[i] = uint8_t(divide(cur[i] * a + next[i] * b));
}
}  // namespace

bool ZIsm::ResampleRow(int n, int row, uint8_t* out, const ZWeights* weights, int destinationBits) const {
    if (!HasPicture() || row < 0 || row >= Height || n <= 0) return false;
    const int N = Width();
    const bool rgb = BitCount() > 8 || destinationBits == 24;

    if (!rgb && (ImageType == ZISM_4BIT_COLOUR || ImageType == ZISM_8BIT_COLOUR)) {
        if (N == n) return ReadRow(row, out);
        SpanBuffer raw(RowBytes);
        if (!raw.Data || !ReadRow(row, raw.Data)) return false;
        if (ImageType == ZISM_8BIT_COLOUR) {
            for (int i = 0; i < n; ++i) out[i] = raw.Data[Nearest(i, N, n)];
        } else {
            for (int i = 0; i < n; ++i) {
                const int s = Nearest(i, N, n);
                const uint8_t nibble = (raw.Data[s >> 1] >> ((s & 1) ? 0 : 4)) & 0x0F;
                const uint8_t mask = (i & 1) ? 0x0F : 0xF0;
                out[i >> 1] = uint8_t((out[i >> 1] & ~mask) | ((i & 1) ? nibble : nibble << 4));
            }
        }
        return true;
    }

    if (N == n) return rgb ? ReadSpanRGB(0, N - 1, row, out) : ReadSpanGrey(0, N - 1, row, out);
    if (!weights || weights->First.size() < size_t(n)) return false;

    const int channels = rgb ? 3 : 1;
    // A 24-bit row is read where it lies; anything else is converted into a buffer first.
    const uint8_t* source = nullptr;
    SpanBuffer converted(ImageType == ZISM_24BIT && !WrapOn ? 0 : int64_t(N) * channels);
    if (ImageType == ZISM_24BIT && !WrapOn) {
        source = DataBlock->GetPointer(PixelOffset(0, row), int64_t(N) * 3);
        // Rows are walked top to bottom, which is backwards through bottom-up storage:
        // ask for the next row while this one is worked on.
        if (const uint8_t* following = row + 1 < Height ? DataBlock->GetPointer(PixelOffset(0, row + 1), int64_t(N) * 3) : nullptr)
            for (int64_t at = 0; at < int64_t(N) * 3; at += 64) __builtin_prefetch(following + at);
    }
    if (!source) {
        if (!converted.Data) return false;
        const bool read = rgb ? ReadSpanRGB(0, N - 1, row, converted.Data) : ReadSpanGrey(0, N - 1, row, converted.Data);
        if (!read) return false;
        source = converted.Data;
    }
    if (N > n) {
        if (rgb && ScaleIsaInUse() >= ScaleIsa::Sse41) ShrinkRowTriples(source, out, N, n, *weights);
        else if (rgb) ShrinkRow<3>(source, out, N, n, *weights);
        else ShrinkRow<1>(source, out, N, n, *weights);
    } else {
        if (rgb) GrowRow<3>(source, out, N, n, *weights);
        else GrowRow<1>(source, out, N, n, *weights);
    }
    return true;
}

bool ZIsm::CopyPixels(const ZIsm& source) {
    ZMem row;
    if (!row.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(std::max(RowBytes, source.RowBytes)))) return false;
    for (int y = Height - 1; y >= 0; --y) {
        source.ReadRow(y, row.Data);
        WriteRow(y, row.Data);
    }
    ZPaletteHandle palette = source.MakePaletteHandle();
    if (palette) SetPaletteFromHandle(palette, true);
    return true;
}

bool ZIsm::ScaleNearest(const ZIsm& source) {
    ZMem row;
    if (!row.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(RowBytes))) return false;
    int last = -1;
    for (int i = 0; i < Height; ++i) {
        const int r = Nearest(i, source.Height, Height);
        if (r != last) {
            source.ResampleRow(Width(), r, row.Data, nullptr, BitCount());
            last = r;
        }
        WriteRow(i, row.Data);
    }
    return true;
}

bool ZIsm::ScaleSmooth(const ZIsm& source) {
    if (!Header || !source.HasPicture()) return false;
    const int width = Width(), N = source.Width();
    const int rows = Height, NH = source.Height;
    const int channels = BitCount() <= 8 ? 1 : 3;
    const int bits = BitCount();
    const int64_t cells = int64_t(width) * channels;
    // A true-colour row and the 4 bytes past it that the lane kernel may write.
    const int64_t rowBytes = std::max<int64_t>(RowBytes, PackedRowBytes(24, width) + 4);

    ZWeights horizontal, vertical;
    if (width != N) BuildWeights(N, width, horizontal);
    if (rows != NH) BuildWeights(NH, rows, vertical);

    auto resample = [&](int row, uint8_t* into) { return source.ResampleRow(width, row, into, &horizontal, bits); };
    auto put = [&](int row, const uint8_t* from) {
        if (channels == 1) WriteSpanGrey(0, width - 1, row, from);
        else WriteSpanRGB(0, width - 1, row, from);
    };

    // Pictures of whole bytes a pixel, stored in one piece, keep no state between rows:
    // bands of destination rows are made across the cores, each from the source rows its
    // weights name (a source row shared by two bands is resampled by both), with the same
    // sums as the walk below. Bands of at least some 256 K source pixels.
    if (NH >= rows && bits >= 8 && source.BitCount() >= 8 && !WrapOn && !source.WrapOn) {
        const int64_t perRow = int64_t(N) * std::max<int64_t>(NH / std::max(rows, 1), 1);
        const int minRows = int(std::clamp<int64_t>((int64_t(1) << 18) / std::max<int64_t>(perRow, 1), 1, rows));
        if (rows / minRows >= 2) {
            const Divider divide{uint32_t(NH)};
            ParallelRows(rows, minRows, [&](int first, int end) {
                std::vector<uint8_t> row(static_cast<size_t>(rowBytes)), out(static_cast<size_t>(rowBytes));
                std::vector<uint32_t> total(static_cast<size_t>(cells));
                if (rows == NH) {
                    for (int y = first; y < end; ++y)
                        if (resample(y, row.data())) put(y, row.data());
                    return;
                }
                int held = -1;  // the source row in `row`
                for (int j = first; j < end; ++j) {
                    std::fill(total.begin(), total.end(), 0u);
                    const int32_t from = vertical.Offset[size_t(j)], to = vertical.Offset[size_t(j) + 1];
                    for (int32_t e = from; e < to; ++e) {
                        const uint32_t weight = uint32_t(vertical.Run[size_t(e)]);
                        if (weight == 0) continue;
                        const int r = vertical.First[size_t(j)] + (e - from);
                        if (r >= NH) break;
                        if (r != held) {
                            resample(r, row.data());
                            held = r;
                        }
                        Accumulate(total.data(), row.data(), cells, weight);
                    }
                    for (int64_t c = 0; c < cells; ++c) out[size_t(c)] = uint8_t(divide(total[size_t(c)]));
                    put(j, out.data());
                }
            });
            return true;
        }
    }

    ZMem buffers, sums;
    if (!buffers.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 2 * uint64_t(rowBytes))) return false;
    if (!sums.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(cells) * 4)) return false;
    uint8_t* bufferA = buffers.Data;
    uint8_t* bufferB = buffers.Data + rowBytes;
    auto* sum = reinterpret_cast<uint32_t*>(sums.Data);

    if (rows == NH) {
        for (int y = rows - 1; y >= 0; --y)
            if (resample(y, bufferA)) put(y, bufferA);
        return true;
    }

    if (NH > rows) {
        const Divider divide{uint32_t(NH)};
        int sourceRow = 0, destinationRow = 0;
        resample(0, bufferA);
        for (size_t k = 0; k < vertical.A.size() && destinationRow < rows; ++k) {
            const uint32_t weight = uint32_t(vertical.A[k]);
            if (weight != 0) {
                Accumulate(sum, bufferA, cells, weight);
                if (vertical.Advance[k]) {
                    for (int64_t c = 0; c < cells; ++c) bufferB[c] = uint8_t(divide(sum[c]));
                    std::memset(sum, 0, size_t(cells) * 4);
                    put(destinationRow++, bufferB);
                }
            }
            if (vertical.Advance[k] == 0) {
                if (++sourceRow >= NH) break;
                resample(sourceRow, bufferA);
            }
        }
        return true;
    }

    // Growing: two resampled source rows, the current and the next.
    const Divider divide{uint32_t(rows)};
    uint8_t* current = bufferA;
    uint8_t* next = bufferB;
    int nextRow = 1;
    resample(0, current);
    resample(1, next);
    ZMem outRow;
    if (!outRow.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(rowBytes))) return false;
    for (int i = 0; i < rows; ++i) {
        GrowColumn(current, next, outRow.Data, cells, uint32_t(vertical.A[size_t(i)]), uint32_t(vertical.B[size_t(i)]),
                   divide);
        put(i, outRow.Data);
        if (vertical.Advance[size_t(i)]) {
            std::swap(current, next);
            resample(++nextRow, next);
        }
    }
    return true;
}

bool ZIsm::Scale(const ZIsm* source) {
    if (!source || !source->HasPicture() || !HasPicture()) return false;
    const ZIsm& S = *source;
    if (S.ImageType == ImageType && S.Width() == Width() && S.Height == Height) return CopyPixels(S);
    const bool accepted = ImageType == ZISM_24BIT ||
                          (ImageType == ZISM_8BIT_GREY && (S.ImageType == ZISM_8BIT_GREY || S.ImageType == ZISM_1BIT)) ||
                          S.ImageType == ImageType;
    if (!accepted) return false;
    if (ImageType == ZISM_4BIT_COLOUR || ImageType == ZISM_8BIT_COLOUR) return ScaleNearest(S);
    if (ImageType == ZISM_1BIT || ImageType == ZISM_24BIT || (ImageType >= ZISM_4BIT_GREY && ImageType <= ZISM_48BIT))
        return ScaleSmooth(S);
    return false;
}
