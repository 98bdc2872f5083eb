// PNG through libpng: palette pictures stay palette pictures (type 3) and grey ones grey
// (type 5), everything else arrives as 24-bit; transparency is composed over black.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "decode.h"
#include "png_read_ahead.h"
#include "png_stream.h"

namespace decoders {
namespace {

void ReadCallback(png_structp png, png_bytep out, png_size_t bytes) {
    if (static_cast<PngReadAhead*>(png_get_io_ptr(png))->Take(out, bytes) < bytes) png_error(png, "truncated");
}

void Silent(png_structp, png_const_charp) {}
void Fail(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }

bool Probe(const uint8_t* h, size_t n) { return n >= 8 && png_sig_cmp(h, 0, 8) == 0; }

// Reads up to the first row; an error jumps to the caller's setjmp.
void ReadInfo(png_structp png, png_infop pi, PngReadAhead& reader) {
    png_set_read_fn(png, &reader, ReadCallback);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, pi);
}

// The cHRM chunk's white point and primaries, when there is one.
bool ReadPrimaries(png_structp png, png_infop pi, ColourDescription& colour) {
    double wx, wy, rx, ry, gx, gy, bx, by;
    if (!png_get_cHRM(png, pi, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by)) return false;
    colour.White[0] = wx, colour.White[1] = wy, colour.Red[0] = rx, colour.Red[1] = ry;
    colour.Green[0] = gx, colour.Green[1] = gy, colour.Blue[0] = bx, colour.Blue[1] = by;
    return true;
}

// One decoding pass: header only, or header and rows into the target. `wholeStream`: the
// rows may be read as one stream (png_stream.h) where the picture is of a kind it covers;
// when it does not take the file, the read starts again through libpng alone.
bool Decode(const Source& source, Info* info, const Target* target, bool wholeStream = false) {
    // The file is read as libpng asks for it, the rows decoded straight into the picture.
    if (source.Fd < 0 || source.Size < 8) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
    if (!png) return false;
    png_infop pi = png_create_info_struct(png);
    PngReadAhead reader{FileCursor{&source}, {}, 0};
    // Everything that lives across the error jump is made before it.
    std::vector<uint8_t> row;
    std::vector<uint8_t> image;  // only for transparent interlaced pictures
    std::vector<WbqPaletteEntry> entries;
    if (!pi || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, pi ? &pi : nullptr, nullptr);
        return false;
    }
    ReadInfo(png, pi, reader);
    png_uint_32 w, h;
    int depth, colour, interlace;
    png_get_IHDR(png, pi, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (!SaneSize(w, h)) longjmp(png_jmpbuf(png), 1);

    const bool palette = colour == PNG_COLOR_TYPE_PALETTE;
    const bool grey = colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool keyed = png_get_valid(png, pi, PNG_INFO_tRNS) != 0;
    if (palette) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, pi, &colours, &count);
        png_bytep alpha = nullptr;
        int alphas = 0;
        png_color_16p unusedKey = nullptr;
        if (keyed) png_get_tRNS(png, pi, &alpha, &alphas, &unusedKey);
        for (int i = 0; i < count && i < 256; ++i) {
            const unsigned a = i < alphas ? alpha[i] : 255;  // over black
            entries.push_back({uint8_t(colours[i].red * a / 255), uint8_t(colours[i].green * a / 255),
                               uint8_t(colours[i].blue * a / 255), 0});
        }
        if (entries.empty()) longjmp(png_jmpbuf(png), 1);
        png_set_packing(png);  // 1, 2 and 4 bits to a byte each
    } else {
        // 16-bit samples to the nearest 8-bit level (v * 255 / 65535, rounded), not
        // their high byte: 0x01FF is level 2, not 1.
        if (depth == 16) png_set_scale_16(png);
        if (grey && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (keyed) png_set_tRNS_to_alpha(png);
        if (!grey) png_set_bgr(png);
    }
    const bool alpha = !palette && (keyed || (colour & PNG_COLOR_MASK_ALPHA));
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, pi);
    const size_t rowBytes = png_get_rowbytes(png, pi);
    const int outBytes = palette || grey ? 1 : 3;

    if (info) {
        info->Type = palette ? ZISM_8BIT_COLOUR : grey ? ZISM_8BIT_GREY : ZISM_24BIT;
        info->Width = int(w);
        info->Height = int(h);
        info->Palette = entries;
        png_uint_32 xr = 0, yr = 0;
        int unit = 0;
        if (png_get_pHYs(png, pi, &xr, &yr, &unit) && unit == PNG_RESOLUTION_METER)
            info->XResolution = int32_t(xr), info->YResolution = int32_t(yr);
    }
    if (target && wholeStream && PngStreamCovers(colour, depth, interlace != PNG_INTERLACE_NONE, keyed)) {
        const bool read = ReadPngStream(reader, PngStreamKind{w, h, colour, depth}, *target);
        png_destroy_read_struct(&png, &pi, nullptr);
        return read || Decode(source, info, target);
    }
    if (target) {
        if (target->Width != int(w) || target->Height != int(h) || target->BitCount != 8 * outBytes)
            longjmp(png_jmpbuf(png), 1);
        const int channels = int(png_get_channels(png, pi));
        if (!alpha) {
            // Rows straight into the picture; interlaced passes refine them in place. Each
            // pass writes only its own pixels of a row, so an interlaced picture starts
            // black: a file that ends in a later pass leaves those pixels black, not
            // whatever the memory held (nor the marks of the rows left unwritten).
            if (passes > 1)
                for (png_uint_32 y = 0; y < h; ++y) std::memset(target->Row(int(y)), 0, rowBytes);
            for (int pass = 0; pass < passes; ++pass)
                for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, target->Row(int(y)), nullptr);
        } else {
            // Colour and alpha: composed over black into the picture's rows.
            auto compose = [&](const uint8_t* from, uint8_t* to) {
                for (png_uint_32 x = 0; x < w; ++x, from += channels, to += outBytes) {
                    const unsigned a = from[channels - 1];
                    for (int c = 0; c < outBytes; ++c) to[c] = uint8_t(from[c] * a / 255);
                }
            };
            if (passes == 1) {
                row.resize(rowBytes);
                for (png_uint_32 y = 0; y < h; ++y) {
                    png_read_row(png, row.data(), nullptr);
                    compose(row.data(), target->Row(int(y)));
                }
            } else {
                image.resize(rowBytes * h);
                for (int pass = 0; pass < passes; ++pass)
                    for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, image.data() + y * rowBytes, nullptr);
                for (png_uint_32 y = 0; y < h; ++y) compose(image.data() + y * rowBytes, target->Row(int(y)));
            }
        }
    }
    png_destroy_read_struct(&png, &pi, nullptr);
    return true;
}

bool ReadHeader(const Source& source, Info& info) { return Decode(source, &info, nullptr); }
bool ReadPixels(const Source& source, const Target& target) { return Decode(source, nullptr, &target, true); }

// sRGB chunk, else the iCCP profile, else cHRM and gAMA (a gAMA alone has BT.709's
// primaries: sRGB's).
bool ReadColour(const Source& source, ColourDescription& colour) {
    if (source.Fd < 0 || source.Size < 8) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Silent);
    if (!png) return false;
    png_infop pi = png_create_info_struct(png);
    PngReadAhead reader{FileCursor{&source}, {}, 0};
    ColourDescription found;  // made before the error jump
    if (!pi || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, pi ? &pi : nullptr, nullptr);
        return false;
    }
    ReadInfo(png, pi, reader);
    int intent = 0;
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileBytes = 0;
    double gamma = 0;
    const bool hasGamma = png_get_gAMA(png, pi, &gamma) != 0;
    if (png_get_sRGB(png, pi, &intent)) {
        // sRGB itself.
    } else if (png_get_iCCP(png, pi, &name, &compression, &profile, &profileBytes) && profile && profileBytes > 0) {
        found.Kind = ColourKind::Profile;
        found.Profile.assign(profile, profile + profileBytes);
    } else if (hasGamma && gamma > 0) {
        found.Kind = ColourKind::Chromaticities;
        found.Gamma = gamma;
        ReadPrimaries(png, pi, found);
    } else if (ReadPrimaries(png, pi, found)) {
        found.Kind = ColourKind::Chromaticities;  // with sRGB's curve
    }
    png_destroy_read_struct(&png, &pi, nullptr);
    colour = std::move(found);
    return true;
}
}  // namespace

const Format& PngFormat() {
    static const Format format{"png", Probe, ReadHeader, ReadPixels, nullptr, nullptr, ReadColour};
    return format;
}

}  // namespace decoders
