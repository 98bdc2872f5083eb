// What our decoder plug-ins for libheif share: their registering, and the stream's colour
// values as libheif's own decoders put them on a picture.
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

// The colour description of a coded stream (HEVC's VUI, AV1's sequence header), as coded
// (ISO/IEC 23091-2 code points; 2 is "unspecified", which a stream without one has).
struct StreamColours {
    int Primaries = 2;
    int Transfer = 2;
    int Matrix = 2;
    bool FullRange = false;
};

// Whether libheif knows each of the three code points of `colours`.
bool LibheifKnows(const StreamColours& colours);

// Puts the colours on the picture as an nclx profile; a value libheif does not know is a
// warning on the picture, or a failure when `strict`.
heif_error SetStreamColours(const StreamColours& colours, bool strict, heif_image* image);

}  // namespace decoders
