// YCbCr of 8 bits to red, green and blue planes, as libheif converts (see heif_colour.h).
#include "heif_colour.h"

#include <algorithm>
#include <vector>

namespace decoders {
namespace {

// The factors of the conversion, in float as libheif keeps them: red = Y + RCr * Cr,
// green = Y + GCb * Cb + GCr * Cr (added in that order), blue = Y + BCb * Cb.
struct Factors {
    float RCr, GCb, GCr, BCb;
};

// The luma weights of the matrices with fixed factors (H.273, table 4); none for the rest.
bool LumaWeights(int matrix, float& kr, float& kb) {
    switch (matrix) {
    case 1: kr = 0.2126f, kb = 0.0722f; return true;   // BT.709
    case 4: kr = 0.30f, kb = 0.11f; return true;       // FCC
    case 5:
    case 6: kr = 0.299f, kb = 0.114f; return true;     // BT.601
    case 7: kr = 0.212f, kb = 0.087f; return true;     // SMPTE 240M
    case 9: kr = 0.2627f, kb = 0.0593f; return true;   // BT.2020 (non-constant luminance)
    default: return false;
    }
}

Factors FactorsOf(int matrix) {
    float kr = 0, kb = 0;
    // "Unspecified": libheif's defaults, BT.601 written out to six places.
    if (!LumaWeights(matrix, kr, kb)) return {1.402f, -0.344136f, -0.714136f, 1.772f};
    const float below = kb + kr - 1;
    return {2 * (1 - kr), 2 * kb * (1 - kb) / below, 2 * kr * (1 - kr) / below, 2 * (1 - kb)};
}

// libheif's rounding: v + 0.5 cut towards zero, clamped to 0..255 (v stays well within an
// int: its samples and factors are small).
inline uint8_t Level(float v) { return uint8_t(std::clamp(int(v + 0.5f), 0, 255)); }

}  // namespace

bool ConvertsLikeLibheif(const YcbcrCoding& coding) {
    float kr, kb;
    return coding.Matrix == 2 || LumaWeights(coding.Matrix, kr, kb);
}

namespace {
// One row. The pointers do not overlap: said so, the compiler converts eight pixels at a time
// (bytes may alias anything, and it would otherwise reload the terms after each store).
void ConvertRow(const uint8_t* __restrict luma, const float* __restrict rCr, const float* __restrict gCb,
                const float* __restrict gCr, const float* __restrict bCb, bool fullRange, int w,
                uint8_t* __restrict red, uint8_t* __restrict green, uint8_t* __restrict blue) {
    if (fullRange) {
        for (int x = 0; x < w; ++x) {
            const float v = float(luma[x]);
            red[x] = Level(v + rCr[x]);
            green[x] = Level(v + gCb[x] + gCr[x]);
            blue[x] = Level(v + bCb[x]);
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const float v = (float(luma[x]) - 16.0f) * 1.1689f;
            red[x] = Level(v + rCr[x]);
            green[x] = Level(v + gCb[x] + gCr[x]);
            blue[x] = Level(v + bCb[x]);
        }
    }
}

// The same, into one row of blue, green, red.
void ConvertRowBgr(const uint8_t* __restrict luma, const float* __restrict rCr, const float* __restrict gCb,
                   const float* __restrict gCr, const float* __restrict bCb, bool fullRange, int w, uint8_t* __restrict out) {
    if (fullRange) {
        for (int x = 0; x < w; ++x) {
            const float v = float(luma[x]);
            out[3 * x] = Level(v + bCb[x]);
            out[3 * x + 1] = Level(v + gCb[x] + gCr[x]);
            out[3 * x + 2] = Level(v + rCr[x]);
        }
    } else {
        for (int x = 0; x < w; ++x) {
            const float v = (float(luma[x]) - 16.0f) * 1.1689f;
            out[3 * x] = Level(v + bCb[x]);
            out[3 * x + 1] = Level(v + gCb[x] + gCr[x]);
            out[3 * x + 2] = Level(v + rCr[x]);
        }
    }
}

// One chroma row's terms at the chroma's width (cw samples, into `narrow` when the chroma
// has half the width), then spread to the luma's.
void ChromaTerms(const uint8_t* __restrict cb, const uint8_t* __restrict cr, int shiftX, bool fullRange, const Factors& f,
                 int w, int cw, float* __restrict narrow, float* __restrict wide) {
    float* __restrict t = shiftX ? narrow : wide;
    const int stride = shiftX ? cw : w;
    // One product a loop, so that each runs eight samples at a time.
    auto products = [cw](const uint8_t* __restrict c, float factor, float scale, float* __restrict out) {
        if (scale == 1.0f) {
            for (int x = 0; x < cw; ++x) out[x] = factor * float(c[x] - 128);
        } else {
            for (int x = 0; x < cw; ++x) out[x] = factor * (float(c[x] - 128) * scale);
        }
    };
    const float scale = fullRange ? 1.0f : 1.1429f;
    products(cr, f.RCr, scale, t);
    products(cb, f.GCb, scale, t + stride);
    products(cr, f.GCr, scale, t + 2 * stride);
    products(cb, f.BCb, scale, t + 3 * stride);
    if (!shiftX) return;
    // Each term to the two pixels it covers (the last one alone on an odd width).
    for (int k = 0; k < 4; ++k) {
        const float* __restrict from = narrow + k * cw;
        float* __restrict to = wide + k * w;
        for (int x = 0; x < w / 2; ++x) to[2 * x] = from[x], to[2 * x + 1] = from[x];
        if (w & 1) to[w - 1] = from[cw - 1];
    }
}
}  // namespace

namespace {
// Rows [first, end), each handed to `write(y, luma, rCr, gCb, gCr, bCb)` with its chroma
// terms.
template <typename Write>
void ForEachRow(const YcbcrPlanes& in, const YcbcrCoding& coding, int first, int end, const Write& write) {
    const Factors f = FactorsOf(coding.Matrix);
    const int w = in.Width;
    // One chroma row's terms, spread to the luma's width: each product is libheif's own
    // (same operands, same order), worked out once for the rows that share the chroma row.
    const int cw = (w + in.ShiftX) >> in.ShiftX;
    std::vector<float> terms(size_t(w) * 4 + size_t(cw) * 4);
    float* const rCr = terms.data();
    float* const gCb = rCr + w;
    float* const gCr = gCb + w;
    float* const bCb = gCr + w;
    int termsRow = -1;
    for (int y = first; y < end; ++y) {
        const int cy = y >> in.ShiftY;
        if (cy != termsRow) {
            termsRow = cy;
            ChromaTerms(in.Planes[1] + ptrdiff_t(cy) * in.Strides[1], in.Planes[2] + ptrdiff_t(cy) * in.Strides[2], in.ShiftX,
                        coding.FullRange, f, w, cw, rCr + size_t(w) * 4, rCr);
        }
        write(y, in.Planes[0] + ptrdiff_t(y) * in.Strides[0], rCr, gCb, gCr, bCb);
    }
}
}  // namespace

void YcbcrRowsToRgb(const YcbcrPlanes& in, const YcbcrCoding& coding, const RgbPlanes& out, int first, int end) {
    ForEachRow(in, coding, first, end,
               [&](int y, const uint8_t* luma, const float* rCr, const float* gCb, const float* gCr, const float* bCb) {
                   ConvertRow(luma, rCr, gCb, gCr, bCb, coding.FullRange, in.Width,
                              out.Planes[0] + ptrdiff_t(y) * out.Strides[0], out.Planes[1] + ptrdiff_t(y) * out.Strides[1],
                              out.Planes[2] + ptrdiff_t(y) * out.Strides[2]);
               });
}

void YcbcrRowsToBgr(const YcbcrPlanes& in, const YcbcrCoding& coding, uint8_t* row0, ptrdiff_t step, int first, int end) {
    ForEachRow(in, coding, first, end,
               [&](int y, const uint8_t* luma, const float* rCr, const float* gCb, const float* gCr, const float* bCb) {
                   ConvertRowBgr(luma, rCr, gCb, gCr, bCb, coding.FullRange, in.Width, row0 + ptrdiff_t(y) * step);
               });
}

}  // namespace decoders
