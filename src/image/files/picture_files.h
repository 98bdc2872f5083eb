// Reading picture files: BMP and mask files ourselves, every other format through the
// decoder plug-ins found in the program folder.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "colour_description.h"
#include "decoder_plugin.h"
#include "zism.h"

// The folder of the running executable, with a trailing '/'.
std::string ExecutableFolder();

// BMP reader, then the plug-in of the path's extension (as written, then in lower case),
// then the mask reader, then the JPEG plug-in.
bool LoadFile(ZIsm& picture, const std::string& path);
// Through the JPEG plug-in; a path without an extension is tried again with ".jpg".
bool LoadJpeg(ZIsm& picture, const std::string& path);
// Through the per-format plug-in `library` (a file name such as "wbqpng32.so"), with the
// colours brought to sRGB.
bool LoadWithDecoder(ZIsm& picture, const std::string& path, const std::string& library);
// Through the common decoder, as slides and background pictures are read.
bool LoadWithCommonDecoder(ZIsm& picture, const std::string& path);

// A read for a picture that is going to be shrunk: the decoder delivers the smallest of
// its reduced sizes (1/2, 1/4, 1/8 of JPEG pictures) that still has at least the pixels
// the caller asks for in both directions, or the full size when none has or it reads no
// reduced sizes. All sizes are as delivered, after any EXIF turn.
struct ReducedRead {
    // Given the picture's own size, the least width and height the caller needs; unset
    // for a read at full size.
    std::function<void(int ownWidth, int ownHeight, int& minWidth, int& minHeight)> AtLeast;
    // Whether the pixels are brought to sRGB as the file's colour description says (off:
    // shown as they are stored, as before colours were managed).
    bool ManageColour = true;
    // Whether the rows of a true-colour picture are left as stored for the caller, who
    // brings them to sRGB by `Colour` on fewer pixels (after scaling it down); palettes
    // are converted all the same. The read then sets `ColourPending` when the rows still
    // need it.
    bool ColourLater = false;
    bool ColourPending = false;
    // Filled by the read: the picture's own size, and the eighths of it that were read.
    int OwnWidth = 0, OwnHeight = 0;
    int Scale = 8;
    // Filled by the read: what the file says about its colours (none from decoders
    // without the colour entry point).
    ColourDescription Colour;
};
// The scale (eighths: 1, 2, 4 or 8) a reduced read of a picture of `own` size would ask
// for, for at least `min` pixels; 8 when no reduced size has them.
int ReducedScale(int ownWidth, int ownHeight, int minWidth, int minHeight);
bool LoadWithCommonDecoder(ZIsm& picture, const std::string& path, ReducedRead& read);

// Whether the common decoder takes the file for a picture of one of its formats, by the
// first bytes of its content (whatever its ending says). Thread-safe.
bool IsPictureByContent(const std::string& path);

// Mask files (".msk"): a packed bitmap header and run-length packed rows, bottom row first.
bool LoadMask(ZIsm& picture, const std::string& path);
bool ReadMask(ZIsm& picture, std::FILE* file);
// Unpacks one row record of `length` bytes into `n` bytes; false when the record runs out
// before the row is complete.
bool UnpackMaskRow(uint8_t* destination, const uint8_t* packed, size_t length, size_t n);

// Where a decoder is to write the picture's pixels.
bool GetStorage(const ZIsm& picture, StorageDesc& storage);

// Binds a decoder library: from the program folder, then by the system's search, then
// from the common decoder's folder (asked for once per process). None when not found.
void* LoadDecoderLibrary(const std::string& name);
// The common decoder's folder; empty until asked for, or when it gave none.
const std::string& CommonDecoderPath();
bool CommonDecoderPathLookedUp();

// A picture that keeps the JPEG plug-in bound for repeated reads.
class ZJpegIsm : public ZIsm {
public:
    explicit ZJpegIsm(bool bindLibrary);
    ~ZJpegIsm();
    bool LoadJpegFast(const std::string& path);
    // The same at a reduced size, when the plug-in reads them.
    bool LoadJpegFast(const std::string& path, ReducedRead& read);

    void* Library = nullptr;
    WbqReadHeaderFn ReadHeader = nullptr;
    WbqReadDIBImgFn ReadDIBImg = nullptr;
    WbqSetWaitingCallbackFn SetWaitingCallback = nullptr;
    bool Ready = false;
    // Optional: reduced-size reads, colour descriptions.
    WbqReadHeaderScaledFn ReadHeaderScaled = nullptr;
    WbqReadDIBImgScaledFn ReadDIBImgScaled = nullptr;
    WbqReadColourFn ReadColour = nullptr;
    WbqSetColourManagementFn SetColourManagement = nullptr;
};
