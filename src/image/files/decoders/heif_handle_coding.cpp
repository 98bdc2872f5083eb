// An image handle's coded size and colours (see heif_handle_coding.h).
#include "heif_handle_coding.h"

#include <libheif/heif.h>

namespace decoders {

// Fills `out` step by step, so a false answer may leave it partly written; HandleColours is only
// ever set, never cleared, so `out` should come in fresh.
bool ReadHandleCoding(const heif_image_handle* handle, HandleCoding& out) {
    if (!handle || heif_image_handle_has_alpha_channel(handle) || heif_image_handle_get_luma_bits_per_pixel(handle) != 8 ||
        heif_image_handle_get_chroma_bits_per_pixel(handle) != 8)
        return false;
    out.Width = heif_image_handle_get_ispe_width(handle);
    out.Height = heif_image_handle_get_ispe_height(handle);
    heif_color_profile_nclx* nclx = nullptr;
    // A handle without an nclx box is no failure: Coding keeps what it held and HandleColours
    // stays as it was.
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        out.HandleColours = true;
        out.Coding.Matrix = int(nclx->matrix_coefficients);
        out.Coding.FullRange = nclx->full_range_flag != 0;
        out.Coding.Primaries = int(nclx->color_primaries);
    }
    if (nclx) heif_nclx_color_profile_free(nclx);
    // Matrix 1 from the box passes, matrix 0 is refused; without a box the colours go unchecked
    // here, since the stream's are not yet known.
    return out.Width > 0 && out.Height > 0 && !(out.HandleColours && !ConvertsLikeLibheif(out.Coding));
}

}  // namespace decoders
