// A baseline JPEG decoded at 1/8 of its size, from the DC coefficients (and the few AC
// coefficients that libjpeg's 2 x 2 inverse DCT takes for 4:2:0 colour), with the
// entropy-coded data decoded in pieces across the processor's cores.
//
// At 1/8 a JPEG's cost is all in its entropy decoding: every coefficient of every block
// must be read to find where the next block starts, and one thread reads a 24-megapixel
// photo in some 60 ms. Huffman codes resynchronise: a decoder started at an arbitrary
// bit soon falls into step with the true block boundaries. Each piece of the data is
// decoded from its own start; the pieces are then joined in order, each from the point
// where it meets the true decoding of the one before, and only the few blocks before that
// point are decoded again. Restart markers, where the file has them, are exact starting
// points and are used instead.
//
// The pixels are those of libjpeg-turbo's decoding at scale 1/8 (its 1 x 1 and 2 x 2
// inverse DCTs, chroma replicated where it is not scaled, its YCbCr conversion), so the
// route is a faster way to the same picture, not a different picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoders {

struct EighthPicture {
    int Width = 0, Height = 0;    // the picture's size / 8, rounded up
    int Channels = 0;             // 3 (blue, green, red) or 1 (grey)
    std::vector<uint8_t> Pixels;  // top-down rows of Width x Channels bytes
};

// Decodes the JPEG stream `data` (`size` bytes) at 1/8. Returns false, leaving `out`
// empty, for any stream it does not take: not baseline or extended Huffman with 8-bit
// samples, not grey or YCbCr (`ycc` says whether a 3-component file is YCbCr, as the
// library that reads its header decides from its markers), sampling other than a luma of
// 1 or 2 each way over chroma of 1, components in several scans, or any damage (a code
// not in its table, data that stop early, restart markers out of order). The caller
// then decodes the file in the usual way.
// `pieces`: how many pieces the entropy data is cut into (0: one per core, fewer for a
// small file); tests set it to force the joins.
bool DecodeEighth(const uint8_t* data, size_t size, bool ycc, EighthPicture& out, int pieces = 0);

// Capacity past a file's bytes that lets the decoding below work in the file's own buffer
// without a copy.
constexpr size_t kEighthSlack = 4096;

// The same decoding of the whole JPEG file held in `file`, in the file's own buffer: the
// scan's data is unstuffed over the file's bytes, and the buffer is freed as soon as the
// data is decoded, so that the file is held once and not for longer than it is needed.
// On return `file` is empty, except when the stream was refused before its bytes were
// touched (its markers are not for this decoder): then it is as it was.
bool DecodeEighth(std::vector<uint8_t>& file, bool ycc, EighthPicture& out, int pieces = 0);

// Whether the JPEG decoder reads pictures at 1/8 through this decoder (at the start) or
// leaves them all to libjpeg-turbo: for measuring one against the other.
extern bool JpegEighthRoute;

}  // namespace decoders
