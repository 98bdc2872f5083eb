// A baseline JPEG decoded at 1/2 or 1/4 of its size in horizontal bands across the
// processor's cores, each band by libjpeg-turbo itself, so that the pixels are exactly
// those of its own scaled decoding of the whole picture.
//
// At these scales the entropy decoding is the larger part of the work and the part that
// must go in order. The bands are cut at rows of MCUs. Where the file has restart markers
// at such rows, a band starts at one: its data is the file's own. Elsewhere a first walk
// over the data, across the cores (jpeg_scan_map.h), finds the bit where each band's
// first MCU starts and the DC predictors there. Each band is then given to libjpeg as a
// picture of its own: the file's tables, a frame as tall as the band plus one row of MCUs,
// and coded data that is a made-up first row setting the predictors, whose length in bits
// puts the band's own bits where they lie in their bytes, followed by the file's bytes
// themselves, read in place. The made-up row is decoded and thrown away. The inverse DCT
// works block by block, and at 1/2 and 1/4 the colour conversion and the upsampling that
// libjpeg does there (none, or across a row) work row by row, so each band's rows are
// those of the whole decode. Samplings that libjpeg upsamples across rows are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace decoders {

// Receives `count` decoded rows of the picture from row `first` on (`stride` bytes apart,
// top-down), from several threads at once, each call with rows of its own.
using BandRows = std::function<void(const uint8_t* rows, int first, int count, int64_t stride)>;

// The picture's rows at `scale` eighths (2 or 4): blue, green, red, or grey when the file
// is grey and `colour` is false. `ycc`: a 3-component file is YCbCr (as the library that
// read its header decided from its markers). `bands`: how many bands (at least 2; fewer
// where the file's rows or restart markers do not allow them). `pieces`: as for
// FindMcuStarts (0: chosen from the cores). False, with some rows perhaps delivered,
// for any file this route does not take (not baseline, sampling it cannot band, damage,
// too few rows) or any warning from libjpeg: the caller then decodes the file whole.
bool DecodeScaledInBands(const uint8_t* data, size_t size, int scale, bool ycc, bool colour, int bands,
                         const BandRows& rows, int pieces = 0);

// How many bands a picture of `width` x `height` read at `scale` eighths is cut into on
// `threads` threads: below 2, none (read whole, where the walk over the data would cost
// more than the cores give back: small pictures, fewer than three threads).
int ScaledReadBands(int width, int height, int scale, int threads);

// Whether the JPEG decoder takes this route at all (on unless a benchmark compares it
// with the whole decode in one process).
extern bool JpegBandsRoute;

}  // namespace decoders
