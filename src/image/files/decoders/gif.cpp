// GIF through giflib: the first frame, as a palette picture of the logical screen's
// size; pixels outside the frame and transparent pixels are black.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "decode.h"

namespace decoders {
namespace {

// Returns fewer bytes than asked at the end of the data, which giflib takes as a read error. A
// negative count is read as 0.
int ReadCallback(GifFileType* gif, GifByteType* out, int bytes) {
    return int(static_cast<Cursor*>(gif->UserData)->Take(out, size_t(std::max(bytes, 0))));
}

bool Probe(const uint8_t* h, size_t n) { return n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0); }

// R points at this object's own Data, and giflib keeps the address of R, so the object must stay
// where it was built. The destructor closes File before the members go, while the bytes are still
// there.
struct Gif {
    Bytes Data;
    Cursor R{&Data};
    GifFileType* File = nullptr;
    explicit Gif(const Source& source) : Data(source.ReadAll()) {
        int error = 0;
        if (!Data.empty()) File = DGifOpen(&R, ReadCallback, &error);
    }
    ~Gif() {
        int error = 0;
        if (File) DGifCloseFile(File, &error);
    }
};

// Moves to the first frame; its transparent index (or -1) from the extensions before it.
bool FirstFrame(GifFileType* gif, int& transparent) {
    transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
        if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (type == TERMINATE_RECORD_TYPE) return false;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
            // giflib puts the block's length in byte 0, so the flags are byte 1 and the
            // transparent index is byte 4; bit 0 of the flags says whether that index counts.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4 && (block[1] & 1)) transparent = block[4];
            // The extension's remaining sub-blocks must be read up to the null one before the next
            // record type can be asked for.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
            }
        }
    }
}

// Serves both readers: with `info` it stops after the palette, otherwise it goes on to the pixels.
// Both passes parse the file afresh and must agree on which index is black, as the pixels store
// bare indices into the palette the header pass gave.
bool Decode(const Source& source, Info* info, const Target* target) {
    Gif g(source);
    GifFileType* gif = g.File;
    if (!gif || !SaneSize(gif->SWidth, gif->SHeight)) return false;
    int transparent;
    if (!FirstFrame(gif, transparent)) return false;
    // The frame's own colour map goes before the screen's; it is known only once FirstFrame has
    // read the image descriptor.
    const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
    if (!map || map->ColorCount <= 0) return false;
    if (info) {
        info->Type = ZISM_8BIT_COLOUR;
        info->Width = gif->SWidth;
        info->Height = gif->SHeight;
        info->Palette.clear();
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            const GifColorType& c = map->Colors[i];
            // The transparent entry itself turns black, so the pixel pass can copy transparent
            // indices like any others.
            info->Palette.push_back(i == transparent ? WbqPaletteEntry{0, 0, 0, 0}
                                                     : WbqPaletteEntry{c.Red, c.Green, c.Blue, 0});
        }
        // The rest of the screen shows black: an entry that is black, added when none is.
        int black = transparent;
        for (int i = 0; black < 0 && i < int(info->Palette.size()); ++i)
            if (!info->Palette[size_t(i)].Red && !info->Palette[size_t(i)].Green && !info->Palette[size_t(i)].Blue) black = i;
        // With 4 colours, none black and none transparent, black becomes entry 4, the same index
        // the pixel pass fills with.
        if (black < 0 && info->Palette.size() < 256) info->Palette.push_back({0, 0, 0, 0});
        return true;
    }
    if (!target || target->Width != gif->SWidth || target->Height != gif->SHeight || target->BitCount != 8) return false;
    // The background index: transparent, else the first black entry, else past the map.
    int fill = transparent;
    for (int i = 0; fill < 0 && i < map->ColorCount; ++i)
        if (!map->Colors[i].Red && !map->Colors[i].Green && !map->Colors[i].Blue) fill = i;
    if (fill < 0) fill = std::min(map->ColorCount, 255);
    // Done before any line is decoded, so that the area round the frame and the lines a damaged
    // file lacks hold the black index. It also overwrites the marks ReadEveryRow left in the rows,
    // which would otherwise have them set to index 0.
    for (int y = 0; y < target->Height; ++y) std::memset(target->Row(y), fill, size_t(target->Width));

    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Width > kMaxSide || frame.Height > kMaxSide) return false;
    std::vector<GifPixelType> line(size_t(frame.Width));
    // The frame may reach past the screen on any side; rows and columns outside are decoded but
    // dropped.
    auto put = [&](int y) {
        const int row = frame.Top + y;
        if (row < 0 || row >= target->Height) return;
        uint8_t* to = target->Row(row);
        for (int x = 0; x < frame.Width; ++x) {
            const int column = frame.Left + x;
            if (column >= 0 && column < target->Width) to[column] = line[size_t(x)];
        }
    };
    if (frame.Interlace) {
        // Interlaced lines arrive in four passes. For a frame 10 high they are rows 0 and 8, then
        // 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return true;  // what was read stays
                put(y);
            }
    } else {
        for (int y = 0; y < frame.Height; ++y) {
            // A cut-off file still counts as read: the lines so far stay and the others keep the
            // fill.
            if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return true;
            put(y);
        }
    }
    return true;
}

bool ReadHeader(const Source& source, Info& info) { return Decode(source, &info, nullptr); }
bool ReadPixels(const Source& source, const Target& target) { return Decode(source, nullptr, &target); }
}  // namespace

const Format& GifFormat() {
    static const Format format{"gif", Probe, ReadHeader, ReadPixels};
    return format;
}

}  // namespace decoders
