// ICC profiles made with Little CMS for the colour tests, and the reference conversion to
// sRGB that pictures are checked against (Little CMS in floating point, unoptimised).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace colour_fixtures {

// Display P3: P3 primaries, D65, sRGB's curve; described as "Display P3".
std::vector<uint8_t> DisplayP3Profile();
// P3 primaries and D65 with a pure 2.2 gamma (what PNG's cHRM and gAMA 0.45455 say).
std::vector<uint8_t> P3Gamma22Profile();
// Little CMS's own sRGB ("sRGB built-in").
std::vector<uint8_t> SrgbProfile();
// sRGB's primaries with a linear curve, described as "sRGB linear".
std::vector<uint8_t> LinearSrgbProfile();
// Adobe RGB (1998): its primaries, D65, a gamma of 563/256.
std::vector<uint8_t> AdobeRgbProfile();
// A grey profile of gamma 1.0 (linear light), described as "Linear grey".
std::vector<uint8_t> LinearGreyProfile();

// Blue, green, red pixels in the space of `profile`, to sRGB: perceptual intent with black-
// point compensation, computed in floating point and rounded.
std::vector<uint8_t> ReferenceToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& bgr);
// Grey levels of a grey `profile` to sRGB's grey curve.
std::vector<uint8_t> ReferenceGreyToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& levels);
// Inverted CMYK (0 full ink) pixels of a CMYK `profile` to blue, green, red sRGB.
std::vector<uint8_t> ReferenceInkToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& cmyk);

// The largest difference of two byte vectors of one size (256 when the sizes differ).
int MostApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace colour_fixtures
