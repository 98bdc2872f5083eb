// One HEVC coded picture decoded by libavcodec (see heif_hevc_avcodec.h), through the
// module brisuhevc.so beside this plug-in (heif_hevc_module.h).
#include "heif_hevc_avcodec.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <future>
#include <mutex>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "heif_hevc_module.h"
#include "heif_hevc_rgb.h"
#include "heif_plugin_support.h"
#include "heif_rgb_image.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// The module's decoding function, or null when it cannot be loaded (then libde265 decodes
// every picture, as before the module).
BrisuDecodeHevcFn LoadModule() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<const void*>(&LoadModule), &self) || !self.dli_fname) return nullptr;
    std::string folder = self.dli_fname;
    folder.erase(folder.find_last_of('/') + 1);
    void* module = dlopen((folder + "brisuhevc.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<BrisuDecodeHevcFn>(dlsym(module, BRISU_DECODE_HEVC)) : nullptr;
}

std::atomic<bool> started{false};

std::shared_future<BrisuDecodeHevcFn>& Module() {
    static std::once_flag once;
    static std::shared_future<BrisuDecodeHevcFn> module;
    std::call_once(once, [] {
        module = std::async(std::launch::async, LoadModule).share();
        started.store(true);
    });
    return module;
}

struct Taking {
    bool Strict;
    bool InBands;
    HevcRgbRequest* Rgb;  // what this thread asks for, or null
    EmptyRgbAhead* Ahead;  // the RGB picture being made for it, or null
    heif_image* Image = nullptr;
};

// The colours libheif would convert the picture with, when heif_colour converts them as
// libheif does: the handle's nclx box, else the stream's values as they stand on the
// picture (a value libheif does not know is "unspecified" there).
bool CodingFor(const HevcRgbRequest& request, const StreamColours& stream, YcbcrCoding& coding) {
    if (request.HandleColours) {
        coding = request.Coding;
        return ConvertsLikeLibheif(coding);
    }
    heif_image* probe = nullptr;
    if (heif_image_create(1, 1, heif_colorspace_YCbCr, heif_chroma_444, &probe).code != heif_error_Ok) return false;
    bool known = SetStreamColours(stream, false, probe).code == heif_error_Ok;
    heif_color_profile_nclx* nclx = nullptr;
    known = known && heif_image_get_nclx_color_profile(probe, &nclx).code == heif_error_Ok && nclx;
    if (known) {
        coding.Matrix = int(nclx->matrix_coefficients);
        coding.FullRange = nclx->full_range_flag != 0;
        coding.Primaries = int(nclx->color_primaries);
    }
    if (nclx) heif_nclx_color_profile_free(nclx);
    heif_image_release(probe);
    return known && ConvertsLikeLibheif(coding);
}

// The picture as red, green and blue planes, converted in bands; null when it cannot be.
heif_image* RgbImage(const BrisuHevcPicture& p, const YcbcrCoding& coding, EmptyRgbAhead* ahead) {
    YcbcrPlanes in;
    for (int c = 0; c < 3; ++c) in.Planes[c] = p.Planes[c], in.Strides[c] = p.Strides[c];
    in.Width = p.Width;
    in.Height = p.Height;
    in.ShiftX = p.Chroma == 3 ? 0 : 1;
    in.ShiftY = p.Chroma == 1 ? 1 : 0;
    return RgbImageOf(in, coding, ahead);
}

// The picture as libheif's own decoder gives it: YCbCr (or monochrome) planes at the coded
// chroma format and depth, and the stream's colours.
int Take(void* context, const BrisuHevcPicture* picture) {
    Taking& taking = *static_cast<Taking*>(context);
    const BrisuHevcPicture& p = *picture;
    if (p.Chroma < 0 || p.Chroma > 3 || p.Bits < 8 || p.Bits > 16) return 0;
    const bool mono = p.Chroma == 0;
    const StreamColours colours{p.Primaries, p.Transfer, p.Matrix, p.FullRange != 0};
    HevcRgbRequest* rgb = taking.Rgb;
    if (rgb && rgb->Armed && p.Bits == 8 && !mono &&
        ((p.Width == rgb->Width && p.Height == rgb->Height) || (p.Width == rgb->Height && p.Height == rgb->Width))) {
        // The picture the reading thread asked for: converted here, unless libheif converts
        // its colours in a way of its own.
        rgb->Armed = false;
        YcbcrCoding coding;
        if (CodingFor(*rgb, colours, coding)) {
            heif_image* converted = RgbImage(p, coding, taking.Ahead);
            if (converted && SetStreamColours(colours, taking.Strict, converted).code == heif_error_Ok) {
                rgb->Converted = true;
                CountRgbHevcConversion();
                taking.Image = converted;
                return 1;
            }
            if (converted) heif_image_release(converted);
        }
    }
    heif_image* image = nullptr;
    if (heif_image_create(p.Width, p.Height, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr,
                          heif_chroma(p.Chroma), &image)
            .code != heif_error_Ok)
        return 0;
    static constexpr heif_channel kPlanes[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    const int shiftX = p.Chroma == 1 || p.Chroma == 2 ? 1 : 0, shiftY = p.Chroma == 1 ? 1 : 0;
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = c == 0 ? p.Width : (p.Width + shiftX) >> shiftX;
        const int height = c == 0 ? p.Height : (p.Height + shiftY) >> shiftY;
        if (heif_image_add_plane(image, kPlanes[c], width, height, p.Bits).code != heif_error_Ok) {
            heif_image_release(image);
            return 0;
        }
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &stride);
        const size_t rowBytes = size_t(width) * (p.Bits > 8 ? 2 : 1);
        const uint8_t* in = p.Planes[c];
        const size_t from = size_t(p.Strides[c]), to = size_t(stride);
        auto copy = [&](int first, int end) {
            for (int y = first; y < end; ++y) std::memcpy(plane + size_t(y) * to, in + size_t(y) * from, rowBytes);
        };
        // A picture decoded across the cores is copied across them too (its planes are
        // fresh pages: some 20 ms of one core for 12 megapixels); a tile, on its own thread.
        if (taking.InBands) ParallelRows(height, 64, copy);
        else copy(0, height);
    }
    if (SetStreamColours(colours, taking.Strict, image).code != heif_error_Ok) {
        heif_image_release(image);
        return 0;
    }
    taking.Image = image;
    return 1;
}

}  // namespace

void StartLoadingAvcodec() { Module(); }

bool AvcodecLoadingStarted() { return started.load(); }

bool DecodeHevcWithAvcodec(const uint8_t* nals, size_t size, int threads, bool strict, heif_image** out) {
    *out = nullptr;
    const BrisuDecodeHevcFn decode = Module().get();
    if (!decode) return false;
    HevcRgbRequest* rgb = HevcRgbRequestHere();
    std::unique_ptr<EmptyRgbAhead> ahead;
    if (rgb && rgb->Armed) ahead.reset(new (std::nothrow) EmptyRgbAhead(rgb->Width, rgb->Height));
    Taking taking{strict, threads > 1, rgb, ahead.get()};
    if (!decode(nals, size, threads, Take, &taking) || !taking.Image) return false;
    *out = taking.Image;
    return true;
}

}  // namespace decoders
