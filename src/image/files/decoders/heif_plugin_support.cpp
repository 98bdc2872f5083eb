// What our decoder plug-ins for libheif share (see heif_plugin_support.h).
#include "heif_plugin_support.h"

#include <dlfcn.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace decoders {

void RegisterDecoderPlugin(const heif_decoder_plugin& plugin, heif_compression_format format) {
    const heif_decoder_descriptor* known[32];
    const int count = heif_get_decoder_descriptors(format, known, 32);
    // The bound keeps the loop inside the 32 entries of the array whatever count is.
    for (int i = 0; i < std::min(count, 32); ++i) {
        const char* id = heif_decoder_descriptor_get_id_name(known[i]);
        if (id && std::strcmp(id, plugin.id_name) == 0) return;
    }
    // The module holding the record stays loaded when the program lets it go.
    Dl_info self{};
    // The record's own address tells which module holds it. RTLD_NOLOAD loads nothing new; it
    // reaches the module already in memory so that RTLD_NODELETE can pin it. If dladdr fails, the
    // plugin is registered without the pin.
    if (dladdr(reinterpret_cast<const void*>(&plugin), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    heif_register_decoder_plugin(&plugin);
}

namespace {

// The three setters' answers for `colours` on `nclx`.
void SetCodePoints(const StreamColours& colours, heif_color_profile_nclx* nclx, heif_error (&steps)[3]) {
    // All three setters run even when an earlier one fails, so the caller can judge each value by
    // itself.
    steps[0] = heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(colours.Primaries));
    steps[1] = heif_nclx_color_profile_set_transfer_characteristics(nclx, uint16_t(colours.Transfer));
    steps[2] = heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(colours.Matrix));
}

}  // namespace

// Tries the values on a throwaway profile and touches no picture; a failed allocation also answers
// false.
bool LibheifKnows(const StreamColours& colours) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx) return false;
    heif_error steps[3];
    SetCodePoints(colours, nclx, steps);
    heif_nclx_color_profile_free(nclx);
    return std::all_of(std::begin(steps), std::end(steps), [](const heif_error& step) { return step.code == heif_error_Ok; });
}

heif_error SetStreamColours(const StreamColours& colours, bool strict, heif_image* image) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    if (!nclx) return {heif_error_Memory_allocation_error, heif_suberror_Unspecified, ""};
    heif_error steps[3];
    SetCodePoints(colours, nclx, steps);
    // When strict, the first refused value ends the call before any warning or profile reaches the
    // picture. Otherwise each refused value adds its own warning: unknown primaries and an unknown
    // matrix give two, and the answer is still Ok.
    for (const heif_error& step : steps) {
        if (step.code == heif_error_Ok) continue;
        if (strict) {
            heif_nclx_color_profile_free(nclx);
            return step;
        }
        heif_image_add_decoding_warning(image, step);
    }
    // The range is a plain flag with no setter to refuse it, so it is written directly, after the
    // code points.
    nclx->full_range_flag = uint8_t(colours.FullRange);
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
    return {heif_error_Ok, heif_suberror_Unspecified, "Success"};
}

}  // namespace decoders
