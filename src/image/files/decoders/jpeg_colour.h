// What a JPEG file says about its colours before its first scan: the ICC profile carried
// in its APP2 "ICC_PROFILE" segments (put together by their sequence numbers, which need
// not come in order), and the Adobe RGB that cameras mark in EXIF alone (ColorSpace
// 0xFFFF, "uncalibrated", with the interoperability index "R03").
#pragma once

#include <cstddef>
#include <cstdint>

#include "colour_description.h"

namespace decoders {

struct JpegColourTags {
    ColourDescription Colour;  // Profile, AdobeRgb or None
    // The segments ran past the bytes given before the first scan: more of the file may
    // hold the rest of the profile.
    bool Incomplete = false;
};

// `data`: the file's first `size` bytes (the whole file, or its start).
JpegColourTags ReadJpegColourTags(const uint8_t* data, size_t size);

// True when an EXIF block (a TIFF structure) marks Adobe RGB.
bool ExifSaysAdobeRgb(const uint8_t* tiff, size_t size);

}  // namespace decoders
