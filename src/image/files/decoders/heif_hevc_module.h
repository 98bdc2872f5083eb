// The HEVC decoding module brisuhevc.so: libavcodec (FFmpeg's HEVC decoder) behind one C
// entry point. libavcodec brings some 85 libraries with it (every codec FFmpeg is built
// with), whose loading takes 25-45 ms here; in a module of its own they are loaded on a
// thread of their own when the first HEIF file is opened, while the file is read and
// parsed, and the HEIF plug-in itself starts as quickly as before (heif_hevc_avcodec.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One decoded picture, valid during the call it is given to.
struct BrisuHevcPicture {
    int Width, Height;  // after the stream's conformance window
    int Bits;           // per sample, the same for every plane: 8, or 9-16 in two bytes (machine order)
    int Chroma;         // 0 monochrome (one plane), 1 4:2:0, 2 4:2:2, 3 4:4:4
    // Y, Cb, Cr in coded order (a 4:4:4 picture coded with the identity matrix: G, B, R).
    const uint8_t* Planes[3];
    ptrdiff_t Strides[3];
    // The stream's colour values (ISO/IEC 23091-2 code points; "unspecified" for those
    // the stream has not or libavcodec does not know) and its range.
    int Primaries, Transfer, Matrix, FullRange;
};

// Takes the picture (copies what it needs); returns nonzero when it did.
typedef int (*BrisuHevcTake)(void* context, const BrisuHevcPicture* picture);

// Decodes `size` bytes of NAL units, each after its length in four bytes (big endian), the
// parameter sets first, followed by 64 readable zero bytes, on up to `threads` slice
// threads (1: the calling thread alone), and hands the stream's last picture to `take`.
// Returns take's answer; 0 without calling it when libavcodec cannot open the stream,
// reports any fault in it, or gives no picture.
typedef int (*BrisuDecodeHevcFn)(const uint8_t* nals, size_t size, int threads, BrisuHevcTake take, void* context);
#define BRISU_DECODE_HEVC "BrisuDecodeHevc"
}
