// HEVC pictures handed to libheif already RGB (see heif_hevc_rgb.h).
#include "heif_hevc_rgb.h"

#include <libheif/heif.h>

#include <atomic>
#include <new>

namespace decoders {
namespace {
thread_local HevcRgbRequest* requestHere = nullptr;
std::atomic<int> conversions{0};
}  // namespace

RgbHevcHere::RgbHevcHere(const heif_image_handle* handle) : Previous(requestHere), Own(nullptr) {
    if (!handle || heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return;
    HevcRgbRequest request;
    request.Width = heif_image_handle_get_ispe_width(handle);
    request.Height = heif_image_handle_get_ispe_height(handle);
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        request.HandleColours = true;
        request.Coding.Matrix = int(nclx->matrix_coefficients);
        request.Coding.FullRange = nclx->full_range_flag != 0;
        request.Coding.Primaries = int(nclx->color_primaries);
    }
    if (nclx) heif_nclx_color_profile_free(nclx);
    if (request.Width <= 0 || request.Height <= 0 || (request.HandleColours && !ConvertsLikeLibheif(request.Coding))) return;
    Own = new (std::nothrow) HevcRgbRequest(request);
    if (Own) requestHere = Own;
}

RgbHevcHere::~RgbHevcHere() {
    if (Own) requestHere = Previous;
    delete Own;
}

HevcRgbRequest* HevcRgbRequestHere() { return requestHere; }

int RgbHevcConversions() { return conversions.load(std::memory_order_relaxed); }
void CountRgbHevcConversion() { conversions.fetch_add(1, std::memory_order_relaxed); }

}  // namespace decoders
