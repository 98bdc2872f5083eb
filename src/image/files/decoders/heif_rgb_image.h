// The RGB pictures our HEIF decoders hand to libheif already converted: made empty on a
// thread of their own while the picture decodes, then filled in bands across the cores.
#pragma once

#include <thread>

#include "heif_colour.h"

struct heif_image;

namespace decoders {

// An RGB picture of w x h with its three planes of 8 bits, or null. libheif clears the
// planes it makes: some 40 ms for 12 megapixels, the kernel's fresh pages on one core.
heif_image* EmptyRgbImage(int w, int h);

// Makes the empty RGB picture asked for on a thread of its own while the decoder decodes
// (dav1d keeps two cores or so busy on a picture of one tile; libavcodec's wavefront rows
// leave cores free at its start and end), when the process has a core for it.
class EmptyRgbAhead {
public:
    EmptyRgbAhead(int w, int h);
    ~EmptyRgbAhead();
    EmptyRgbAhead(const EmptyRgbAhead&) = delete;
    EmptyRgbAhead& operator=(const EmptyRgbAhead&) = delete;
    // The picture for w x h: the one made ahead if it has that size, else one made now; the
    // caller releases it.
    heif_image* Take(int w, int h);

private:
    const int Width, Height;
    heif_image* Image = nullptr;
    std::thread Maker;
};

// `in` as an RGB picture of its size, converted in bands across the cores (heif_colour.h),
// into the picture `ahead` made when it is given, else into one made now; null when it
// cannot be. `coding` must be one that ConvertsLikeLibheif.
heif_image* RgbImageOf(const YcbcrPlanes& in, const YcbcrCoding& coding, EmptyRgbAhead* ahead);

}  // namespace decoders
