// The common decoder's formats. Each is recognised here from the file's first bytes and read
// by the format table entry of its own plug-in (wbqjpg32.so, wbqheic32.so, ...), which the
// common decoder loads from its own folder the first time a file of that format needs it:
// the common decoder links no format's library itself, so a show of JPEGs never loads
// libheif, libjxl, libraw or libtiff. Safe from any thread: a plug-in is loaded once, and a
// thread that wants one being loaded waits for it.
#pragma once

#include "decode.h"

namespace decoders {

// The entry that reads `source`; none when no format takes the file or the plug-in of its
// format cannot be loaded. The plug-in found reads with this thread's InkThroughProfile.
const Format* CommonFormatOf(const Source& source);
// The name of the decoder that reads `source` ("jpeg", "png", ..., "tiff" or "raw" for a
// TIFF-structured file, as the one that takes it); none when no format takes the file.
const char* CommonDecoderName(const Source& source);
// The folder the common decoder was loaded from, without a trailing "/"; "" when unknown.
const std::string& CommonFolder();

}  // namespace decoders
