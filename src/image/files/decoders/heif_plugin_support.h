// Registering one of our decoder plug-ins with libheif.
#pragma once

#include <libheif/heif.h>

struct heif_decoder_plugin;

namespace decoders {

// Registers `plugin` with the process's libheif for `format`, unless a decoder of its id is
// registered already: every decoder plug-in module that reads HEIF carries our decoders and
// shares the process's libheif, so the first to read a HEIF file registers its copy and the
// others find it. The module holding `plugin` then stays loaded until the process ends
// (libheif calls into the record until then). Callers make the call once (std::call_once):
// it is not safe against itself on two threads.
void RegisterDecoderPlugin(const heif_decoder_plugin& plugin, heif_compression_format format);

}  // namespace decoders
