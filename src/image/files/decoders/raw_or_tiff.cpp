// TIFF-structured files for the decoders read in one process (the tests, the fuzzers, the
// benchmarks): the common decoder sees camera RAW files (DNG, NEF, CR2, ARW, PEF) with the
// same first bytes as plain TIFFs, so such a file goes to libraw only when its first
// directory says it is a camera's raw file (GoesToLibraw), and to libtiff otherwise, or when
// libraw refuses it. (The plug-ins do the same in common_formats.cpp.)
#include "decode.h"
#include "raw_kind.h"

namespace decoders {
namespace {

bool IsTiff(const Source& source) {
    uint8_t head[4] = {};
    return source.Size >= 4 && source.ReadAt(0, head, 4) && TiffMagic(head, 4);
}

bool Probe(const uint8_t* h, size_t n) { return TiffMagic(h, n) || RawOnlyMagic(h, n); }

bool EitherHeader(const Source& source, Info& info) {
    if (GoesToLibraw(source) && RawFormat().ReadHeader(source, info)) return true;
    if (!IsTiff(source)) return false;
    info = Info();
    return TiffFormat().ReadHeader(source, info);
}

bool EitherPixels(const Source& source, const Target& t) {
    // Should libraw fail here after reading the header, libtiff refuses the picture libraw
    // sized.
    if (GoesToLibraw(source) && RawFormat().ReadPixels(source, t)) return true;
    return IsTiff(source) && TiffFormat().ReadPixels(source, t);
}

// Reduced sizes: libraw's JPEG previews only.
bool EitherHeaderScaled(const Source& source, Info& info, int scale) {
    return GoesToLibraw(source) && RawFormat().ReadHeaderScaled(source, info, scale);
}

bool EitherPixelsScaled(const Source& source, const Target& t, int scale) {
    return GoesToLibraw(source) && RawFormat().ReadPixelsScaled(source, t, scale);
}

// libraw delivers sRGB; TIFF pictures say what libtiff finds.
bool EitherColour(const Source& source, ColourDescription& colour) {
    if (GoesToLibraw(source)) {
        colour = ColourDescription();
        return true;
    }
    return IsTiff(source) && TiffFormat().ReadColour(source, colour);
}
}  // namespace

const Format& TiffOrRawFormat() {
    static const Format format{"tiff", Probe, EitherHeader, EitherPixels, EitherHeaderScaled,
                               EitherPixelsScaled, EitherColour};
    return format;
}

const char* TiffOrRawName(const Source& source) {
    Info info;
    return GoesToLibraw(source) && RawFormat().ReadHeader(source, info) ? "raw" : "tiff";
}

}  // namespace decoders
