// HEIF (HEIC, AVIF) through libheif: the primary image, decoded with the file's rotation,
// mirroring and cropping applied by libheif, deeper samples (10 and 12 bits) rounded to
// the nearest 8-bit level, transparency composed over black; a stored thumbnail of the
// same picture as its reduced read.
#include <libheif/heif.h>

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "decode.h"
#include "heif_avif.h"
#include "heif_hevc.h"
#include "heif_hevc_avcodec.h"
#include "heif_hevc_rgb.h"
#include "library_limits.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// An HEVC or AV1 picture rarely needs fewer than a byte for a thousand pixels.
constexpr int64_t kPixelsPerByte = 1024;
// libheif refuses pictures wider or taller than this before it allocates anything.
constexpr int kLibraryMaxSide = 32768;
// How much larger than the picture its parts may be, in pixels each way: the edge tiles of a
// grid reach past it, coded pictures are padded to whole coding blocks.
constexpr int kMargin = 1024;
// HEIC pictures from this size on decode with libavcodec, whose loading (some 25-45 ms
// once per process) is then well repaid; smaller ones with libde265 until it is loaded.
constexpr int64_t kAvcodecPixels = int64_t(1) << 21;
// Files from this size on start its loading before they are read (a 2-megapixel photo's
// HEIC is some 300 KB at least).
constexpr int64_t kAvcodecFileBytes = int64_t(1) << 19;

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
    ~Heif() {
        if (Primary) heif_image_handle_release(Primary);
        if (Context) heif_context_free(Context);
    }
    // Reads the file's boxes (not its pictures) and finds the primary image.
    bool Open(const std::vector<uint8_t>& d) {
        if (!Context || d.empty()) return false;
        RegisterHevcDecoder();
        RegisterAv1Decoder();
        heif_context_set_maximum_image_size_limit(Context, kLibraryMaxSide);
        // The tiles of a grid (what phones write) decode side by side, one a core. (More,
        // which would keep every core busy while libheif waits on the oldest tile of a
        // round, came out no faster on a quiet machine, only on a loaded one, where they
        // take cores from other programs.)
        heif_context_set_max_decoding_threads(Context, DecodingThreads());
        if (heif_context_read_from_memory_without_copy(Context, d.data(), d.size(), nullptr).code != heif_error_Ok ||
            heif_context_get_primary_image_handle(Context, &Primary).code != heif_error_Ok)
            return false;
        if (!WithinWork(Width(), Height(), int64_t(d.size()), kPixelsPerByte)) return false;
        // A large HEIC picture wants libavcodec: it loads on a thread of its own while the
        // rest of the file's reading goes on.
        const heif_brand brand = heif_main_brand(d.data(), int(std::min<size_t>(d.size(), 64)));
        if (brand != heif_avif && brand != heif_avis && int64_t(Width()) * Height() >= kAvcodecPixels) StartLoadingAvcodec();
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

// The file last opened on this thread, read and parsed, for the next call on it: the
// program asks for a file's header, its reduced header, its pixels and its colours one
// call after another, and each would read the whole file again and have libheif parse it
// again (some 25 ms of one core each for a 12-megapixel photo). A file is the same while
// its device, inode, size and change times are; one that changed is read again.
struct OpenFile {
    struct stat Identity {};
    bool Known = false;  // the identity was taken (else the file is never taken for the same)
    // The file's bytes (a buffer of the thread's reads, given back when the file is let
    // go), and libheif's context over them (freed first).
    std::vector<uint8_t> Data;
    Heif File;
};
thread_local std::unique_ptr<OpenFile> lastOpened;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The source's file opened (the one kept, or read and parsed now and kept); null when it
// cannot be read or libheif refuses it.
Heif* Opened(const Source& source) {
    struct stat identity {};
    const bool known = source.Fd >= 0 && fstat(source.Fd, &identity) == 0 && identity.st_size == source.Size;
    if (known && lastOpened && lastOpened->Known && SameFile(lastOpened->Identity, identity)) return &lastOpened->File;
    lastOpened.reset();
    // A large HEIC file (not AVIF) wants libavcodec: its loading starts before the file is
    // read, so that the two overlap (a grid's tiles would otherwise wait for it).
    uint8_t head[32] = {};
    if (source.Size >= kAvcodecFileBytes && source.ReadAt(0, head, sizeof head)) {
        const heif_brand brand = heif_main_brand(head, int(sizeof head));
        if (brand != heif_avif && brand != heif_avis && brand != heif_unknown_brand) StartLoadingAvcodec();
    }
    auto opened = std::make_unique<OpenFile>();
    opened->Identity = identity;
    opened->Known = known;
    opened->Data = source.ReadAll().TakeBuffer();
    if (!opened->File.Open(opened->Data)) return nullptr;
    lastOpened = std::move(opened);
    return &lastOpened->File;
}

// Lets the kept file go, its buffer back to the thread's reads. (A file still kept when the
// thread ends is freed with it.)
void Forget() {
    if (!lastOpened) return;
    std::vector<uint8_t> buffer = std::move(lastOpened->Data);
    lastOpened.reset();
    const Bytes back(std::move(buffer));
}

bool ReadHeader(const Source& source, Info& info) {
    const Heif* opened = Opened(source);
    if (!opened) return false;
    const Heif& heif = *opened;
    info.Type = ZISM_24BIT;
    info.Width = heif.Width();
    info.Height = heif.Height();
    return true;
}

using Image = std::unique_ptr<heif_image, void (*)(const heif_image*)>;

// Where a decoded picture's samples lie: planes of red, green, blue (and alpha), or one
// interleaved plane (Planes[0]); Bits per sample (8, or 9-16 in two bytes: in the
// machine's order in planes, little endian in an interleaved plane).
struct Samples {
    const uint8_t* Planes[4] = {};
    int Strides[4] = {};
    bool Planar = false;
    int Bits = 8;
};

// Whether libheif gave the picture as planes the target's size (red, green, blue, or one
// grey plane), all of one depth: 8 bits, or more for a deep picture.
bool PlanarRgb(const heif_image* image, const Target& t, bool alpha, bool deep, Samples& samples) {
    // A grey picture comes as its one plane, which is its red, green and blue.
    const bool grey = image && heif_image_get_colorspace(image) == heif_colorspace_monochrome &&
                      heif_image_get_chroma_format(image) == heif_chroma_monochrome;
    if (!image || (!grey && (heif_image_get_colorspace(image) != heif_colorspace_RGB ||
                             heif_image_get_chroma_format(image) != heif_chroma_444)) ||
        heif_image_has_channel(image, heif_channel_Alpha) != (alpha ? 1 : 0))
        return false;
    const heif_channel kChannels[4] = {grey ? heif_channel_Y : heif_channel_R, grey ? heif_channel_Y : heif_channel_G,
                                       grey ? heif_channel_Y : heif_channel_B, heif_channel_Alpha};
    const int bits = heif_image_get_bits_per_pixel_range(image, kChannels[0]);
    if (deep ? bits <= 8 || bits > 16 : bits != 8) return false;
    for (int c = 0; c < (alpha ? 4 : 3); ++c) {
        if (!heif_image_has_channel(image, kChannels[c]) || heif_image_get_width(image, kChannels[c]) != t.Width ||
            heif_image_get_height(image, kChannels[c]) != t.Height ||
            heif_image_get_bits_per_pixel_range(image, kChannels[c]) != bits)
            return false;
        samples.Planes[c] = heif_image_get_plane_readonly(image, kChannels[c], &samples.Strides[c]);
        if (!samples.Planes[c] || samples.Strides[c] < t.Width * (deep ? 2 : 1)) return false;
    }
    samples.Planar = true;
    samples.Bits = bits;
    return true;
}

// The same for the one interleaved plane of RGB or RGBA (two bytes a sample when deep).
bool InterleavedRgb(const heif_image* image, const Target& t, bool alpha, bool deep, Samples& samples) {
    if (!image) return false;
    const int bits = heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved);
    if (heif_image_get_width(image, heif_channel_interleaved) != t.Width ||
        heif_image_get_height(image, heif_channel_interleaved) != t.Height || (deep ? bits <= 8 || bits > 16 : bits != 8))
        return false;
    samples.Planes[0] = heif_image_get_plane_readonly(image, heif_channel_interleaved, &samples.Strides[0]);
    if (!samples.Planes[0] || samples.Strides[0] < t.Width * (alpha ? 4 : 3) * (deep ? 2 : 1)) return false;
    samples.Planar = false;
    samples.Bits = bits;
    return true;
}

// Row y of 8-bit planes of red, green and blue as one row of blue, green, red: the common
// case (every AVIF and HEIC without transparency), in one pass.
void InterleaveBgr(const Samples& samples, int y, int width, uint8_t* out) {
    const uint8_t* r = samples.Planes[0] + int64_t(y) * samples.Strides[0];
    const uint8_t* g = samples.Planes[1] + int64_t(y) * samples.Strides[1];
    const uint8_t* b = samples.Planes[2] + int64_t(y) * samples.Strides[2];
    for (int x = 0; x < width; ++x, out += 3) out[0] = b[x], out[1] = g[x], out[2] = r[x];
}

// Decodes `handle` (the primary image or one of its thumbnails) into the target, which has
// the handle's size.
bool DecodeInto(heif_image_handle* handle, const Target& t) {
    if (t.Width != heif_image_handle_get_width(handle) || t.Height != heif_image_handle_get_height(handle) ||
        t.BitCount != 24)
        return false;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle);
    // Samples of more than 8 bits (10- and 12-bit HEIC and AVIF) are taken as they are and
    // brought to the nearest 8-bit level here: libheif's own reduction drops the low bits.
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8 ||
                      heif_image_handle_get_chroma_bits_per_pixel(handle) > 8;
    heif_decoding_options* options = heif_decoding_options_alloc();
    if (!options) return false;
    options->convert_hdr_to_8bit = deep ? 0 : 1;
    bool took = false;    // the picture written straight into the target, as libheif gives it
    bool redo = false;    // written there, but then turned or mirrored by libheif
    auto decode = [&](heif_colorspace space, heif_chroma chroma, const Target* direct) -> Image {
        heif_image* image = nullptr;
        heif_error error;
        {
            // A single coded picture (most cameras' HEIC) decodes across the cores in
            // libde265's own workers; a grid's tiles do so on libheif's threads instead,
            // one worker each.
            const HevcThreadsHere workers(DecodingThreads());
            // An AV1 picture comes from our decoder already RGB, converted in bands, or
            // converted straight into the target.
            const RgbAv1Here rgb(handle, direct);
            // So does a single-picture HEIC decoded by libavcodec (as RGB planes).
            const RgbHevcHere rgbHevc(handle);
            error = heif_decode_image(handle, &image, space, chroma, options);
            took = error.code == heif_error_Ok && rgb.TookTarget(image);
            redo = !took && rgb.WroteTarget();
        }
        if (error.code != heif_error_Ok && image) heif_image_release(image), image = nullptr;
        return Image(image, heif_image_release);
    };
    // Asked for the picture as it comes, libheif hands most files over as planes of red,
    // green and blue, converted once; asked for interleaved rows, it converts a second time
    // on one core, to the same samples. The planes are interleaved here, in bands.
    Samples samples;
    Image image = decode(heif_colorspace_undefined, heif_chroma_undefined, alpha || deep ? nullptr : &t);
    if (took) {
        heif_decoding_options_free(options);
        return true;
    }
    // Written into the target, but then turned or mirrored by libheif: decoded again, the
    // usual way.
    if (image && redo) image = decode(heif_colorspace_undefined, heif_chroma_undefined, nullptr);
    if (!image) {
        heif_decoding_options_free(options);
        return false;
    }
    if (!PlanarRgb(image.get(), t, alpha, deep, samples)) {
        image = decode(heif_colorspace_RGB,
                       deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                            : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB),
                       nullptr);
        if (!InterleavedRgb(image.get(), t, alpha, deep, samples)) {
            heif_decoding_options_free(options);
            return false;
        }
    }
    heif_decoding_options_free(options);
    const int channels = alpha ? 4 : 3;
    const uint32_t top = (1u << samples.Bits) - 1;
    // The rows into the picture in bands across the cores (a 12-megapixel photo's are some
    // 36 MB).
    ParallelRows(t.Height, 64, [&](int first, int end) {
        std::vector<uint8_t> interleaved(size_t(t.Width) * channels);
        // Row y as interleaved 8-bit samples; deeper ones v * 255 / top, rounded to the
        // nearest level.
        auto row = [&](int y) -> const uint8_t* {
            if (!samples.Planar && !deep) return samples.Planes[0] + int64_t(y) * samples.Strides[0];
            uint8_t* out = interleaved.data();
            for (int c = 0; c < channels; ++c) {
                const uint8_t* in = samples.Planar ? samples.Planes[c] + int64_t(y) * samples.Strides[c]
                                                   : samples.Planes[0] + int64_t(y) * samples.Strides[0] + (deep ? 2 * c : c);
                const int step = samples.Planar ? 1 : channels;
                if (!deep) {
                    for (int x = 0; x < t.Width; ++x) out[x * channels + c] = in[x * step];
                    continue;
                }
                for (int x = 0; x < t.Width; ++x) {
                    // Planes hold the samples in the machine's order, interleaved rows in
                    // little-endian order.
                    const uint8_t* at = in + 2 * x * step;
                    uint16_t native = 0;
                    std::memcpy(&native, at, 2);
                    const uint32_t v = std::min<uint32_t>(samples.Planar ? native : uint32_t(at[0]) | uint32_t(at[1]) << 8, top);
                    out[x * channels + c] = uint8_t((v * 255 + top / 2) / top);
                }
            }
            return out;
        };
        for (int y = first; y < end; ++y) {
            uint8_t* out = t.Row(y);
            if (samples.Planar && !deep && !alpha) {
                InterleaveBgr(samples, y, t.Width, out);
                continue;
            }
            const uint8_t* in = row(y);
            if (!alpha) {
                for (int x = 0; x < t.Width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
            } else if (premultiplied) {
                for (int x = 0; x < t.Width; ++x, in += 4, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
            } else {
                for (int x = 0; x < t.Width; ++x, in += 4, out += 3)
                    out[0] = OverBlack(in[2], in[3]), out[1] = OverBlack(in[1], in[3]), out[2] = OverBlack(in[0], in[3]);
            }
        }
    });
    return true;
}

bool ReadPixels(const Source& source, const Target& t) {
    const Heif* heif = Opened(source);
    if (heif && DecodeInto(heif->Primary, t)) return true;
    Forget();
    return false;
}

// What the handle's "colr" says: an ICC profile (prof, rICC) first, else nclx.
ColourDescription ColourOf(const heif_image_handle* handle) {
    ColourDescription colour;
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        const size_t bytes = heif_image_handle_get_raw_color_profile_size(handle);
        std::vector<uint8_t> profile(bytes);
        if (bytes > 0 && heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok) {
            colour.Kind = ColourKind::Profile;
            colour.Profile = std::move(profile);
            return colour;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        colour.Kind = ColourKind::Coded;
        colour.Primaries = int(nclx->color_primaries);
        colour.Transfer = int(nclx->transfer_characteristics);
    }
    // libheif makes the record before it finds values it does not know, and then reports
    // an error with the record made: it is freed whatever the answer.
    if (nclx) heif_nclx_color_profile_free(nclx);
    return colour;
}

using Handle = std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)>;

// A reduced read is one of the thumbnails the file stores beside the primary image, when
// one shows the same picture: its shape (within a pixel, after its own turns), its alpha
// and its colours. For `scale` the largest that is no larger than the picture's reduced
// size at that scale, else the smallest larger one: the program asks for the scales from
// the smallest that holds the view on, and takes the answer only when it has at least the
// pixels the view needs. None when the file stores none of them.
Handle ThumbnailFor(const Heif& heif, int scale) {
    Handle chosen(nullptr, heif_image_handle_release);
    const int count = heif_image_handle_get_number_of_thumbnails(heif.Primary);
    if (count <= 0 || scale < 1 || scale >= 8) return chosen;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    ids.resize(size_t(std::max(0, heif_image_handle_get_list_of_thumbnail_IDs(heif.Primary, ids.data(), count))));
    const int64_t w = heif.Width(), h = heif.Height();
    const int most = ScaledSide(int(w), scale), mostHigh = ScaledSide(int(h), scale);
    const bool alpha = heif_image_handle_has_alpha_channel(heif.Primary) != 0;
    const ColourDescription colour = ColourOf(heif.Primary);
    Handle below(nullptr, heif_image_handle_release), above(nullptr, heif_image_handle_release);
    for (heif_item_id id : ids) {
        heif_image_handle* raw = nullptr;
        if (heif_image_handle_get_thumbnail(heif.Primary, id, &raw).code != heif_error_Ok || !raw) continue;
        Handle thumbnail(raw, heif_image_handle_release);
        const int64_t tw = heif_image_handle_get_width(raw), th = heif_image_handle_get_height(raw);
        if (tw <= 0 || th <= 0 || tw >= w || th >= h || std::abs(tw * h - th * w) > std::max(w, h) ||
            (heif_image_handle_has_alpha_channel(raw) != 0) != alpha || !(ColourOf(raw) == colour))
            continue;
        Handle& slot = tw <= most && th <= mostHigh ? below : above;
        const bool better = !slot || (&slot == &below ? tw > heif_image_handle_get_width(slot.get())
                                                      : tw < heif_image_handle_get_width(slot.get()));
        if (better) slot = std::move(thumbnail);
    }
    return below ? std::move(below) : std::move(above);
}

bool ReadHeaderScaled(const Source& source, Info& info, int scale) {
    const Heif* heif = Opened(source);
    if (!heif) return false;
    const Handle thumbnail = ThumbnailFor(*heif, scale);
    if (!thumbnail) return false;
    info.Type = ZISM_24BIT;
    info.Width = heif_image_handle_get_width(thumbnail.get());
    info.Height = heif_image_handle_get_height(thumbnail.get());
    return true;
}

bool ReadPixelsScaled(const Source& source, const Target& t, int scale) {
    const Heif* heif = Opened(source);
    if (!heif) return false;
    const Handle thumbnail = ThumbnailFor(*heif, scale);
    if (thumbnail && DecodeInto(thumbnail.get(), t)) return true;
    Forget();
    return false;
}
}  // namespace

namespace {
// The primary image's colours: the program's last call on a file, so the file kept is let
// go.
bool ReadColour(const Source& source, ColourDescription& colour) {
    const Heif* heif = Opened(source);
    if (heif) colour = ColourOf(heif->Primary);
    Forget();
    return heif != nullptr;
}
}  // namespace

const Format& HeifFormat() {
    static const Format format{"heif", Probe, ReadHeader, ReadPixels, ReadHeaderScaled, ReadPixelsScaled, ReadColour};
    return format;
}

}  // namespace decoders
