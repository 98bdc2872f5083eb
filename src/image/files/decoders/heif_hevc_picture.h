// What both of our HEVC decoders for libheif share (heif_hevc.cpp, heif_hevc_avcodec.cpp):
// the stream's colour values as libheif's own decoder puts them on the picture.
#pragma once

#include <libheif/heif.h>

namespace decoders {

// The colour description of a stream's VUI, as coded (ISO/IEC 23091-2 code points; 2 is
// "unspecified", which a stream without one has).
struct HevcColours {
    int Primaries = 2;
    int Transfer = 2;
    int Matrix = 2;
    bool FullRange = false;
};

// Puts the colours on the picture as an nclx profile; a value libheif does not know is a
// warning on the picture, or a failure when `strict`.
heif_error SetHevcColours(const HevcColours& colours, bool strict, heif_image* image);

}  // namespace decoders
