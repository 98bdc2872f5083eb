// WebP through libwebp: straight into the picture's rows (a negative stride for rows
// stored bottom-up), at full size or scaled by libwebp to the reduced size asked for;
// transparent pictures are composed over black and, like pictures with an EXIF
// orientation, go through a decoded copy.
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decode.h"
#include "file_stamp.h"

namespace decoders {
namespace {

bool Probe(const uint8_t* h, size_t n) { return n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0; }

// The orientation of the EXIF chunk and the profile of the ICCP chunk, in one pass over
// the chunks; false when libwebp's demuxer refuses the file.
bool ReadChunks(const Bytes& d, int& orientation, ColourDescription* colour) {
    orientation = 1;
    WebPData data{d.data(), d.size()};
    WebPDemuxer* demux = d.empty() ? nullptr : WebPDemux(&data);
    if (!demux) return false;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const uint8_t* p = chunk.chunk.bytes;
        size_t n = chunk.chunk.size;
        if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) p += 6, n -= 6;
        orientation = OrientationFromTiff(p, n);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    if (colour) {
        *colour = ColourDescription();
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            if (chunk.chunk.size > 0) {
                colour->Kind = ColourKind::Profile;
                colour->Profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            }
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    WebPDemuxDelete(demux);
    return true;
}

struct Parsed {
    int Width = 0, Height = 0, Orientation = 1;
    bool Alpha = false;
};

// The size, alpha and orientation; with `colour`, also the profile (`colourRead`: whether
// the chunks could be read for it).
bool Parse(const Bytes& d, Parsed& p, ColourDescription* colour = nullptr, bool* colourRead = nullptr) {
    const bool chunks = ReadChunks(d, p.Orientation, colour);
    if (colourRead) *colourRead = chunks;
    WebPBitstreamFeatures features;
    if (d.empty() || WebPGetFeatures(d.data(), d.size(), &features) != VP8_STATUS_OK) return false;
    p.Width = features.width;
    p.Height = features.height;
    p.Alpha = features.has_alpha;
    return SaneSize(p.Width, p.Height);
}

// What the header and colour reads learn of a file, kept by each thread for the file it
// read last: the program asks for the header, the header at a reduced size, the pixels and
// the colour one after another, and each would read the whole file again for the few
// bytes it needs. The facts count for the very same file only: its stamp (file_stamp.h)
// and the first bytes, where the sizes and the kind of picture are. (The pixel read parses
// the bytes it decodes again, so a file written over between the reads is refused, not
// misread.)
constexpr size_t kHeadBytes = 64;
struct Facts {
    FileStamp Stamp;
    uint8_t Head[kHeadBytes] = {};
    bool Readable = false, ColourRead = false;
    Parsed Header;
    ColourDescription Colour;
    bool Of(const FileStamp& stamp, const uint8_t* head) const {
        return Stamp == stamp && std::memcmp(Head, head, kHeadBytes) == 0;
    }
};

const Facts& FactsOf(const Source& source) {
    thread_local Facts last;
    FileStamp stamp;
    uint8_t head[kHeadBytes] = {};
    const bool known = StampOf(source, stamp) &&
                       source.ReadAt(0, head, size_t(std::min<int64_t>(source.Size, int64_t(kHeadBytes))));
    if (known && last.Of(stamp, head)) return last;
    last = Facts();
    last.Readable = Parse(source.ReadAll(), last.Header, &last.Colour, &last.ColourRead);
    if (known) {
        last.Stamp = stamp;
        std::memcpy(last.Head, head, kHeadBytes);
    }
    return last;
}

bool ReadHeader(const Source& source, Info& info) {
    const Facts& facts = FactsOf(source);
    if (!facts.Readable) return false;
    const Parsed& p = facts.Header;
    info.Type = ZISM_24BIT;
    info.Width = SwapsSides(p.Orientation) ? p.Height : p.Width;
    info.Height = SwapsSides(p.Orientation) ? p.Width : p.Height;
    return true;
}

// The ICCP chunk's profile.
bool ReadColour(const Source& source, ColourDescription& colour) {
    const Facts& facts = FactsOf(source);
    if (!facts.ColourRead) return false;
    colour = facts.Colour;
    return true;
}

// The header at `scale` eighths (1, 2 or 4) of the stored size, each side rounded up:
// libwebp scales opaque pictures while it decodes them (an area average of the decoded
// rows, a reduced read), so a photo shown small never has its full-size rows made.
// Transparent pictures are composed over black at full size only.
bool ReadHeaderScaled(const Source& source, Info& info, int scale) {
    if (scale == 8) return ReadHeader(source, info);
    const Facts& facts = FactsOf(source);
    const Parsed& p = facts.Header;
    if ((scale != 1 && scale != 2 && scale != 4) || !facts.Readable || p.Alpha) return false;
    info.Type = ZISM_24BIT;
    info.Width = ScaledSide(SwapsSides(p.Orientation) ? p.Height : p.Width, scale);
    info.Height = ScaledSide(SwapsSides(p.Orientation) ? p.Width : p.Height, scale);
    return true;
}

// Decodes the colour rows, `width` x `height` (the stored size, or smaller: libwebp's
// scaling), as BGR into `top` (the first row) with `stride` bytes from a row to the next.
bool DecodeBgr(const Bytes& d, int width, int height, bool scaled, uint8_t* top, int stride, size_t span) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return false;
    // The decoder's second thread does the filtering, the colour conversion and the
    // scaling beside the decoding.
    config.options.use_threads = 1;
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    config.output.colorspace = MODE_BGR;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = top;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = span;
    return WebPDecode(d.data(), d.size(), &config) == VP8_STATUS_OK;
}

bool ReadPixelsScaled(const Source& source, const Target& t, int scale) {
    const Bytes d = source.ReadAll();
    Parsed p;
    if (!Parse(d, p) || (scale != 8 && p.Alpha)) return false;
    const bool turned = SwapsSides(p.Orientation);
    const int width = ScaledSide(p.Width, scale), height = ScaledSide(p.Height, scale);
    if (t.Width != (turned ? height : width) || t.Height != (turned ? width : height) || t.BitCount != 24) return false;
    if (!p.Alpha && p.Orientation == 1)
        return DecodeBgr(d, width, height, scale != 8, t.Row(0), int(t.BottomUp ? -t.RowBytes : t.RowBytes),
                         size_t(t.RowBytes) * size_t(t.Height));
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    if (!p.Alpha) {
        if (!DecodeBgr(d, width, height, scale != 8, bgr.data(), width * 3, bgr.size())) return false;
    } else {
        // Premultiplied alpha is the colour over black.
        int w = 0, h = 0;
        uint8_t* bgra = WebPDecodeBGRA(d.data(), d.size(), &w, &h);
        if (!bgra) return false;
        if (w != width || h != height) {
            WebPFree(bgra);
            return false;
        }
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            const unsigned a = bgra[4 * i + 3];
            for (int c = 0; c < 3; ++c) bgr[3 * i + c] = uint8_t(bgra[4 * i + c] * a / 255);
        }
        WebPFree(bgra);
    }
    WriteOriented(bgr.data(), width, height, int64_t(width) * 3, p.Orientation, t);
    return true;
}

bool ReadPixels(const Source& source, const Target& t) { return ReadPixelsScaled(source, t, 8); }
}  // namespace

const Format& WebpFormat() {
    static const Format format{"webp", Probe, ReadHeader, ReadPixels, ReadHeaderScaled, ReadPixelsScaled, ReadColour};
    return format;
}

}  // namespace decoders
