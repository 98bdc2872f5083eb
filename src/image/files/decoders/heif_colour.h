// YCbCr pictures of 8 bits to planes of red, green and blue, sample for sample as libheif
// 1.15 converts them after decoding (its one pass on one core), so that a decoder of ours
// can hand libheif the picture already converted, in bands across the cores, and libheif
// then has nothing left to convert.
//
// libheif's conversion: chroma taken from the nearest sample up and to the left (no
// filter), float arithmetic with the matrix's factors in float, limited range stretched
// first, each result rounded half up and clamped to 0..255.
#pragma once

#include <cstddef>
#include <cstdint>

namespace decoders {

// How the samples are coded, in the numbers of ITU-T H.273 (what AVIF and HEIC carry in
// their nclx colour boxes and in their streams).
struct YcbcrCoding {
    int Matrix = 2;     // matrix_coefficients
    bool FullRange = true;
    int Primaries = 2;  // colour_primaries (libheif derives some matrices from them)
};

// Whether YcbcrRowsToRgb gives what libheif gives for pictures of this coding: the matrices
// of fixed factors (BT.709, FCC, BT.601, SMPTE 240M, BT.2020) and "unspecified", either
// range. The others (identity, YCgCo, those derived from the primaries) stay libheif's.
bool ConvertsLikeLibheif(const YcbcrCoding& coding);

// One picture's planes, 8 bits a sample: luma at Width x Height, chroma at half the width
// (rounded up) when ShiftX is 1, half the height when ShiftY is 1.
struct YcbcrPlanes {
    const uint8_t* Planes[3] = {};  // Y, Cb, Cr
    ptrdiff_t Strides[3] = {};
    int Width = 0, Height = 0;
    int ShiftX = 0, ShiftY = 0;
};

struct RgbPlanes {
    uint8_t* Planes[3] = {};  // red, green, blue, each Width x Height
    ptrdiff_t Strides[3] = {};
};

// Rows [first, end) of the picture into the red, green and blue planes. Touches only those
// rows of the output: bands of rows may run side by side. `coding` must be one that
// ConvertsLikeLibheif.
void YcbcrRowsToRgb(const YcbcrPlanes& in, const YcbcrCoding& coding, const RgbPlanes& out, int first, int end);

// The same samples written as rows of blue, green, red, three bytes a pixel: row y at
// row0 + y * step (a negative step for rows stored bottom up).
void YcbcrRowsToBgr(const YcbcrPlanes& in, const YcbcrCoding& coding, uint8_t* row0, ptrdiff_t step, int first, int end);

}  // namespace decoders
