// PNG rows read as one zlib stream: the IDAT chunks joined and inflated at once by
// libdeflate (about twice zlib's speed, but it wants the whole stream), then unfiltered
// and converted into the picture in bands across the cores.
//
// It covers the pictures whose rows libpng gives us with no more than the unpacking of
// whole-byte samples: 8 and 16 bits, grey, grey and alpha, RGB, RGBA and 8-bit palettes,
// not interlaced, with no tRNS key colour (palettes may have one: their indices are read
// as they are). The pixels are those of libpng's read byte for byte. A file that is not
// as a sound file has it (a chunk's CRC, the zlib stream, its length, a row's filter
// byte, a zlib window below 32 KiB) or whose inflated rows would take more than 256 MiB
// is left to libpng from its start, which does with the damage what it did before;
// until the whole stream is known good the picture's memory holds nothing but the stream
// (gathered there when it fits), and a file left to libpng gets its rows back black. While
// it reads, the route holds the inflated rows besides the picture (for a 12-megapixel RGB
// photo 36 MB, in huge pages where the system has them), and the stream too when it is
// larger than the picture.
#pragma once

#include <cstdint>

#include "decode.h"
#include "png_read_ahead.h"

namespace decoders {

// The picture as the header describes it.
struct PngStreamKind {
    uint32_t Width = 0, Height = 0;
    int Colour = 0;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int Depth = 0;   // bits a sample
};

// Whether the route reads pictures of this kind; `keyed`: the file has a tRNS chunk.
bool PngStreamCovers(int colour, int depth, bool interlaced, bool keyed);

// Reads the rows, `reader` standing just past the first IDAT chunk's type (where libpng's
// png_read_info leaves it, its length the last 4 bytes before the type). The target is
// 8-bit for grey and palette pictures, 24-bit otherwise. False with no row written when
// the route does not take the file; `reader` has then moved on.
bool ReadPngStream(PngReadAhead& reader, const PngStreamKind& kind, const Target& target);

// On at the start; off, every PNG is read through libpng (for tests and measuring).
extern bool PngWholeStream;
// The files this thread's reads took through the route, for tests.
extern thread_local int PngStreamReads;

}  // namespace decoders
