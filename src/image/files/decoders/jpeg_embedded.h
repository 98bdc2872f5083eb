// A JPEG that lies inside another file (a camera RAW's preview), read by the JPEG route as
// a JPEG file is read, its reduced reads at 1/2, 1/4 and 1/8 included; but turned as
// `orientation` (1-8, EXIF's numbering) says, whatever an EXIF block of its own says, and
// delivered as 24-bit colour also when it is grey.
#pragma once

#include <cstdint>

#include "decode.h"

namespace decoders {

// The JPEG's `length` bytes from `offset` on in `file`: the type and size of the picture
// at `scale` eighths (1, 2, 4 or 8) of its own; false when the JPEG route refuses them.
bool ReadEmbeddedJpegHeader(const Source& file, int64_t offset, int64_t length, int orientation, int scale,
                            Info& info);
// Its rows at `scale` eighths into `target`, of the size the header gave.
bool ReadEmbeddedJpegPixels(const Source& file, int64_t offset, int64_t length, int orientation, int scale,
                            const Target& target);

}  // namespace decoders
