// Registering our decoder plug-ins with libheif (see heif_plugin_support.h).
#include "heif_plugin_support.h"

#include <dlfcn.h>
#include <libheif/heif_plugin.h>

#include <algorithm>
#include <cstring>

namespace decoders {

void RegisterDecoderPlugin(const heif_decoder_plugin& plugin, heif_compression_format format) {
    const heif_decoder_descriptor* known[32];
    const int count = heif_get_decoder_descriptors(format, known, 32);
    for (int i = 0; i < std::min(count, 32); ++i) {
        const char* id = heif_decoder_descriptor_get_id_name(known[i]);
        if (id && std::strcmp(id, plugin.id_name) == 0) return;
    }
    // The module holding the record stays loaded when the program lets it go.
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&plugin), &self) && self.dli_fname)
        dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    heif_register_decoder_plugin(&plugin);
}

}  // namespace decoders
