// One HEVC coded picture decoded by libavcodec (FFmpeg's HEVC decoder, in the module
// brisuhevc.so beside the plug-in: heif_hevc_module.h), for our HEVC decoder for libheif
// (heif_hevc.cpp). Per core it is some 25-35 % faster than libde265
// here, and on slice threads it decodes a picture's wavefront rows (WPP) side by side.
// Its pictures are libde265's sample for sample (HEVC decoding is exact); whatever it does
// not decode cleanly goes back to libde265, so a damaged stream gives what it gave before.
#pragma once

#include <libheif/heif.h>

#include <cstddef>
#include <cstdint>

namespace decoders {

// Zero bytes the caller keeps readable after the stream (libavcodec's parsers read ahead).
constexpr size_t kAvcodecPadding = 64;

// Starts loading the module (and libavcodec) on a thread of its own, once per process: the
// first large HEIC file's reading goes on meanwhile. (Small pictures do not wait 25-45 ms
// for it: until it is started, libde265 decodes them, to the same samples.)
void StartLoadingAvcodec();
// Whether StartLoadingAvcodec has been called.
bool AvcodecLoadingStarted();

// Decodes `size` bytes of NAL units, each after its length in four bytes (big endian), the
// parameter sets first, as libheif hands them over, followed by kAvcodecPadding zero bytes
// (read in place, not copied), on up to `threads` threads (1: on the
// calling thread alone). On success `*out` is the stream's last picture as libheif's own
// decoder gives it (YCbCr or monochrome planes at the coded chroma format and depth, the
// stream's colours) and the answer is true. False, with nothing made, when the module
// cannot be loaded, libavcodec cannot open the stream, reports any error in it, or gives no
// picture. Waits for the module's loading to finish.
bool DecodeHevcWithAvcodec(const uint8_t* nals, size_t size, int threads, bool strict, heif_image** out);

}  // namespace decoders
