/*
 * Makes test pictures from plain formulas or from pixels the caller hands in, and stores them in
 * several file formats. Pattern gives packed blue, green, red pixels that suit the JPEG, TIFF and
 * WebP writers, while the PNG, GIF and 8-bit TIFF writers work out their own samples from x and y
 * as they go. An orientation is stored only as metadata, with the pixels left unturned; SourceOf
 * is the matching lookup from a shown position back to a stored one. BmpFile returns its bytes
 * instead of writing them, and WriteBytes can put them on disk. The functions keep no state
 * between calls.
 */
#include "fixtures.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fixtures {

std::vector<uint8_t> Pattern(int width, int height) {
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(size_t(y) * width + x) * 3];
            // Blue ramps from 0 at the left edge to 255 at the right: at width 16, x = 7 gives 7 *
            // 255 / 15 = 119. The max keeps a picture one pixel wide from dividing by zero.
            p[0] = uint8_t(x * 255 / std::max(1, width - 1));
            p[1] = uint8_t(y * 255 / std::max(1, height - 1));
            // Red is a checkerboard of 8 x 8 squares: (7, 0) gives 30, (8, 0) gives 220 and (8, 8)
            // gives 30 again.
            p[2] = uint8_t((x / 8 + y / 8) % 2 ? 220 : 30);
        }
    return bgr;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so a caller
// cannot tell the two apart.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An APP1 segment with an EXIF block holding one orientation entry.
static std::vector<uint8_t> ExifOrientation(int orientation) {
    // The offset 8 counts from 'I', 'I', not from the start of the array, and points just past the
    // 8-byte header. Numbers are little-endian, so 0x12, 0x01 is tag 0x0112; the last four zeros
    // say that no further IFD follows.
    return {'E', 'x', 'i', 'f', 0, 0,                                              // EXIF block
            'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,                                     // header, IFD of one entry
            0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0,           // Orientation
            0, 0, 0, 0};
}

bool WriteJpeg(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int quality,
               int orientation, bool grey) {
    tjhandle tj = tjInitCompress();
    // Null and zero make TurboJPEG allocate the output itself, so it must go back through tjFree
    // once the bytes are copied.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int ok = tjCompress2(tj, bgr.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size,
                               grey ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
    std::vector<uint8_t> bytes(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    if (ok != 0) return false;
    if (orientation) {
        const std::vector<uint8_t> exif = ExifOrientation(orientation);
        // The segment length is big-endian and counts its own two bytes but not the marker: 32
        // bytes of EXIF give 34, stored as 0x00, 0x22.
        std::vector<uint8_t> segment = {0xFF, 0xE1, uint8_t((exif.size() + 2) >> 8), uint8_t(exif.size() + 2)};
        segment.insert(segment.end(), exif.begin(), exif.end());
        // The first two bytes are the start-of-image marker, which has to stay in front; the EXIF
        // segment goes straight after it.
        bytes.insert(bytes.begin() + 2, segment.begin(), segment.end());
    }
    return WriteBytes(path, bytes);
}

bool WritePng(const std::string& path, int width, int height, int colourType, bool interlaced) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == 3) {
        png_color palette[16];
        png_byte alpha[16];
        for (int i = 0; i < 16; ++i) palette[i] = {png_byte(i * 16), png_byte(255 - i * 16), png_byte(i * 7)}, alpha[i] = 255;
        // Pixels take index (x + y) % 16, so the transparent ones lie on the diagonals where x + y
        // is 5, 21, 37 and so on.
        alpha[5] = 0;  // index 5 is transparent
        png_set_PLTE(png, info, palette, 16);
        png_set_tRNS(png, info, alpha, 16, nullptr);
    }
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise. libpng picks the pixels that belong to each pass,
    // so the loop below hands over full rows and must produce the same values each time.
    const int passes = png_set_interlace_handling(png);
    const int channels = colourType == 0 || colourType == 3 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    std::vector<png_byte> row(size_t(width) * channels);
    for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                // Each channel is shifted by 40 so that swapped channels show up: at (10, 2)
                // channel 0 is 40 and channel 1 is 80. The two cases below replace this value for
                // palette indices, which must stay under 16, and for alpha, which ramps from left
                // to right.
                png_byte v = png_byte((x * 3 + y * 5 + c * 40) & 255);
                if (colourType == 3) v = png_byte((x + y) % 16);
                if ((colourType == 4 || colourType == 6) && c == channels - 1) v = png_byte(x * 255 / std::max(1, width - 1));
                row[size_t(x) * channels + c] = v;
            }
        png_write_row(png, row.data());  // every row again for each interlaced pass
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

bool WriteGif(const std::string& path, int width, int height, int transparent, int left, int top, int frameWidth,
              int frameHeight) {
    // A frame size of zero means the full screen size. A smaller frame placed at left, top leaves
    // part of the screen uncovered.
    if (!frameWidth) frameWidth = width;
    if (!frameHeight) frameHeight = height;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i) colours[i] = {GifByteType(255 - i * 10), GifByteType(i * 16), GifByteType(100 + i)};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    EGifPutScreenDesc(gif, width, height, 4, 0, map);
    if (transparent >= 0) {
        // The low bit of the first byte switches transparency on, the next two bytes are a zero
        // delay, and the last is the transparent index. The block applies to the image that
        // follows, so it has to be written before the image descriptor. A negative index leaves it
        // out.
        GifByteType control[4] = {1, 0, 0, GifByteType(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    // With no colour map of its own, the frame uses the screen's map of 16 colours, which is why
    // the indices below are taken modulo 16.
    EGifPutImageDesc(gif, left, top, frameWidth, frameHeight, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(frameWidth), 0);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) line[size_t(x)] = GifPixelType((x + 2 * y) % 16);
        EGifPutLine(gif, line.data(), frameWidth);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return true;
}

bool WriteTiff(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
    // Few rows a strip make even a low picture span several strips: 10 rows are stored as 4, 4 and
    // 2.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        // TIFF wants red first, so channel c is read from position 2 - c of the blue-first source.
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = bgr[(size_t(y) * width + x) * 3 + (2 - c)];
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    return true;
}

bool WriteTiff8(const std::string& path, int width, int height, int photometric) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 3);
    std::vector<uint16_t> red(256), green(256), blue(256);
    // TIFF colour maps hold 16-bit values; times 257 stretches 0-255 to exactly 0-65535. Index 100
    // becomes red 25700, green 39835, blue 1799.
    for (int i = 0; i < 256; ++i) red[i] = uint16_t(i * 257), green[i] = uint16_t((255 - i) * 257), blue[i] = uint16_t(7 * 257);
    // libtiff takes the length of the three arrays from the bits per sample, so that field must be
    // set before this one; 8 bits mean 256 entries each.
    if (photometric == PHOTOMETRIC_PALETTE) TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    std::vector<uint8_t> row(static_cast<size_t>(width), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[size_t(x)] = uint8_t((x + 3 * y) & 255);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
    return true;
}

bool WriteWebp(const std::string& path, const std::vector<uint8_t>& bgr, int width, int height, int orientation,
               bool alpha, int quality) {
    uint8_t* out = nullptr;
    size_t size = 0;
    if (alpha) {
        std::vector<uint8_t> bgra(size_t(width) * height * 4);
        for (size_t i = 0; i < size_t(width) * height; ++i) {
            std::memcpy(&bgra[4 * i], &bgr[3 * i], 3);
            // i % width is the column, so each row repeats the same ramp: at width 5, column 3
            // gets 3 * 255 / 4 = 191.
            bgra[4 * i + 3] = uint8_t(i % width * 255 / std::max(1, width - 1));
        }
        // A negative quality chooses the lossless encoder. Its default settings may still change
        // the colour of fully transparent pixels, here column 0.
        size = quality < 0 ? WebPEncodeLosslessBGRA(bgra.data(), width, height, width * 4, &out)
                           : WebPEncodeBGRA(bgra.data(), width, height, width * 4, float(quality), &out);
    } else {
        size = quality < 0 ? WebPEncodeLosslessBGR(bgr.data(), width, height, width * 3, &out)
                           : WebPEncodeBGR(bgr.data(), width, height, width * 3, float(quality), &out);
    }
    if (!size) return false;
    std::vector<uint8_t> bytes(out, out + size);
    WebPFree(out);
    if (orientation) {
        const WebPData input{bytes.data(), bytes.size()};
        // The 1 makes the mux copy its input, so bytes can be overwritten further down while the
        // mux still exists.
        WebPMux* mux = WebPMuxCreate(&input, 1);
        const std::vector<uint8_t> exif = ExifOrientation(orientation);
        WebPData chunk{exif.data(), exif.size()};
        WebPMuxSetChunk(mux, "EXIF", &chunk, 1);
        WebPData assembled;
        WebPMuxAssemble(mux, &assembled);
        bytes.assign(assembled.bytes, assembled.bytes + assembled.size);
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
    }
    return WriteBytes(path, bytes);
}

bool WriteInkJpeg(const std::string& path, const std::vector<uint8_t>& cmyk, int width, int height, bool ycck,
                  bool adobeMarker) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, ycck ? JCS_YCCK : JCS_CMYK);
    // jpeg_set_colorspace sets this flag itself for both ink colour spaces, so the caller's choice
    // has to come after it.
    c.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&c, 100, TRUE);
    // Also has to follow jpeg_set_colorspace, which halves the two chroma channels for YCCK. Equal
    // factors keep all four channels at full resolution.
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(&cmyk[size_t(y) * size_t(width) * 4]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

std::vector<uint8_t> BmpFile(const BmpParts& p) {
    const bool core = p.HeaderSize == 12;
    const size_t entry = core ? 3 : 4;
    const size_t masks = p.HeaderSize == 40 ? 4 * p.Masks.size() : 0;
    // Pixels start after the 14-byte file header, the info header, any separate masks and the
    // palette: a 40-byte header with two colours gives 14 + 40 + 8 = 62.
    const uint32_t offBits = uint32_t(14 + p.HeaderSize + masks + entry * p.Palette.size());
    std::vector<uint8_t> file(offBits, 0);
    file.insert(file.end(), p.Pixels.begin(), p.Pixels.end());
    // Writes the low bytes of value, lowest first. A negative height cast to uint32_t keeps its
    // two's complement form, which BMP reads as rows stored top first.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) file[at + size_t(b)] = uint8_t(value >> (8 * b));
    };
    file[0] = 'B', file[1] = 'M';
    put(2, uint32_t(file.size()), 4);
    put(10, offBits, 4);
    put(14, p.HeaderSize, 4);
    if (core) {
        put(18, uint32_t(p.Width), 2);
        put(20, uint32_t(p.Height), 2);
        put(22, 1, 2);
        put(24, uint32_t(p.Bits), 2);
    } else {
        put(18, uint32_t(p.Width), 4);
        put(22, uint32_t(p.Height), 4);
        put(26, 1, 2);
        put(28, uint32_t(p.Bits), 2);
        put(30, p.Compression, 4);
        put(34, uint32_t(p.Pixels.size()), 4);
        put(46, uint32_t(p.Palette.size()), 4);
        // Offset 54 is 14 + 40: just behind a 40-byte header, where the masks variable has
        // reserved the room, or inside a longer one.
        for (size_t i = 0; i < p.Masks.size(); ++i) put(54 + 4 * i, p.Masks[i], 4);
    }
    // Lowest byte first turns 0xRRGGBB into blue, green, red. In 4-byte entries the fourth byte
    // stays zero.
    for (size_t i = 0; i < p.Palette.size(); ++i) put(14 + p.HeaderSize + masks + entry * i, p.Palette[i], 3);
    return file;
}

// For orientations 5 to 8 the shown picture is h wide and w high, so x runs below h and y below w.
// With w = 4, h = 3 and orientation 6, shown (0, 0) comes from stored (0, 2), the bottom left
// corner. Values outside 2 to 8 leave the position as it is.
void SourceOf(int orientation, int w, int h, int x, int y, int& sx, int& sy) {
    sx = x, sy = y;
    switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        case 8: sx = w - 1 - y, sy = x; break;
    }
}

}  // namespace fixtures
