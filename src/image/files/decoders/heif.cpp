// HEIF (HEIC, AVIF) through libheif: the primary image, decoded with the file's rotation,
// mirroring and cropping applied by libheif, deeper samples (10 and 12 bits) rounded to
// the nearest 8-bit level, transparency composed over black.
#include <libheif/heif.h>

#include <sched.h>

#include <algorithm>
#include <thread>
#include <cstring>
#include <vector>

#include "decode.h"
#include "heif_hevc.h"
#include "library_limits.h"

namespace decoders {
namespace {

// An HEVC or AV1 picture rarely needs fewer than a byte for a thousand pixels.
constexpr int64_t kPixelsPerByte = 1024;
// libheif refuses pictures wider or taller than this before it allocates anything.
constexpr int kLibraryMaxSide = 32768;
// How much larger than the picture its parts may be, in pixels each way: the edge tiles of a
// grid reach past it, coded pictures are padded to whole coding blocks.
constexpr int kMargin = 1024;

bool Probe(const uint8_t* h, size_t n) {
    if (n < 12 || std::memcmp(h + 4, "ftyp", 4) != 0) return false;
    static constexpr const char* brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                             "mif1", "msf1", "avif", "avis"};
    for (const char* brand : brands)
        if (std::memcmp(h + 8, brand, 4) == 0) return true;
    return false;
}

// Cores this process may use, at most 16 (libheif's default is 8, whatever the machine).
int DecodingThreads() {
    static const int threads = [] {
        cpu_set_t allowed;
        int cores = int(std::thread::hardware_concurrency());
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) cores = CPU_COUNT(&allowed);
        return std::clamp(cores, 1, 16);
    }();
    return threads;
}

struct Heif {
    heif_context* Context = heif_context_alloc();
    heif_image_handle* Primary = nullptr;
    heif_image* Image = nullptr;
    ~Heif() {
        if (Image) heif_image_release(Image);
        if (Primary) heif_image_handle_release(Primary);
        if (Context) heif_context_free(Context);
    }
    // Reads the file's boxes (not its pictures) and finds the primary image.
    bool Open(const Bytes& d) {
        if (!Context || d.empty()) return false;
        RegisterHevcDecoder();
        heif_context_set_maximum_image_size_limit(Context, kLibraryMaxSide);
        // The tiles of a grid (what phones write) decode side by side, one per core.
        heif_context_set_max_decoding_threads(Context, DecodingThreads());
        if (heif_context_read_from_memory_without_copy(Context, d.data(), d.size(), nullptr).code != heif_error_Ok ||
            heif_context_get_primary_image_handle(Context, &Primary).code != heif_error_Ok)
            return false;
        if (!WithinWork(Width(), Height(), int64_t(d.size()), kPixelsPerByte)) return false;
        // The pictures the primary image is made of (an overlay's canvas, a grid's tiles,
        // a coded picture padded to whole coding blocks) are hardly larger than it; an
        // overlay declaring a canvas of 32767 x 32767 under a small picture would otherwise
        // take gigabytes before anything is drawn.
        heif_context_set_maximum_image_size_limit(Context, std::min(kLibraryMaxSide, std::max(Width(), Height()) + kMargin));
        return true;
    }
    // The size after the file's transformations.
    int Width() const { return heif_image_handle_get_width(Primary); }
    int Height() const { return heif_image_handle_get_height(Primary); }
};

bool ReadHeader(const Source& source, Info& info) {
    const Bytes d = source.ReadAll();
    Heif heif;
    if (!heif.Open(d)) return false;
    info.Type = ZISM_24BIT;
    info.Width = heif.Width();
    info.Height = heif.Height();
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    const Bytes d = source.ReadAll();
    Heif heif;
    if (!heif.Open(d) || t.Width != heif.Width() || t.Height != heif.Height() || t.BitCount != 24) return false;
    const bool alpha = heif_image_handle_has_alpha_channel(heif.Primary);
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(heif.Primary);
    // Samples of more than 8 bits (10- and 12-bit HEIC and AVIF) are taken as they are and
    // brought to the nearest 8-bit level here: libheif's own reduction drops the low bits.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(heif.Primary) > 8 ||
                      heif_image_handle_get_chroma_bits_per_pixel(heif.Primary) > 8;
    heif_decoding_options* options = heif_decoding_options_alloc();
    if (!options) return false;
    options->convert_hdr_to_8bit = deep ? 0 : 1;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_error error;
    {
        // A single coded picture (most cameras' HEIC) decodes across the cores in libde265's
        // own workers; a grid's tiles do so on libheif's threads instead, one worker each.
        const HevcThreadsHere workers(DecodingThreads());
        error = heif_decode_image(heif.Primary, &heif.Image, heif_colorspace_RGB, chroma, options);
    }
    heif_decoding_options_free(options);
    if (error.code != heif_error_Ok || !heif.Image) return false;
    const int bits = heif_image_get_bits_per_pixel_range(heif.Image, heif_channel_interleaved);
    if (heif_image_get_width(heif.Image, heif_channel_interleaved) != t.Width ||
        heif_image_get_height(heif.Image, heif_channel_interleaved) != t.Height || (deep ? bits <= 8 || bits > 16 : bits != 8))
        return false;
    const int channels = alpha ? 4 : 3;
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(heif.Image, heif_channel_interleaved, &stride);
    if (!pixels || stride < t.Width * channels * (deep ? 2 : 1)) return false;
    std::vector<uint8_t> levels(deep ? size_t(t.Width) * channels : 0);
    const uint32_t top = (1u << bits) - 1;
    // Row y as 8-bit samples: v * 255 / top, rounded to the nearest level.
    auto row = [&](int y) -> const uint8_t* {
        const uint8_t* in = pixels + int64_t(y) * stride;
        if (!deep) return in;
        for (size_t i = 0; i < levels.size(); ++i) {
            const uint32_t v = std::min<uint32_t>(uint32_t(in[2 * i]) | uint32_t(in[2 * i + 1]) << 8, top);
            levels[i] = uint8_t((v * 255 + top / 2) / top);
        }
        return levels.data();
    };
    for (int y = 0; y < t.Height; ++y) {
        const uint8_t* in = row(y);
        uint8_t* out = t.Row(y);
        if (!alpha) {
            for (int x = 0; x < t.Width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
        } else if (premultiplied) {
            for (int x = 0; x < t.Width; ++x, in += 4, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
        } else {
            for (int x = 0; x < t.Width; ++x, in += 4, out += 3)
                out[0] = OverBlack(in[2], in[3]), out[1] = OverBlack(in[1], in[3]), out[2] = OverBlack(in[0], in[3]);
        }
    }
    return true;
}
}  // namespace

namespace {
// The primary image's "colr": an ICC profile (prof, rICC) first, else nclx.
bool ReadColour(const Source& source, ColourDescription& colour) {
    const Bytes d = source.ReadAll();
    Heif heif;
    if (!heif.Open(d)) return false;
    colour = ColourDescription();
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(heif.Primary);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t bytes = heif_image_handle_get_raw_color_profile_size(heif.Primary);
        std::vector<uint8_t> profile(bytes);
        if (bytes > 0 && heif_image_handle_get_raw_color_profile(heif.Primary, profile.data()).code == heif_error_Ok) {
            colour.Kind = ColourKind::Profile;
            colour.Profile = std::move(profile);
            return true;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(heif.Primary, &nclx).code == heif_error_Ok && nclx) {
        colour.Kind = ColourKind::Coded;
        colour.Primaries = int(nclx->color_primaries);
        colour.Transfer = int(nclx->transfer_characteristics);
    }
    // libheif makes the record before it finds values it does not know, and then reports
    // an error with the record made: it is freed whatever the answer.
    if (nclx) heif_nclx_color_profile_free(nclx);
    return true;
}
}  // namespace

const Format& HeifFormat() {
    static const Format format{"heif", Probe, ReadHeader, ReadPixels, nullptr, nullptr, ReadColour};
    return format;
}

}  // namespace decoders
