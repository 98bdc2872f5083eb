// Conversions to sRGB through Little CMS: perceptual intent with black-point compensation,
// from the colour space a file describes. Transforms are kept for the next pictures of the
// same description (an album's photos mostly share one), and one transform may run on
// several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "colour_description.h"

// The pixel layout a transform reads: 3-byte blue, green, red; 1-byte grey levels; or
// 4-byte CMYK, stored as ink amounts or inverted (0 for full ink, as Adobe's tools write
// JPEGs).
enum class ColourInput { Bgr, Grey, Cmyk, InvertedCmyk };

class ColourTransform {
public:
    ColourInput Input() const { return In; }
    // `pixels` pixels from `in` to `out` (3-byte blue, green, red; 1-byte grey levels for a
    // grey input). `in` and `out` may be the same buffer for Bgr and Grey inputs.
    void Apply(const uint8_t* in, uint8_t* out, size_t pixels) const;
    // For grey inputs: the sRGB grey level of each input level.
    const uint8_t* GreyLevels() const { return Levels; }

    struct Parts;
    ColourTransform(ColourInput input, std::shared_ptr<void> transform);
    ColourTransform(const uint8_t* levels);

private:
    ColourInput In;
    std::shared_ptr<void> Transform;  // Little CMS's, for Bgr and CMYK
    uint8_t Levels[256] = {};
};

// The transform that brings pixels of `input` layout described by `colour` to sRGB; none
// when they are to be shown as they are: no description, a description of sRGB itself,
// or one that cannot be used (a damaged profile, one of another colour space than the
// pixels, a transfer Brisu does not map, such as HDR's).
std::shared_ptr<const ColourTransform> TransformToSrgb(const ColourDescription& colour, ColourInput input);

// Whether a description says sRGB (no conversion needed) without building anything.
bool DescribesSrgb(const ColourDescription& colour);
