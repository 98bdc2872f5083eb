// TIFF through libtiff. 8-bit grey and palette pictures in strips, standing the right way
// up, are read row by row straight into the picture and stay grey (type 5) or palette
// (type 3); every other picture goes through libtiff's RGBA reader, a strip or a row of
// tiles at a time, and arrives as 24-bit, turned and mirrored as its orientation tag says,
// transparency composed over black. Strips and tiles are checked against the file before
// anything of the picture's size is allocated. Where each strip or tile decodes on its own
// (the usual compressions), bands of them are read on the program's row-band threads at
// the same time, each thread through its own handle.
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "decode.h"
#include "parallel_rows.h"
#include "rgb_order.h"

namespace decoders {
namespace {

tsize_t Read(thandle_t h, tdata_t out, tsize_t n) {
    return tsize_t(static_cast<FileCursor*>(h)->Take(out, size_t(std::max<tsize_t>(n, 0))));
}
tsize_t Write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<FileCursor*>(h);
    const toff_t base = whence == SEEK_CUR ? m->At : whence == SEEK_END ? m->Size() : 0;
    m->At = base + offset;
    return m->At;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<FileCursor*>(h)->Size(); }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}
void Quiet(const char*, const char*, va_list) {}

bool Probe(const uint8_t* h, size_t n) {
    return n >= 4 && ((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) || (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42));
}

// The file is read where it lies, a strip or tile at a time as libtiff asks for it.
struct Tiff {
    FileCursor M;
    TIFF* File = nullptr;
    // libtiff's message handlers are the process's, and another copy of this code (a
    // plug-in since unloaded) may have set them: each read sets them again with its first
    // handle, the handles of the threads reading its bands leave them alone.
    explicit Tiff(const Source& source, bool setHandlers = true) : M{&source} {
        if (setHandlers) {
            TIFFSetErrorHandler(Quiet);
            TIFFSetWarningHandler(Quiet);
        }
        if (source.Fd >= 0 && source.Size > 0)
            File = TIFFClientOpen("picture", "rm", &M, Read, Write, Seek, Close, Size, Map, Unmap);
    }
    ~Tiff() {
        if (File) TIFFClose(File);
    }
};

// The most one stored byte can become, for the packings whose limit is known: a PackBits
// run of 128 bytes takes 2, a Deflate stream makes at most 1032 bytes of one. 0: no limit
// is known (the strip must only lie in the file).
uint64_t MostPerByte(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return 1032;
        default: return 0;
    }
}

// Whether every strip or tile lies inside the file and can hold its share of the picture,
// checked before anything of the picture's size is allocated, so that a small file that
// declares a large picture is refused at once.
bool StorageFits(TIFF* tif, uint64_t fileSize, uint32_t height) {
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    if (count == 0) return false;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint64_t most = MostPerByte(compression);
    uint32_t rowsPerStrip = height;
    if (!tiled) TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint32_t stripsPerPlane = (height + rowsPerStrip - 1) / rowsPerStrip;
    const uint64_t tileBytes = tiled ? uint64_t(TIFFTileSize64(tif)) : 0;
    if (tiled && tileBytes == 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t offset = TIFFGetStrileOffset(tif, i), bytes = TIFFGetStrileByteCount(tif, i);
        if (bytes == 0 || offset > fileSize || bytes > fileSize - offset) return false;
        if (!most) continue;
        uint64_t needed = tileBytes;
        if (!tiled) {
            const uint32_t first = (i % stripsPerPlane) * rowsPerStrip;
            needed = uint64_t(TIFFVStripSize64(tif, std::min(rowsPerStrip, height - first)));
        }
        if (needed == 0 || bytes * most < needed) return false;
    }
    return true;
}

struct Shape {
    uint32_t Width = 0, Height = 0;
    int Orientation = 1;
};

bool GetShape(TIFF* tif, Shape& s) {
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &s.Width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &s.Height)) return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    s.Orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    char message[1024];
    return SaneSize(s.Width, s.Height) && TIFFRGBAImageOK(tif, message) &&
           StorageFits(tif, static_cast<FileCursor*>(TIFFClientdata(tif))->Size(), s.Height);
}

// The type of an 8-bit, one-sample grey or palette picture read as it is stored; none
// for everything else.
int PlainType(TIFF* tif, const Shape& s, std::vector<WbqPaletteEntry>* palette) {
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return ZISM_NONE;
    if (bits != 8 || samples != 1 || TIFFIsTiled(tif) || s.Orientation != 1) return ZISM_NONE;
    if (photometric == PHOTOMETRIC_MINISBLACK) return ZISM_8BIT_GREY;
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue)) return ZISM_NONE;
        if (palette) {
            palette->clear();
            for (int i = 0; i < 256; ++i)
                palette->push_back({uint8_t(red[i] >> 8), uint8_t(green[i] >> 8), uint8_t(blue[i] >> 8), 0});
        }
        return ZISM_8BIT_COLOUR;
    }
    return ZISM_NONE;
}

bool ReadHeader(const Source& source, Info& info) {
    Tiff t(source);
    Shape s;
    if (!t.File || !GetShape(t.File, s)) return false;
    const int plain = PlainType(t.File, s, &info.Palette);
    info.Type = plain != ZISM_NONE ? plain : ZISM_24BIT;
    info.Width = int(SwapsSides(s.Orientation) ? s.Height : s.Width);
    info.Height = int(SwapsSides(s.Orientation) ? s.Width : s.Height);
    float xr = 0, yr = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(t.File, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(t.File, TIFFTAG_XRESOLUTION, &xr) && TIFFGetField(t.File, TIFFTAG_YRESOLUTION, &yr) && xr > 0 && yr > 0) {
        const double perMetre = unit == RESUNIT_CENTIMETER ? 100.0 : unit == RESUNIT_INCH ? 10000.0 / 254.0 : 0;
        info.XResolution = int32_t(xr * perMetre + 0.5);
        info.YResolution = int32_t(yr * perMetre + 0.5);
    }
    return true;
}

// Compressions whose strips and tiles libtiff decodes each on its own, from its own bytes,
// so that separate handles may read them at the same time. (Old-style JPEG, for one, reads
// a strip only after those before it.)
bool IndependentStrips(TIFF* tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    switch (compression) {
        case COMPRESSION_NONE: case COMPRESSION_LZW: case COMPRESSION_PACKBITS: case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: case COMPRESSION_JPEG: case COMPRESSION_ZSTD: case COMPRESSION_LZMA:
        case COMPRESSION_WEBP:
            return true;
        default: return false;
    }
}

// The rows one strip (or one row of tiles) holds: the picture is read in bands of them.
uint32_t BandRows(TIFF* tif, uint32_t height) {
    uint32_t band = height;
    if (TIFFIsTiled(tif)) TIFFGetField(tif, TIFFTAG_TILELENGTH, &band);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &band);
    return std::clamp<uint32_t>(band, 1, height);
}

// What a read of some bands gives: the first stored row it could not write, or none.
constexpr uint32_t kAllRead = UINT32_MAX;

// Reads bands [0, count) of a picture: read(handle, first, end) reads bands [first, end)
// through a handle of its own and returns the first stored row it could not write (it
// stops there), or kAllRead. With independent strips the bands are spread over the
// program's row-band threads in shares, each through its own handle (one handle is never
// used by two threads), as many shares as their buffers (`shareBytes` each) allow in
// kShareMemory and two a thread; otherwise they are read in order through one. Returns the first row that
// could not be written, or kAllRead.
constexpr uint64_t kShareMemory = uint64_t(64) << 20;

template <class Read>
uint32_t ReadBands(const Source& source, bool independent, uint32_t count, uint32_t band, uint64_t shareBytes,
                   const Read& read) {
    auto share = [&](uint32_t first, uint32_t end) {
        Tiff t(source, false);
        return t.File ? read(t.File, first, end) : first * band;
    };
    // Each share opens a handle and takes buffers of its own (fresh pages, touched once):
    // two shares a thread balance the threads' work, and one core reads in one share.
    const int threads = ParallelThreads();
    const uint64_t mostShares = threads > 1 ? uint64_t(2 * threads) : 1;
    const uint32_t shares = uint32_t(std::min<uint64_t>(
        {count, std::max<uint64_t>(1, kShareMemory / std::max<uint64_t>(shareBytes, 1)), mostShares}));
    if (!independent || shares < 2) return share(0, count);
    std::atomic<uint32_t> failed{kAllRead};
    auto bandOf = [&](int s) { return uint32_t(uint64_t(count) * uint32_t(s) / shares); };
    ParallelRows(int(shares), 1, [&](int first, int end) {
        const uint32_t bad = share(bandOf(first), bandOf(end));
        for (uint32_t seen = failed.load(); bad < seen && !failed.compare_exchange_weak(seen, bad);) {
        }
    });
    return failed.load();
}

bool ReadPlain(const Source& source, TIFF* tif, const Shape& s, const Target& target) {
    if (target.Width != int(s.Width) || target.Height != int(s.Height) || target.BitCount != 8) return false;
    if (TIFFScanlineSize(tif) > target.RowBytes) return false;
    const uint32_t band = BandRows(tif, s.Height), bands = (s.Height + band - 1) / band;
    const uint64_t stripBytes = uint64_t(std::max<int64_t>(TIFFStripSize64(tif), 0));
    const uint32_t failed = ReadBands(source, IndependentStrips(tif), bands, band, stripBytes, [&](TIFF* own, uint32_t first, uint32_t end) {
        for (uint32_t y = first * band; y < std::min(s.Height, end * band); ++y)
            if (TIFFReadScanline(own, target.Row(int(y)), y, 0) < 0) return y;
        return kAllRead;
    });
    if (failed == kAllRead) return true;
    // As a read in order leaves them: no row from the first that failed on (later bands
    // may have been read meanwhile), that is black.
    for (uint32_t y = failed; y < s.Height; ++y) std::memset(target.Row(int(y)), 0, s.Width);
    return false;
}

// Whether the bands were all read (`failed`: what ReadBands returned); if not, the rows
// from the one failed on are made black, as a read in order leaves them (shares past it
// may have written theirs).
bool AllRead(uint32_t failed, const Shape& s, const Target& target) {
    if (failed == kAllRead) return true;
    const std::vector<uint8_t> black(size_t(s.Width) * 3, 0);
    WriteOrientedRows(black.data(), int(failed), int(s.Height - failed), 0, int(s.Width), int(s.Height), s.Orientation,
                      target);
    return false;
}

// 8-bit RGB in strips, three samples a pixel stored together, with one of the usual
// compressions: what libtiff's RGBA reader gives of it is each strip's samples as they are
// decoded (its gtStripContig and putRGBcontig8bittile), so the strips are decoded straight
// into a buffer and written as blue, green, red; this spares the reader's 32-bit raster and
// a pass over it.
bool PlainRgbStrips(TIFF* tif) {
    uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT;
    uint16_t compression = COMPRESSION_NONE, extra = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &extraKinds);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
    switch (compression) {
        case COMPRESSION_NONE: case COMPRESSION_LZW: case COMPRESSION_PACKBITS: case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE: case COMPRESSION_ZSTD: case COMPRESSION_LZMA: break;
        default: return false;
    }
    return TiffPlainRgb && !TIFFIsTiled(tif) && photometric == PHOTOMETRIC_RGB && bits == 8 && samples == 3 &&
           extra == 0 && planar == PLANARCONFIG_CONTIG && format == SAMPLEFORMAT_UINT;
}

// The bands of a PlainRgbStrips picture; false as the RGBA reader fails (the rows from the
// band that failed on black).
bool ReadRgbStrips(const Source& source, TIFF* tif, const Shape& s, const Target& target) {
    const uint32_t band = BandRows(tif, s.Height), bands = (s.Height + band - 1) / band;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline != tmsize_t(s.Width) * 3) return false;
    const uint64_t bandBytes = uint64_t(scanline) * band;
    const uint32_t failed = ReadBands(source, IndependentStrips(tif), bands, band, bandBytes, [&](TIFF* own, uint32_t first, uint32_t end) {
        std::unique_ptr<uint8_t[]> strip(new (std::nothrow) uint8_t[bandBytes]);
        std::unique_ptr<uint8_t[]> turned(s.Orientation == 1 ? nullptr : new (std::nothrow) uint8_t[bandBytes]);
        if (!strip || (s.Orientation != 1 && !turned)) return first * band;
        for (uint32_t row = first * band; row < std::min(s.Height, end * band); row += band) {
            const uint32_t rows = std::min(band, s.Height - row);
            if (TIFFReadEncodedStrip(own, TIFFComputeStrip(own, row, 0), strip.get(), tmsize_t(rows) * scanline) < 0)
                return row;
            for (uint32_t r = 0; r < rows; ++r)
                RgbToBgr(strip.get() + r * size_t(scanline),
                         s.Orientation == 1 ? target.Row(int(row + r)) : turned.get() + r * size_t(scanline), s.Width);
            if (s.Orientation != 1)
                WriteOrientedRows(turned.get(), int(row), int(rows), scanline, int(s.Width), int(s.Height),
                                  s.Orientation, target);
        }
        return kAllRead;
    });
    return AllRead(failed, s, target);
}

// Every other picture: libtiff's RGBA reader, a band at a time (asking for the file's own
// orientation makes libtiff flip nothing), the orientation applied while writing.
bool ReadColour24(const Source& source, TIFF* tif, const Shape& s, const Target& target) {
    const uint32_t band = BandRows(tif, s.Height), bands = (s.Height + band - 1) / band;
    const uint64_t rasterBytes = uint64_t(s.Width) * band * 4;
    const uint32_t failed = ReadBands(source, IndependentStrips(tif), bands, band, rasterBytes, [&](TIFF* own, uint32_t first, uint32_t end) {
        TIFFRGBAImage image;
        char message[1024];
        if (!TIFFRGBAImageBegin(&image, own, 1, message)) return first * band;
        image.req_orientation = uint16_t(s.Orientation);
        std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[size_t(s.Width) * band]);
        uint32_t bad = raster ? kAllRead : first * band;
        for (uint32_t row = first * band; raster && row < std::min(s.Height, end * band); row += band) {
            const uint32_t rows = std::min(band, s.Height - row);
            image.row_offset = int(row);
            image.col_offset = 0;
            if (!TIFFRGBAImageGet(&image, raster.get(), s.Width, rows)) {
                bad = row;
                break;
            }
            // RGBA (alpha premultiplied, that is over black) to blue, green, red in place.
            auto* bytes = reinterpret_cast<uint8_t*>(raster.get());
            const size_t pixels = size_t(s.Width) * rows;
            for (size_t i = 0; i < pixels; ++i) {
                const uint32_t p = raster[i];
                bytes[3 * i] = uint8_t(TIFFGetB(p));
                bytes[3 * i + 1] = uint8_t(TIFFGetG(p));
                bytes[3 * i + 2] = uint8_t(TIFFGetR(p));
            }
            WriteOrientedRows(bytes, int(row), int(rows), int64_t(s.Width) * 3, int(s.Width), int(s.Height),
                              s.Orientation, target);
        }
        TIFFRGBAImageEnd(&image);
        return bad;
    });
    return AllRead(failed, s, target);
}

bool ReadPixels(const Source& source, const Target& target) {
    Tiff t(source);
    Shape s;
    if (!t.File || !GetShape(t.File, s)) return false;
    if (PlainType(t.File, s, nullptr) != ZISM_NONE) return ReadPlain(source, t.File, s, target);
    const int width = int(SwapsSides(s.Orientation) ? s.Height : s.Width);
    const int height = int(SwapsSides(s.Orientation) ? s.Width : s.Height);
    if (target.Width != width || target.Height != height || target.BitCount != 24) return false;
    if (PlainRgbStrips(t.File)) return ReadRgbStrips(source, t.File, s, target);
    return ReadColour24(source, t.File, s, target);
}
}  // namespace

namespace {
// The ICC profile of tag 34675.
bool ReadColour(const Source& source, ColourDescription& colour) {
    Tiff t(source);
    if (!t.File) return false;
    colour = ColourDescription();
    uint32_t bytes = 0;
    const uint8_t* profile = nullptr;
    if (TIFFGetField(t.File, TIFFTAG_ICCPROFILE, &bytes, &profile) && profile && bytes > 0) {
        colour.Kind = ColourKind::Profile;
        colour.Profile.assign(profile, profile + bytes);
    }
    return true;
}
}  // namespace

bool TiffPlainRgb = true;

const Format& TiffFormat() {
    static const Format format{"tiff", Probe, ReadHeader, ReadPixels, nullptr, nullptr, ReadColour};
    return format;
}

}  // namespace decoders
