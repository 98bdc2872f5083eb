// A per-format decoder plug-in; WBQ_FORMAT names the format's table entry.
#include <algorithm>

#include "plugin_support.h"

using namespace decoders;

namespace {
// Null means no callback; wbqReadDIBImgScaled calls it once, just before decoding.
WbqWaitingCallback waiting = nullptr;
const Format& TheFormat() { return WBQ_FORMAT(); }
}  // namespace

extern "C" {

// Scale 8 takes the plain header reader; another scale needs the format's own scaled reader. The
// record is written only on success, and its palette is a heap block that nothing here frees.
WBQ_EXPORT int32_t wbqReadHeaderScaled(int32_t fd, WbqHeader* header, int32_t, int32_t scale) {
    const Source source = SourceOfFd(fd);
    Info info;
    uint8_t head[16] = {};
    const Format& format = TheFormat();
    if (scale != 8 && !format.ReadHeaderScaled) return 0;
    // Probe is told how many bytes were really read, so a short file is not judged by the zeros
    // that pad head.
    if (!header || source.Fd < 0 || !source.ReadAt(0, head, size_t(std::min<int64_t>(source.Size, 16))) ||
        !format.Probe(head, size_t(std::min<int64_t>(source.Size, 16))) ||
        !(scale == 8 ? format.ReadHeader(source, info) : format.ReadHeaderScaled(source, info, scale)))
        return 0;
    // Tested before the casts, since 40000 would become -25536, and before MakePalette, so that a
    // refusal leaves no palette allocated.
    if (info.Width > 32767 || info.Height > 32767) return 0;  // the record holds 16-bit sizes
    header->Type = int16_t(info.Type);
    header->Width = int16_t(info.Width);
    header->Height = int16_t(info.Height);
    // MakePalette would build a 256-entry ramp for a grey picture without a palette; this record
    // carries null for grey instead.
    header->Palette = info.Type == ZISM_8BIT_GREY ? nullptr : MakePalette(info);
    return 1;
}

WBQ_EXPORT int32_t wbqReadHeader(int32_t fd, WbqHeader* header, int32_t one) {
    return wbqReadHeaderScaled(fd, header, one, 8);
}

// The descriptor stays open for the caller. The storage is checked before the callback runs, so a
// refused target gives 0 without calling it.
WBQ_EXPORT int32_t wbqReadDIBImgScaled(int32_t fd, const StorageDesc* storage, int32_t bitsOffset, int32_t scale) {
    Target target;
    const Source source = SourceOfFd(fd);
    const Format& format = TheFormat();
    if (scale != 8 && !format.ReadPixelsScaled) return 0;
    if (source.Fd < 0 || !MakeTarget(storage, bitsOffset, target)) return 0;
    if (waiting) waiting(0, 0, 0);
    return ReadEveryRow(format, source, target, scale) ? 1 : 0;
}

WBQ_EXPORT int32_t wbqReadDIBImg(int32_t fd, const StorageDesc* storage, int32_t bitsOffset) {
    return wbqReadDIBImgScaled(fd, storage, bitsOffset, 8);
}

WBQ_EXPORT int32_t wbqReadColour(int32_t fd, WbqColour* colour) {
    const Source source = SourceOfFd(fd);
    const Format& format = TheFormat();
    if (source.Fd < 0 || !colour || colour->Size < sizeof(WbqColour)) return 0;
    ColourDescription found;
    // A format without a colour reader still succeeds, with the description at its defaults; a
    // reader that fails leaves the caller's record untouched.
    if (format.ReadColour && !format.ReadColour(source, found)) return 0;
    return FillColour(found, colour) ? 1 : 0;
}

WBQ_EXPORT int32_t wbqSetColourManagement(int32_t on) {
    InkThroughProfile = on != 0;
    return 0;
}

// For the common decoder, which reads files of this format through the table entry itself.
WBQ_EXPORT const void* wbqFormatEntry(uint32_t layout) { return layout == kFormatEntryLayout ? &TheFormat() : nullptr; }

WBQ_EXPORT int32_t wbqSetWaitingCallback(WbqWaitingCallback callback) {
    waiting = callback;
    return 0;
}
}
