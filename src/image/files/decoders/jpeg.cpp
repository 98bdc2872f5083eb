// JPEG through TurboJPEG: decoded straight into the picture's rows; an EXIF orientation
// that only mirrors rows or their order is applied by the decode itself. Pictures that
// must be turned, CMYK and YCCK pictures (decoded to CMYK and made 24-bit colour here),
// and pictures whose header TurboJPEG refuses but libjpeg reads (uncommon sampling
// factors), are decoded row by row through libjpeg, each row written where it belongs.
// Either route can decode at 1/2, 1/4 or 1/8 of the picture's size (the scaled inverse
// DCT: much less work and memory than a full decode that is then shrunk); a turned
// picture is turned after the reduced decode. At 1/8 most photos go through our own
// decoder of the DC coefficients (jpeg_eighth.h), which gives the same pixels faster.
#include <turbojpeg.h>
// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "colour_transform.h"
#include "decode.h"
#include "jpeg_bands.h"
#include "jpeg_census.h"
#include "jpeg_colour.h"
#include "jpeg_eighth.h"
#include "jpeg_embedded.h"
#include "parallel_rows.h"

namespace decoders {

bool JpegEighthRoute = true;

namespace {

struct Decompressor {
    tjhandle Handle = tjInitDecompress();
    ~Decompressor() {
        if (Handle) tjDestroy(Handle);
    }
};

bool Probe(const uint8_t* h, size_t n) { return n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF; }

// What the segments before the first scan say: the orientation from the first APP1 "Exif"
// segment, and the marker of the frame (0xC0 baseline, 0xC2 progressive, ...).
struct Segments {
    int Orientation = 1;
    uint8_t Frame = 0;
};
Segments ReadSegments(const Bytes& d) {
    Segments s;
    bool exif = false;
    size_t at = 2;
    while (at + 4 <= d.size() && d[at] == 0xFF) {
        const uint8_t marker = d[at + 1];
        if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan
        const size_t length = size_t(d[at + 2]) << 8 | d[at + 3];
        if (length < 2 || at + 2 + length > d.size()) break;
        if (!exif && marker == 0xE1 && length >= 8 && std::memcmp(d.data() + at + 4, "Exif\0\0", 6) == 0) {
            s.Orientation = OrientationFromTiff(d.data() + at + 10, length - 8);
            exif = true;
        }
        if (!s.Frame && marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            s.Frame = marker;
        at += 2 + length;
    }
    return s;
}

struct Parsed {
    int Width = 0, Height = 0, Colour = 0, Orientation = 1;
    int Scale = 8;  // eighths of the coded size that are decoded
    // TurboJPEG refused the header and libjpeg read it (sampling factors that TurboJPEG
    // has no name for, such as 3x1 or 4x2): decoded row by row through libjpeg, as colour.
    bool ThroughLibjpeg = false;
    // Grey delivered as colour all the same (a camera RAW's preview, whose reader says colour).
    bool AsColour = false;
    // The decoded size, before any turn.
    int OutWidth() const { return ScaledSide(Width, Scale); }
    int OutHeight() const { return ScaledSide(Height, Scale); }
    bool Inked() const { return Colour == TJCS_CMYK || Colour == TJCS_YCCK; }
    // A grey picture stays grey unless it must be turned (or goes through libjpeg).
    bool Grey() const { return Colour == TJCS_GRAY && !SwapsSides(Orientation) && !ThroughLibjpeg && !AsColour; }
};

bool ValidScale(int scale) { return scale == 1 || scale == 2 || scale == 4 || scale == 8; }

// CMYK samples to blue, green, red in place (4 bytes a pixel become 3). The samples are
// stored inverted, 0 for full ink, as the print and scanning tools that write the Adobe
// marker store them; files without the marker are read the same way, as ImageMagick reads
// them. Each colour is its inverted ink times the inverted black: R = 255 (1 - C) (1 - K).
// x / 255 rounded, for x up to 255 * 255.
inline uint8_t Div255(unsigned x) { return uint8_t((x + 128 + ((x + 128) >> 8)) >> 8); }

void InkToColour(uint8_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const unsigned c = pixels[4 * i], m = pixels[4 * i + 1], y = pixels[4 * i + 2], k = pixels[4 * i + 3];
        pixels[3 * i] = Div255(y * k);
        pixels[3 * i + 1] = Div255(m * k);
        pixels[3 * i + 2] = Div255(c * k);
    }
}

struct Failure {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    bool ReadingRows = false;
    bool DataEnded = false;  // the scan being read into rows ran out of data
};
[[noreturn]] void Fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->Jump, 1); }
// Warnings are not shown. One saying that the coded data stopped (the file's end, or a
// marker in the middle of the data) while rows are read is noted: the rest of that scan
// would only be filler. (Pictures of several scans are read whole before any row.)
void Note(j_common_ptr c, int level) {
    auto* failure = reinterpret_cast<Failure*>(c->err);
    if (level < 0 && failure->ReadingRows && (c->err->msg_code == JWRN_JPEG_EOF || c->err->msg_code == JWRN_HIT_MARKER))
        failure->DataEnded = true;
}

// The header as libjpeg reads it, for the files whose header TurboJPEG refuses.
bool ParseWithLibjpeg(const Bytes& d, Parsed& p) {
    jpeg_decompress_struct c;
    Failure failure;
    c.err = jpeg_std_error(&failure.Manager);
    failure.Manager.error_exit = Fail;
    failure.Manager.emit_message = Note;
    if (setjmp(failure.Jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, d.data(), static_cast<unsigned long>(d.size()));
    const bool read = jpeg_read_header(&c, TRUE) == JPEG_HEADER_OK;
    p.Width = int(c.image_width), p.Height = int(c.image_height);
    switch (c.jpeg_color_space) {
        case JCS_GRAYSCALE: p.Colour = TJCS_GRAY; break;
        case JCS_YCbCr: p.Colour = TJCS_YCbCr; break;
        case JCS_RGB: p.Colour = TJCS_RGB; break;
        case JCS_CMYK: p.Colour = TJCS_CMYK; break;
        case JCS_YCCK: p.Colour = TJCS_YCCK; break;
        default: p.Colour = -1; break;
    }
    jpeg_destroy_decompress(&c);
    p.ThroughLibjpeg = true;
    return read && p.Colour >= 0;
}

enum class Parsing { Read, Refused, NeedWholeFile };

// `whole`: `d` is the whole file, not only its first part.
Parsing Parse(tjhandle tj, const Bytes& d, Parsed& p, int scale, bool whole) {
    int subsampling = 0;
    p.Scale = scale;
    const Parsing refused = whole ? Parsing::Refused : Parsing::NeedWholeFile;
    if (!tj || d.empty() || !ValidScale(scale)) return refused;
    if (tjDecompressHeader3(tj, d.data(), static_cast<unsigned long>(d.size()), &p.Width, &p.Height, &subsampling,
                            &p.Colour) != 0 &&
        !ParseWithLibjpeg(d, p))
        return refused;
    const Segments segments = ReadSegments(d);
    p.Orientation = segments.Orientation;
    if (!SaneSize(p.Width, p.Height)) return Parsing::Refused;
    // The scans are counted before any is decoded: too much work for the picture, or too
    // little data for it, and the file is refused here, in a few milliseconds.
    switch (JudgeJpegCensus(TakeJpegCensus(d.data(), d.size()), whole)) {
        case CensusVerdict::Accept: return Parsing::Read;
        case CensusVerdict::Refuse: return refused;
        case CensusVerdict::NeedWholeFile: return Parsing::NeedWholeFile;
    }
    return refused;
}

// The type and size of the picture delivered.
void Deliver(const Parsed& p, Info& info) {
    info.Type = p.Grey() ? ZISM_8BIT_GREY : ZISM_24BIT;
    info.Width = SwapsSides(p.Orientation) ? p.OutHeight() : p.OutWidth();
    info.Height = SwapsSides(p.Orientation) ? p.OutWidth() : p.OutHeight();
}

bool ReadHeaderScaled(const Source& source, Info& info, int scale) {
    Decompressor tj;
    Parsed p;
    // The segments before the first scan are nearly always in the first 256 KB (an EXIF
    // block is at most 64 KB), and so is data enough for a picture of one scan: the rest of
    // such a photo is not read for its header. A progressive one is counted whole.
    constexpr int64_t kHead = 256 * 1024;
    Parsing parsed = Parsing::NeedWholeFile;
    if (source.Size > kHead) {
        const Bytes head = source.ReadFirst(kHead);
        parsed = Parse(tj.Handle, head, p, scale, false);
    }
    if (parsed == Parsing::NeedWholeFile) {
        const Bytes d = source.ReadAll();
        parsed = Parse(tj.Handle, d, p, scale, true);
    }
    if (parsed != Parsing::Read) return false;
    Deliver(p, info);
    return true;
}

bool ReadHeader(const Source& source, Info& info) { return ReadHeaderScaled(source, info, 8); }


// Row by row: 24-bit colour rows of the decoded picture, turned as its orientation says.
// Where the stream ends early the rows it holds are kept and the rest stay black: a small
// file declaring a large picture costs no more than the rows it holds.
bool ReadRows(const Bytes& d, const Parsed& p, const Target& t) {
    jpeg_decompress_struct c;
    Failure failure;
    c.err = jpeg_std_error(&failure.Manager);
    failure.Manager.error_exit = Fail;
    failure.Manager.emit_message = Note;
    std::vector<uint8_t> row;  // everything that lives across the error jump is made before it
    // Ink through the file's profile, when it has one it can use, to sRGB.
    const ColourDescription colour =
        p.Inked() && InkThroughProfile ? ReadJpegColourTags(d.data(), d.size()).Colour : ColourDescription();
    std::shared_ptr<const ColourTransform> ink;
    std::vector<uint8_t> inked;
    if (setjmp(failure.Jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, d.data(), static_cast<unsigned long>(d.size()));
    jpeg_read_header(&c, TRUE);
    c.out_color_space = p.Inked() ? JCS_CMYK : JCS_EXT_BGR;
    c.scale_num = unsigned(p.Scale);
    c.scale_denom = 8;
    jpeg_start_decompress(&c);
    const int width = p.OutWidth(), height = p.OutHeight();
    if (int(c.output_width) != width || int(c.output_height) != height) Fail(reinterpret_cast<j_common_ptr>(&c));
    row.resize(size_t(width) * (p.Inked() ? 4 : 3));
    // The ink is stored inverted when the file has Adobe's marker (as Adobe's tools and
    // libjpeg write CMYK).
    if (colour.Kind == ColourKind::Profile)
        ink = TransformToSrgb(colour, c.saw_Adobe_marker ? ColourInput::InvertedCmyk : ColourInput::Cmyk);
    if (ink) inked.resize(size_t(width) * 3);
    // Once the data has stopped, the rows of the band of blocks being decoded are kept.
    const int band = std::max(1, c.max_v_samp_factor * c.min_DCT_scaled_size);
    failure.ReadingRows = true;
    int y = 0;
    for (; y < height && !(failure.DataEnded && y % band == 0); ++y) {
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(&c, rows, 1) != 1) break;
        if (ink) {
            ink->Apply(row.data(), inked.data(), size_t(width));
            WriteOrientedRows(inked.data(), y, 1, int64_t(inked.size()), width, height, p.Orientation, t);
            continue;
        }
        if (p.Inked()) InkToColour(row.data(), size_t(width));
        WriteOrientedRows(row.data(), y, 1, int64_t(row.size()), width, height, p.Orientation, t);
    }
    std::fill(row.begin(), row.end(), uint8_t(0));
    for (; y < height; ++y) WriteOrientedRows(row.data(), y, 1, int64_t(row.size()), width, height, p.Orientation, t);
    jpeg_destroy_decompress(&c);
    return true;
}

void MirrorRows(const Target& t, int bytesPerPixel) {
    for (int y = 0; y < t.Height; ++y) {
        uint8_t* row = t.Row(y);
        for (int a = 0, b = t.Width - 1; a < b; ++a, --b)
            for (int c = 0; c < bytesPerPixel; ++c) std::swap(row[a * bytesPerPixel + c], row[b * bytesPerPixel + c]);
    }
}

// At 1/8 a baseline grey or YCbCr picture goes through our own decoder, which spreads
// the entropy decoding over the cores and gives libjpeg-turbo's very pixels; anything it
// does not take is left to libjpeg.
// The decoder works in the file's buffer and frees it: `d` is then empty, unless the file
// was refused before its bytes were touched.
bool ReadEighth(Bytes& d, const Parsed& p, const Target& t) {
    if (!JpegEighthRoute || p.Scale != 1 || p.ThroughLibjpeg || (p.Colour != TJCS_YCbCr && p.Colour != TJCS_GRAY))
        return false;
    EighthPicture e;
    std::vector<uint8_t> file = d.TakeBuffer();
    const bool decoded = DecodeEighth(file, p.Colour == TJCS_YCbCr, e);
    if (!file.empty()) d = Bytes(std::move(file));
    if (!decoded || e.Width != p.OutWidth() || e.Height != p.OutHeight()) return false;
    if (e.Channels == 1 && t.BitCount == 8) {
        const bool mirror = p.Orientation == 2 || p.Orientation == 3, flip = p.Orientation == 3 || p.Orientation == 4;
        for (int y = 0; y < e.Height; ++y) {
            const uint8_t* from = e.Pixels.data() + int64_t(y) * e.Width;
            uint8_t* to = t.Row(flip ? e.Height - 1 - y : y);
            if (mirror)
                std::reverse_copy(from, from + e.Width, to);
            else
                std::memcpy(to, from, size_t(e.Width));
        }
        return true;
    }
    if (e.Channels == 1) {  // a grey picture that is turned arrives as colour
        std::vector<uint8_t> colour(e.Pixels.size() * 3);
        for (size_t i = 0; i < e.Pixels.size(); ++i) colour[3 * i] = colour[3 * i + 1] = colour[3 * i + 2] = e.Pixels[i];
        e.Pixels.swap(colour);
    }
    WriteOrientedRows(e.Pixels.data(), 0, e.Height, int64_t(e.Width) * 3, e.Width, e.Height, p.Orientation, t);
    return true;
}

// At 1/2 and 1/4 a large baseline grey or YCbCr picture is decoded in bands across the
// cores (jpeg_bands.h), each by libjpeg-turbo, which gives its very pixels; anything the
// route does not take is decoded whole.
bool ReadInBands(const Bytes& d, const Parsed& p, const Target& t) {
    if (!JpegBandsRoute || (p.Scale != 2 && p.Scale != 4) || p.ThroughLibjpeg ||
        (p.Colour != TJCS_YCbCr && p.Colour != TJCS_GRAY))
        return false;
    const int bands = ScaledReadBands(p.Width, p.Height, p.Scale, ParallelThreads());
    if (bands < 2) return false;
    const bool grey = t.BitCount == 8;
    const int width = p.OutWidth(), height = p.OutHeight();
    const bool mirror = p.Orientation == 2 || p.Orientation == 3, flip = p.Orientation == 3 || p.Orientation == 4;
    return DecodeScaledInBands(
        d.data(), d.size(), p.Scale, p.Colour == TJCS_YCbCr, !grey, bands,
        [&](const uint8_t* rows, int first, int count, int64_t stride) {
            if (!grey) return WriteOrientedRows(rows, first, count, stride, width, height, p.Orientation, t);
            for (int r = 0; r < count; ++r) {  // grey stays grey only when it is not turned
                const uint8_t* from = rows + r * stride;
                uint8_t* to = t.Row(flip ? height - 1 - (first + r) : first + r);
                if (mirror)
                    std::reverse_copy(from, from + width, to);
                else
                    std::memcpy(to, from, size_t(width));
            }
        });
}

// The rows of a JPEG at `scale` eighths; `read(tj, d, p, extra)` reads its bytes into `d`
// (with `extra` bytes of capacity past them) and parses them into `p`.
template <class Read>
bool DecodeScaled(Read read, const Target& t, int scale) {
    Decompressor tj;
    Bytes d;
    Parsed p;
    // At 1/8 the buffer has room for the 1/8 decoder to work in it.
    if (!read(tj.Handle, d, p, scale == 1 ? kEighthSlack : 0)) return false;
    const bool grey = p.Grey();
    const int pixelFormat = grey ? TJPF_GRAY : TJPF_BGR;
    const int bytesPerPixel = grey ? 1 : 3;
    const int width = SwapsSides(p.Orientation) ? p.OutHeight() : p.OutWidth();
    const int height = SwapsSides(p.Orientation) ? p.OutWidth() : p.OutHeight();
    if (t.Width != width || t.Height != height || t.BitCount != 8 * bytesPerPixel) return false;
    if (ReadEighth(d, p, t)) return true;
    if (d.empty()) {
        // The 1/8 decoder met damage after it had worked in the file's bytes: libjpeg reads
        // the file again, as it is now.
        Parsed again;
        if (!read(tj.Handle, d, again, 0) || again.Width != p.Width ||
            again.Height != p.Height || again.Colour != p.Colour || again.Orientation != p.Orientation ||
            again.ThroughLibjpeg != p.ThroughLibjpeg)
            return false;
    }
    if (ReadInBands(d, p, t)) return true;
    const auto size = static_cast<unsigned long>(d.size());

    if (p.Inked() || SwapsSides(p.Orientation) || p.ThroughLibjpeg) return t.BitCount == 24 && ReadRows(d, p, t);
    // Rows go where they belong: top-down order writes row 0 first, bottom-up storage
    // asks TurboJPEG for bottom-up output. Orientations 3 and 4 flip that order. Asked
    // for the reduced size, TurboJPEG decodes at the scale that gives exactly that size.
    const bool flipRows = p.Orientation == 3 || p.Orientation == 4;
    const bool bottomUp = t.BottomUp != flipRows;
    const int flags = bottomUp ? TJFLAG_BOTTOMUP : 0;
    if (tjDecompress2(tj.Handle, d.data(), size, t.Bits, width, int(t.RowBytes), height, pixelFormat, flags) != 0 &&
        tjGetErrorCode(tj.Handle) == TJERR_FATAL)
        return false;
    if (p.Orientation == 2 || p.Orientation == 3) MirrorRows(t, bytesPerPixel);
    return true;
}

bool ReadPixelsScaled(const Source& source, const Target& t, int scale) {
    return DecodeScaled(
        [&](tjhandle tj, Bytes& d, Parsed& p, size_t extra) {
            d = source.ReadAll(extra);
            return Parse(tj, d, p, scale, true) == Parsing::Read;
        },
        t, scale);
}

bool ReadPixels(const Source& source, const Target& t) { return ReadPixelsScaled(source, t, 8); }

// The bytes of a JPEG inside a file, parsed and taken as `orientation` turns them.
bool ParseEmbedded(tjhandle tj, const Source& file, int64_t offset, int64_t length, int orientation, int scale,
                   size_t extra, Bytes& d, Parsed& p) {
    if (orientation < 1 || orientation > 8) return false;
    d = file.ReadRange(offset, length, extra);
    if (int64_t(d.size()) != length || Parse(tj, d, p, scale, true) != Parsing::Read) return false;
    p.Orientation = orientation, p.AsColour = true;
    return true;
}

// The profile or EXIF colour space of the pixels delivered; CMYK and YCCK pictures are
// brought to sRGB here, through their profile, and say nothing more.
bool ReadColour(const Source& source, ColourDescription& colour) {
    constexpr int64_t kHead = 256 * 1024;
    Bytes d = source.ReadFirst(kHead);
    JpegColourTags tags = ReadJpegColourTags(d.data(), d.size());
    if (tags.Incomplete && source.Size > int64_t(d.size())) {
        d = source.ReadAll();
        tags = ReadJpegColourTags(d.data(), d.size());
    }
    Decompressor tj;
    int width = 0, height = 0, subsampling = 0, space = 0;
    if (!tj.Handle || d.empty() ||
        tjDecompressHeader3(tj.Handle, d.data(), static_cast<unsigned long>(d.size()), &width, &height, &subsampling, &space) != 0)
        return false;
    // (Ink pictures are made sRGB while they are read, or shown by the plain ink rule.)
    colour = space == TJCS_CMYK || space == TJCS_YCCK ? ColourDescription() : tags.Colour;
    return true;
}
}  // namespace

bool ReadEmbeddedJpegHeader(const Source& file, int64_t offset, int64_t length, int orientation, int scale, Info& info) {
    Decompressor tj;
    Bytes d;
    Parsed p;
    if (!ValidScale(scale) || !ParseEmbedded(tj.Handle, file, offset, length, orientation, scale, 0, d, p)) return false;
    Deliver(p, info);
    return true;
}

bool ReadEmbeddedJpegPixels(const Source& file, int64_t offset, int64_t length, int orientation, int scale,
                            const Target& target) {
    return DecodeScaled(
        [&](tjhandle tj, Bytes& d, Parsed& p, size_t extra) {
            return ParseEmbedded(tj, file, offset, length, orientation, scale, extra, d, p);
        },
        target, scale);
}

const Format& JpegFormat() {
    static const Format format{"jpeg", Probe, ReadHeader, ReadPixels, ReadHeaderScaled, ReadPixelsScaled, ReadColour};
    return format;
}

}  // namespace decoders
