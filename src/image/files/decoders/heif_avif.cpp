// Our AV1 decoder for libheif (see heif_avif.h): dav1d, and the picture converted to RGB in
// bands when the reading thread asks for it.
#include "heif_avif.h"

#include <dav1d/dav1d.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <vector>

#include "heif_handle_coding.h"
#include "heif_plugin_support.h"
#include "heif_rgb_image.h"
#include "parallel_rows.h"

namespace decoders {

// What the decoder is asked for on this thread: the handle's coded size and colours, and
// whether the first picture of that size is still to come.
struct RgbAv1Here::Request : HandleCoding {
    bool Armed = true;
    bool Converted = false;
    // The target the picture may go straight into (Row0 null when none), and whether it went.
    uint8_t* Row0 = nullptr;
    ptrdiff_t Step = 0;
    int DirectWidth = 0, DirectHeight = 0;
    bool WroteTarget = false;
};

namespace {

// libheif's own decoders have 100; the largest answer wins.
constexpr int kPriority = 200;
// libheif's own decoder refuses frames of more pixels than this (its largest picture).
constexpr unsigned kMostPixels = 32768u * 32768u;

std::atomic<bool> useOwn{true};
std::atomic<int> conversions{0};
thread_local RgbAv1Here::Request* requestHere = nullptr;

struct Decoder {
    Dav1dContext* Context = nullptr;
    std::vector<uint8_t> Data;  // everything pushed: the configuration's OBUs, then the item's
    bool Strict = false;
};

const heif_error kOk = {heif_error_Ok, heif_suberror_Unspecified, "Success"};

heif_error Failure(heif_suberror_code why) { return {heif_error_Decoder_plugin_error, why, ""}; }

const char* Name() { return "dav1d AV1 decoder, RGB in bands"; }

void Init() {}
void Deinit() {}

int Supports(heif_compression_format format) {
    return format == heif_compression_AV1 && useOwn.load(std::memory_order_relaxed) ? kPriority : 0;
}

heif_error NewDecoder(void** out) {
    *out = nullptr;
    Decoder* decoder = new (std::nothrow) Decoder;
    if (!decoder) return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    // libheif's own settings (dav1d's pictures do not depend on them): dav1d's defaults (a
    // thread per core, film grain applied), one layer, frames no larger than libheif's
    // largest picture.
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.frame_size_limit = kMostPixels;
    settings.all_layers = 0;
    // One picture: no frames to decode side by side, and dav1d's threads all go to this one
    // (some 40 ms sooner on 15 cores than with its default of four frames in flight).
    settings.max_frame_delay = 1;
    if (dav1d_open(&decoder->Context, &settings) < 0) {
        delete decoder;
        return Failure(heif_suberror_Unspecified);
    }
    *out = decoder;
    return kOk;
}

void FreeDecoder(void* raw) {
    Decoder* decoder = static_cast<Decoder*>(raw);
    if (!decoder) return;
    if (decoder->Context) dav1d_close(&decoder->Context);
    delete decoder;
}

void SetStrict(void* raw, int strict) { static_cast<Decoder*>(raw)->Strict = strict != 0; }

heif_error PushData(void* raw, const void* data, size_t size) {
    Decoder* decoder = static_cast<Decoder*>(raw);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    try {
        decoder->Data.insert(decoder->Data.end(), bytes, bytes + size);
    } catch (...) {
        return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    }
    return kOk;
}

// The stream's colour values, from its sequence header.
StreamColours ColoursOf(const Dav1dSequenceHeader& header) {
    return {int(header.pri), int(header.trc), int(header.mtrx), header.color_range != 0};
}

// The picture as libheif's own decoder gives it: YCbCr (or monochrome) planes at the
// stream's layout and depth, copied row by row.
heif_error YcbcrImage(const Dav1dPicture& picture, heif_image** out) {
    const bool mono = picture.p.layout == DAV1D_PIXEL_LAYOUT_I400;
    const heif_chroma chroma = mono                                         ? heif_chroma_monochrome
                               : picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? heif_chroma_420
                               : picture.p.layout == DAV1D_PIXEL_LAYOUT_I422 ? heif_chroma_422
                                                                             : heif_chroma_444;
    heif_image* image = nullptr;
    heif_error error = heif_image_create(picture.p.w, picture.p.h, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                                         chroma, &image);
    if (error.code != heif_error_Ok) return error;
    static constexpr heif_channel kPlanes[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        int width = picture.p.w, height = picture.p.h;
        if (c > 0 && chroma != heif_chroma_444) width = (width + 1) / 2;
        if (c > 0 && chroma == heif_chroma_420) height = (height + 1) / 2;
        error = heif_image_add_plane(image, kPlanes[c], width, height, picture.p.bpc);
        if (error.code != heif_error_Ok) {
            heif_image_release(image);
            return error;
        }
        int to = 0;
        uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &to);
        const ptrdiff_t from = picture.stride[c > 0 ? 1 : 0];
        const uint8_t* in = static_cast<const uint8_t*>(picture.data[c]);
        const size_t rowBytes = size_t(width) * size_t((picture.p.bpc + 7) / 8);
        for (int y = 0; y < height; ++y) std::memcpy(plane + size_t(y) * size_t(to), in + y * from, rowBytes);
    }
    *out = image;
    return kOk;
}

// The colours libheif would convert the picture with, when heif_colour converts them as
// libheif does: the handle's nclx box, else the stream's values (which libheif must know).
bool CodingFor(const RgbAv1Here::Request& request, const Dav1dSequenceHeader& header, bool streamKnown,
               YcbcrCoding& coding) {
    if (request.HandleColours) {
        coding = request.Coding;
    } else {
        if (!streamKnown) return false;
        coding.Matrix = int(header.mtrx);
        coding.FullRange = header.color_range != 0;
        coding.Primaries = int(header.pri);
    }
    return ConvertsLikeLibheif(coding);
}

// The planes of an 8-bit colour picture of dav1d's, for heif_colour.
YcbcrPlanes PlanesOf(const Dav1dPicture& picture) {
    YcbcrPlanes in;
    for (int c = 0; c < 3; ++c) {
        in.Planes[c] = static_cast<const uint8_t*>(picture.data[c]);
        in.Strides[c] = picture.stride[c > 0 ? 1 : 0];
    }
    in.Width = picture.p.w;
    in.Height = picture.p.h;
    in.ShiftX = picture.p.layout == DAV1D_PIXEL_LAYOUT_I444 ? 0 : 1;
    in.ShiftY = picture.p.layout == DAV1D_PIXEL_LAYOUT_I420 ? 1 : 0;
    return in;
}

// The picture as red, green and blue planes, converted in bands; nullptr when it cannot be.
heif_image* RgbImage(const Dav1dPicture& picture, const YcbcrCoding& coding, EmptyRgbAhead* ahead) {
    return RgbImageOf(PlanesOf(picture), coding, ahead);
}

// The stand-in libheif gets for a picture written straight into the target: 2 x 2, four
// different samples in each plane, so that any turn or mirror libheif applies shows.
constexpr uint8_t kWitness[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};

heif_image* WitnessImage() {
    heif_image* image = EmptyRgbImage(2, 2);
    static constexpr heif_channel kPlanes[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    for (int c = 0; image && c < 3; ++c) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &stride);
        for (int i = 0; i < 4; ++i) plane[(i / 2) * stride + i % 2] = kWitness[c][i];
    }
    return image;
}

bool IsWitness(const heif_image* image) {
    if (!image || heif_image_get_colorspace(image) != heif_colorspace_RGB ||
        heif_image_get_chroma_format(image) != heif_chroma_444 || heif_image_has_channel(image, heif_channel_Alpha))
        return false;
    static constexpr heif_channel kPlanes[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(image, kPlanes[c], &stride);
        if (!plane || heif_image_get_width(image, kPlanes[c]) != 2 || heif_image_get_height(image, kPlanes[c]) != 2)
            return false;
        for (int i = 0; i < 4; ++i)
            if (plane[(i / 2) * stride + i % 2] != kWitness[c][i]) return false;
    }
    return true;
}

// The picture straight into the request's target, in bands; the stand-in for libheif, or
// nullptr when it cannot be made (nothing written then).
heif_image* IntoTarget(const Dav1dPicture& picture, const YcbcrCoding& coding, RgbAv1Here::Request& request) {
    heif_image* witness = WitnessImage();
    if (!witness) return nullptr;
    const YcbcrPlanes in = PlanesOf(picture);
    ParallelRows(in.Height, 16,
                 [&](int first, int end) { YcbcrRowsToBgr(in, coding, request.Row0, request.Step, first, end); });
    request.WroteTarget = true;
    return witness;
}

// Decodes everything pushed, as libheif's own decoder does: the data sent until dav1d has
// taken it all, then one more ask for the picture, which must come then.
heif_error DecodeImage(void* raw, heif_image** out) {
    Decoder* decoder = static_cast<Decoder*>(raw);
    *out = nullptr;
    Dav1dData data{};
    if (decoder->Data.empty() ||
        dav1d_data_wrap(&data, decoder->Data.data(), decoder->Data.size(), [](const uint8_t*, void*) {}, nullptr) < 0)
        return Failure(heif_suberror_Unspecified);
    RgbAv1Here::Request* request = requestHere;
    std::unique_ptr<EmptyRgbAhead> ahead;
    // (Not needed when the picture may go straight into the target.)
    if (request && request->Armed && !request->Row0)
        ahead.reset(new (std::nothrow) EmptyRgbAhead(request->Width, request->Height));
    Dav1dPicture picture{};
    bool drained = false;
    for (;;) {
        const int sent = dav1d_send_data(decoder->Context, &data);
        if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) {
            dav1d_data_unref(&data);
            return Failure(heif_suberror_Unspecified);
        }
        const int got = dav1d_get_picture(decoder->Context, &picture);
        if (got == 0) break;
        if (got == DAV1D_ERR(EAGAIN) && !drained) {
            if (data.sz == 0) drained = true;
            continue;
        }
        dav1d_data_unref(&data);
        return Failure(heif_suberror_Unspecified);
    }
    dav1d_data_unref(&data);
    heif_error error = kOk;
    heif_image* image = nullptr;
    YcbcrCoding coding;
    if (!picture.seq_hdr) {
        error = Failure(heif_suberror_Unspecified);
    } else if (request && request->Armed && picture.p.bpc == 8 && picture.p.layout != DAV1D_PIXEL_LAYOUT_I400 &&
               ((picture.p.w == request->Width && picture.p.h == request->Height) ||
                (picture.p.w == request->Height && picture.p.h == request->Width))) {
        // The picture the reading thread asked for: converted here, unless libheif converts
        // its colours in a way of its own.
        request->Armed = false;
        const bool known = LibheifKnows(ColoursOf(*picture.seq_hdr));
        const bool direct = request->Row0 && picture.p.w == request->DirectWidth && picture.p.h == request->DirectHeight;
        if (CodingFor(*request, *picture.seq_hdr, known, coding) &&
            (image = direct ? IntoTarget(picture, coding, *request) : RgbImage(picture, coding, ahead.get())))
            request->Converted = true, conversions.fetch_add(1, std::memory_order_relaxed);
    }
    if (error.code == heif_error_Ok && !image) error = YcbcrImage(picture, &image);
    if (error.code == heif_error_Ok) error = SetStreamColours(ColoursOf(*picture.seq_hdr), decoder->Strict, image);
    dav1d_picture_unref(&picture);
    if (error.code != heif_error_Ok) {
        if (image) heif_image_release(image);
        return error;
    }
    *out = image;
    return kOk;
}

const heif_decoder_plugin kPlugin = {
    3,  // the plug-in interface of libheif 1.15
    Name, Init, Deinit, Supports, NewDecoder, FreeDecoder, PushData, DecodeImage, SetStrict,
    "brisu-dav1d",
};

}  // namespace

void RegisterAv1Decoder() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterDecoderPlugin(kPlugin, heif_compression_AV1); });
}

RgbAv1Here::RgbAv1Here(const heif_image_handle* handle, const Target* direct) : Previous(requestHere), Own(nullptr) {
    Request request;
    if (!ReadHandleCoding(handle, request)) return;
    // Straight into the target only when libheif cuts nothing from the coded picture (its
    // turns and mirrors the stand-in shows).
    if (direct && direct->BitCount == 24 && direct->Width == request.Width && direct->Height == request.Height &&
        heif_image_handle_get_width(handle) == request.Width && heif_image_handle_get_height(handle) == request.Height) {
        request.Row0 = direct->Row(0);
        request.Step = direct->BottomUp ? -ptrdiff_t(direct->RowBytes) : ptrdiff_t(direct->RowBytes);
        request.DirectWidth = direct->Width;
        request.DirectHeight = direct->Height;
    }
    Own = new (std::nothrow) Request(request);
    if (Own) requestHere = Own;
}

RgbAv1Here::~RgbAv1Here() {
    if (Own) requestHere = Previous;
    delete Own;
}

bool RgbAv1Here::Converted() const { return Own && Own->Converted; }

bool RgbAv1Here::TookTarget(const heif_image* decoded) const { return WroteTarget() && IsWitness(decoded); }

bool RgbAv1Here::WroteTarget() const { return Own && Own->WroteTarget; }

int RgbAv1Conversions() { return conversions.load(std::memory_order_relaxed); }

void UseOwnAv1Decoder(bool use) { useOwn.store(use, std::memory_order_relaxed); }

}  // namespace decoders
