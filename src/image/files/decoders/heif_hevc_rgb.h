// HEVC pictures handed to libheif already RGB. libheif converts every decoded colour
// picture to red, green and blue planes in one pass on one core (some 100-150 ms for 12
// megapixels); while an RgbHevcHere lives, the picture decoded on that thread by libavcodec
// is converted by our HEVC decoder instead, in bands across the cores, to the same samples
// (heif_colour.h), and libheif, finding it already RGB, converts nothing. Elsewhere (a
// grid's tiles, libde265's pictures) the decoder gives libheif the YCbCr planes.
#pragma once

#include "heif_handle_coding.h"

struct heif_image_handle;

namespace decoders {

// What the decoder is asked for on this thread: the handle's coded size and colours, and
// whether the first picture of that size is still to come.
struct HevcRgbRequest : HandleCoding {
    bool Armed = true;  // the first picture of that size only
    bool Converted = false;
};

// While one lives, the first HEVC picture decoded on this thread that is the size of
// `handle`'s coded picture (either way round: not a grid's tile) and 8-bit colour comes to
// libheif as RGB planes, converted with the colours libheif would use: the handle's nclx box
// when it has one, else the stream's. Made only for a handle with no alpha picture beside it
// and whose colours, if it has them, are ones heif_colour converts; otherwise it does
// nothing.
class RgbHevcHere {
public:
    explicit RgbHevcHere(const heif_image_handle* handle);
    ~RgbHevcHere();
    RgbHevcHere(const RgbHevcHere&) = delete;
    RgbHevcHere& operator=(const RgbHevcHere&) = delete;

private:
    HevcRgbRequest* Previous;
    HevcRgbRequest* Own;
};

// The request of this thread, or null.
HevcRgbRequest* HevcRgbRequestHere();

// For the tests: how many pictures the process has converted here so far.
int RgbHevcConversions();
void CountRgbHevcConversion();

}  // namespace decoders
