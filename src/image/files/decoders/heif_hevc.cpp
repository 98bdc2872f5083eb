// Our HEVC decoder for libheif (see heif_hevc.h): libavcodec on slice threads, libde265
// with its worker threads where libavcodec does not decode a stream cleanly.
#include "heif_hevc.h"

#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "heif_hevc_avcodec.h"
#include "heif_plugin_support.h"

namespace decoders {
namespace {

// libheif's own decoders have 100; the largest answer wins.
constexpr int kPriority = 200;
// libde265 takes at most this many worker threads.
constexpr int kMostWorkers = 32;

std::atomic<bool> useOwn{true};
std::atomic<bool> useAvcodec{true};
std::atomic<long long> byAvcodec{0}, byLibde265{0};
// The workers a picture decoded on this thread may use; 0 outside a HevcThreadsHere.
thread_local int threadsHere = 0;

// What libheif pushed (NAL units after their lengths, checked), decoded at once at the end.
struct Decoder {
    std::vector<uint8_t> Nals;
    int Threads = 1;
    bool Strict = false;
};

const heif_error kOk = {heif_error_Ok, heif_suberror_Unspecified, "Success"};

heif_error Failure(heif_suberror_code why) { return {heif_error_Decoder_plugin_error, why, ""}; }

const char* Name() { return "libavcodec HEVC decoder on slice threads, libde265 with worker threads after it"; }

void Init() { de265_init(); }
void Deinit() { de265_free(); }

int Supports(heif_compression_format format) {
    return format == heif_compression_HEVC && useOwn.load(std::memory_order_relaxed) ? kPriority : 0;
}

heif_error NewDecoder(void** out) {
    *out = nullptr;
    Decoder* decoder = new (std::nothrow) Decoder;
    if (!decoder) return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    // One thread, as libheif's own decoder has, wherever the caller gave no more (a grid's
    // tiles, each on a thread of libheif's own).
    decoder->Threads = std::clamp(threadsHere, 1, kMostWorkers);
    *out = decoder;
    return kOk;
}

void FreeDecoder(void* raw) { delete static_cast<Decoder*>(raw); }

void SetStrict(void* raw, int strict) { static_cast<Decoder*>(raw)->Strict = strict != 0; }

// libheif hands the coded picture as NAL units, each after its length in four bytes (big
// endian), the parameter sets first.
heif_error PushData(void* raw, const void* data, size_t size) {
    Decoder* decoder = static_cast<Decoder*>(raw);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < size;) {
        if (size - at < 4) return Failure(heif_suberror_End_of_data);
        const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                                uint32_t(bytes[at + 3]);
        at += 4;
        if (length > size - at) return Failure(heif_suberror_End_of_data);
        at += length;
    }
    try {
        // Room for libavcodec's padding after the stream, so that it takes no copy.
        decoder->Nals.reserve(decoder->Nals.size() + size + kAvcodecPadding);
        decoder->Nals.insert(decoder->Nals.end(), bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    }
    return kOk;
}

// The decoded picture as libheif's own decoder gives it: YCbCr (or monochrome) planes at
// the stream's chroma format and bit depth, copied row by row.
heif_error ToHeifImage(const de265_image* picture, heif_image** out) {
    const de265_chroma chroma = de265_get_chroma_format(picture);
    const bool mono = chroma == de265_chroma_mono;
    heif_image* image = nullptr;
    heif_error error = heif_image_create(de265_get_image_width(picture, 0), de265_get_image_height(picture, 0),
                                         mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                         heif_chroma(chroma), &image);
    if (error.code != heif_error_Ok) return error;
    static constexpr heif_channel kPlanes[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int bits = de265_get_bits_per_pixel(picture, 0);
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = de265_get_image_width(picture, c), height = de265_get_image_height(picture, c);
        if (de265_get_bits_per_pixel(picture, c) != bits)
            error = {heif_error_Unsupported_feature, heif_suberror_Unsupported_color_conversion,
                     "Channels with different number of bits per pixel are not supported"};
        else if (width <= 0 || height <= 0)
            error = Failure(heif_suberror_Invalid_image_size);
        else
            error = heif_image_add_plane(image, kPlanes[c], width, height, bits);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        int from = 0, to = 0;
        const uint8_t* in = de265_get_image_plane(picture, c, &from);
        uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &to);
        const size_t rowBytes = size_t(width) * size_t((bits + 7) / 8);
        for (int y = 0; y < height; ++y) std::memcpy(plane + size_t(y) * size_t(to), in + size_t(y) * size_t(from), rowBytes);
    }
    *out = image;
    return kOk;
}

// The stream's colour values (its VUI) as libde265 read them.
StreamColours ColoursOf(const de265_image* picture) {
    return {de265_get_image_colour_primaries(picture), de265_get_image_transfer_characteristics(picture),
            de265_get_image_matrix_coefficients(picture), de265_get_image_full_range_flag(picture) != 0};
}

// Decodes the stream with libde265 on the decoder's worker threads; the last picture of the
// stream is the image (a still image has one). No picture at all is a failure.
heif_error DecodeWithLibde265(const Decoder& decoder, heif_image** out) {
    de265_decoder_context* context = de265_new_decoder();
    if (!context) return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    de265_start_worker_threads(context, decoder.Threads);
    const uint8_t* bytes = decoder.Nals.data();
    for (size_t at = 0, size = decoder.Nals.size(); at + 4 <= size;) {
        const uint32_t length = uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                                uint32_t(bytes[at + 3]);
        at += 4;
        de265_push_NAL(context, bytes + at, int(length), 0, nullptr);
        at += length;
    }
    de265_flush_data(context);
    heif_image* image = nullptr;
    int more = 0;
    do {
        more = 0;
        if (de265_decode(context, &more) != DE265_OK) break;
        const de265_image* picture = de265_get_next_picture(context);
        if (!picture) continue;
        if (image) heif_image_release(image), image = nullptr;
        heif_error error = ToHeifImage(picture, &image);
        if (error.code == heif_error_Ok) error = SetStreamColours(ColoursOf(picture), decoder.Strict, image);
        de265_release_next_picture(context);
        if (error.code != heif_error_Ok) {
            if (image) heif_image_release(image);
            de265_free_decoder(context);
            return error;
        }
    } while (more);
    de265_free_decoder(context);
    if (!image) return Failure(heif_suberror_Unspecified);
    *out = image;
    return kOk;
}

// libavcodec first; a stream it does not decode cleanly goes to libde265, as before.
heif_error DecodeImage(void* raw, heif_image** out) {
    Decoder* decoder = static_cast<Decoder*>(raw);
    *out = nullptr;
    if (useAvcodec.load(std::memory_order_relaxed) && AvcodecLoadingStarted()) {
        // libavcodec reads past the stream's end: zero bytes there (the room was reserved as
        // the data came).
        const size_t size = decoder->Nals.size();
        decoder->Nals.resize(size + kAvcodecPadding, 0);
        const bool decoded = DecodeHevcWithAvcodec(decoder->Nals.data(), size, decoder->Threads, decoder->Strict, out);
        decoder->Nals.resize(size);
        if (decoded) {
            byAvcodec.fetch_add(1, std::memory_order_relaxed);
            return kOk;
        }
    }
    const heif_error error = DecodeWithLibde265(*decoder, out);
    if (error.code == heif_error_Ok) byLibde265.fetch_add(1, std::memory_order_relaxed);
    return error;
}

const heif_decoder_plugin kPlugin = {
    3,  // the plug-in interface of libheif 1.15
    Name, Init, Deinit, Supports, NewDecoder, FreeDecoder, PushData, DecodeImage, SetStrict,
    "brisu-hevc",
};

}  // namespace

void RegisterHevcDecoder() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterDecoderPlugin(kPlugin, heif_compression_HEVC); });
}

HevcThreadsHere::HevcThreadsHere(int threads) : Previous(threadsHere) { threadsHere = threads; }
HevcThreadsHere::~HevcThreadsHere() { threadsHere = Previous; }

void UseOwnHevcDecoder(bool use) { useOwn.store(use, std::memory_order_relaxed); }

void UseAvcodecForHevc(bool use) {
    if (use) StartLoadingAvcodec();
    useAvcodec.store(use, std::memory_order_relaxed);
}

HevcPictureCounts HevcPicturesDecoded() {
    return {byAvcodec.load(std::memory_order_relaxed), byLibde265.load(std::memory_order_relaxed)};
}

}  // namespace decoders
