// What our HEIF decoders read from an image handle before converting its picture to RGB
// themselves: its coded size and the colours libheif would convert it with.
#pragma once

#include "heif_colour.h"

struct heif_image_handle;

namespace decoders {

struct HandleCoding {
    int Width = 0, Height = 0;   // the coded picture's ("ispe")
    bool HandleColours = false;  // the handle's nclx box holds Coding; else the stream's count
    YcbcrCoding Coding;
};

// Fills `out` from `handle` and tells whether its picture may be converted by us: a handle
// with no alpha picture beside it, 8-bit luma and chroma, a coded size, and colours (when
// the handle has them) that heif_colour converts as libheif does. False for a null handle.
bool ReadHandleCoding(const heif_image_handle* handle, HandleCoding& out);

}  // namespace decoders
