// WebP through libwebp: straight into the picture's rows (a negative stride for rows
// stored bottom-up); transparent pictures are composed over black and, like pictures
// with an EXIF orientation, go through a decoded copy.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "decode.h"

namespace decoders {
namespace {

bool Probe(const uint8_t* h, size_t n) { return n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WEBP", 4) == 0; }

int Orientation(const Bytes& d) {
    WebPData data{d.data(), d.size()};
    WebPDemuxer* demux = WebPDemux(&data);
    if (!demux) return 1;
    int orientation = 1;
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
        const uint8_t* p = chunk.chunk.bytes;
        size_t n = chunk.chunk.size;
        if (n >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) p += 6, n -= 6;
        orientation = OrientationFromTiff(p, n);
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return orientation;
}

struct Parsed {
    int Width = 0, Height = 0, Orientation = 1;
    bool Alpha = false;
};

bool Parse(const Bytes& d, Parsed& p) {
    WebPBitstreamFeatures features;
    if (d.empty() || WebPGetFeatures(d.data(), d.size(), &features) != VP8_STATUS_OK) return false;
    p.Width = features.width;
    p.Height = features.height;
    p.Alpha = features.has_alpha;
    p.Orientation = Orientation(d);
    return SaneSize(p.Width, p.Height);
}

bool ReadHeader(const Source& source, Info& info) {
    Parsed p;
    if (!Parse(source.ReadAll(), p)) return false;
    info.Type = ZISM_24BIT;
    info.Width = SwapsSides(p.Orientation) ? p.Height : p.Width;
    info.Height = SwapsSides(p.Orientation) ? p.Width : p.Height;
    return true;
}

// The ICCP chunk's profile.
bool ReadColour(const Source& source, ColourDescription& colour) {
    const Bytes d = source.ReadAll();
    WebPData data{d.data(), d.size()};
    WebPDemuxer* demux = d.empty() ? nullptr : WebPDemux(&data);
    if (!demux) return false;
    colour = ColourDescription();
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
        if (chunk.chunk.size > 0) {
            colour.Kind = ColourKind::Profile;
            colour.Profile.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
        }
        WebPDemuxReleaseChunkIterator(&chunk);
    }
    WebPDemuxDelete(demux);
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    const Bytes d = source.ReadAll();
    Parsed p;
    if (!Parse(d, p)) return false;
    const int width = SwapsSides(p.Orientation) ? p.Height : p.Width;
    const int height = SwapsSides(p.Orientation) ? p.Width : p.Height;
    if (t.Width != width || t.Height != height || t.BitCount != 24) return false;
    if (!p.Alpha && p.Orientation == 1) {
        uint8_t* top = t.Row(0);
        const int stride = int(t.BottomUp ? -t.RowBytes : t.RowBytes);
        const size_t span = size_t(t.RowBytes) * size_t(t.Height);
        // As WebPDecodeBGRInto, with the decoder's second thread (filtering beside decoding).
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config)) return false;
        config.options.use_threads = 1;
        config.output.colorspace = MODE_BGR;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = top;
        config.output.u.RGBA.stride = stride;
        config.output.u.RGBA.size = span;
        return WebPDecode(d.data(), d.size(), &config) == VP8_STATUS_OK;
    }
    // Premultiplied alpha is the colour over black.
    int w = 0, h = 0;
    uint8_t* bgra = WebPDecodeBGRA(d.data(), d.size(), &w, &h);
    if (!bgra) return false;
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const unsigned a = bgra[4 * i + 3];
        for (int c = 0; c < 3; ++c) bgr[3 * i + c] = uint8_t(bgra[4 * i + c] * a / 255);
    }
    WebPFree(bgra);
    WriteOriented(bgr.data(), w, h, int64_t(w) * 3, p.Orientation, t);
    return true;
}
}  // namespace

const Format& WebpFormat() {
    static const Format format{"webp", Probe, ReadHeader, ReadPixels, nullptr, nullptr, ReadColour};
    return format;
}

}  // namespace decoders
