// The common decoder: every format, recognised from the file's first bytes and read by its
// own plug-in (common_formats.h).
#include <string>

#include "common_formats.h"
#include "plugin_support.h"

using namespace decoders;

namespace {
// The depth a picture of each type is delivered at. The program does not read 16-bit
// pictures through this library, so those come as 24-bit colour.
int BitsOf(int type) {
    static constexpr int bits[] = {1, 24, 4, 8, 4, 8, 24, 24, 32, 48};
    return type >= 0 && type <= 9 ? bits[type] : 0;
}

// The program asks for a file's header and then for its palette: the header of the last
// file read is kept, for as long as the file is the same (path, size, change time).
struct LastHeader {
    std::string Path;
    int64_t Size = -1;
    struct timespec Changed {};
    const Format* Kind = nullptr;
    Info Header;
    int Scale = 8;
};
thread_local LastHeader last;

bool HeaderOf(const char* path, Info& info, const Format** format, int scale = 8) {
    OpenFile file(path);
    const Source source = SourceOfFd(file.Fd);
    if (source.Fd < 0) return false;
    struct stat now {};
    fstat(source.Fd, &now);
    if (last.Kind && last.Path == path && last.Size == source.Size && last.Changed.tv_sec == now.st_ctim.tv_sec &&
        last.Changed.tv_nsec == now.st_ctim.tv_nsec && last.Scale == scale) {
        info = last.Header;
        *format = last.Kind;
        return true;
    }
    *format = CommonFormatOf(source);
    if (!*format) return false;
    if (scale == 8 ? !(*format)->ReadHeader(source, info)
                   : !(*format)->ReadHeaderScaled || !(*format)->ReadHeaderScaled(source, info, scale))
        return false;
    last = {path, source.Size, now.st_ctim, *format, info, scale};
    return true;
}
}  // namespace

extern "C" {

WBQ_EXPORT int32_t AllReadHeaderScaled(const char* path, BITMAPINFOHEADER* header, int32_t scale) {
    Info info;
    const Format* format = nullptr;
    if (!header || !HeaderOf(path, info, &format, scale) || BitsOf(info.Type) == 0) return 0;
    std::memset(header, 0, sizeof *header);
    header->biSize = 40;
    header->biWidth = info.Width;
    header->biHeight = info.Height;
    header->biPlanes = 1;
    header->biBitCount = uint16_t(BitsOf(info.Type));
    header->biXPelsPerMeter = info.XResolution;
    header->biYPelsPerMeter = info.YResolution;
    WbqPalette* palette = MakePalette(info);
    header->biClrUsed = palette ? palette->Count : 0;
    std::free(palette);
    return 1;
}

WBQ_EXPORT int32_t AllReadHeader(const char* path, BITMAPINFOHEADER* header) { return AllReadHeaderScaled(path, header, 8); }

WBQ_EXPORT WbqPalette* AllReadPalette(const char* path) {
    Info info;
    const Format* format = nullptr;
    return HeaderOf(path, info, &format) ? MakePalette(info) : nullptr;
}

WBQ_EXPORT int32_t AllReadDIBImgScaled(const char* path, const StorageDesc* storage, int32_t bitsOffset,
                                       WbqWaitingCallback callback, int32_t scale) {
    OpenFile file(path);
    const Source source = SourceOfFd(file.Fd);
    Target target;
    if (source.Fd < 0 || !MakeTarget(storage, bitsOffset, target)) return 0;
    const Format* format = CommonFormatOf(source);
    if (!format || (scale != 8 && !format->ReadPixelsScaled)) return 0;
    if (callback) callback(0, 0, 0);
    return ReadEveryRow(*format, source, target, scale) ? 1 : 0;
}

WBQ_EXPORT int32_t AllReadDIBImg(const char* path, const StorageDesc* storage, int32_t bitsOffset,
                                 WbqWaitingCallback callback) {
    return AllReadDIBImgScaled(path, storage, bitsOffset, callback, 8);
}

WBQ_EXPORT const char* AllReadDecoderName(const char* path) {
    OpenFile file(path);
    const Source source = SourceOfFd(file.Fd);
    return source.Fd < 0 ? nullptr : CommonDecoderName(source);
}

WBQ_EXPORT int32_t AllReadColour(const char* path, WbqColour* colour) {
    OpenFile file(path);
    const Source source = SourceOfFd(file.Fd);
    const Format* format = source.Fd < 0 ? nullptr : CommonFormatOf(source);
    if (!format || !colour || colour->Size < sizeof(WbqColour)) return 0;
    ColourDescription found;
    if (format->ReadColour && !format->ReadColour(source, found)) return 0;
    return FillColour(found, colour) ? 1 : 0;
}

WBQ_EXPORT int32_t AllSetColourManagement(int32_t on) {
    InkThroughProfile = on != 0;
    return 0;
}

WBQ_EXPORT const char* AllGetCommonPath(void) {
    // The per-format decoders lie beside this library.
    return CommonFolder().c_str();
}
}
