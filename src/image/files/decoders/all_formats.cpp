// Every format in one table, for the decoders linked into one program (the tests, the
// fuzzers, the benchmarks). The common decoder plug-in reads through common_formats.h.
#include <algorithm>

#include "decode.h"

namespace decoders {

const std::vector<const Format*>& AllFormats() {
    static const std::vector<const Format*> formats = {&JpegFormat(), &PngFormat(), &GifFormat(),
                                                       &TiffOrRawFormat(), &HeifFormat(), &JxlFormat(),
                                                       &TiffFormat(), &WebpFormat(), &BmpFormat()};
    return formats;
}

const Format* FormatOf(const Source& source) {
    uint8_t head[16] = {};
    const size_t bytes = size_t(std::min<int64_t>(source.Size, sizeof head));
    if (!source.ReadAt(0, head, bytes)) return nullptr;
    for (const Format* format : AllFormats())
        if (format->Probe(head, bytes)) return format;
    return nullptr;
}

}  // namespace decoders
