// Presenting a picture in a window, band by band. On a display of more than 8 bits the
// picture's rows pass unchanged; on a palette display (1, 4 or 8 bits) a deeper picture
// is diffused (Floyd-Steinberg) to the display's standard palette, each pixel's nearest
// colour taken from an inverse colour map ("Palette.map").
//
// The bands are built here, in memory; putting one on the window is the display's job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "palette.h"
#include "zism.h"

// The display and window a ZScrbase draws into.
class ZScreenTarget {
public:
    virtual ~ZScreenTarget() = default;
    virtual int DisplayDepth() const = 0;  // bits per pixel x colour planes
    virtual int ScreenWidth() const = 0;
    virtual ZRect ClientRect() const = 0;  // of the window drawn into
    // Puts a band on the window with its top-left corner at (x, y). `band` is a packed
    // bottom-up bitmap: header, colour table, rows. With 24 bits the rows are colours;
    // otherwise they are indices into `palette`, the band's table holding 16-bit indices.
    // `palette` lives only for the call. False when the band could not be drawn.
    virtual bool PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y,
                         const ZLogPalette* palette) = 0;
};

// Map entry 256 x (red / 16) + 16 x (green / 16) + blue / 16.
inline int ColourCell(int red, int green, int blue) { return 256 * (red / 16) + 16 * (green / 16) + blue / 16; }
// Each cell's nearest colour (red, green, blue distance from the cell's centre) among the
// standard palette of `type` (3: 256 colours, 2: 16, 0: black and white).
void BuildInverseMap(int type, uint8_t map[4096]);
// Where each display depth's map starts in "Palette.map".
long InverseMapOffset(int displayDepth);
constexpr long kPaletteMapSize = 0x7000;

class ZScrbase {
public:
    // Takes the display's depth and width, the standard palette, and the inverse map from
    // `paletteMapPath` (built here when the file cannot be read).
    bool Init(ZScreenTarget& screen, const std::string& paletteMapPath);
    // Draws the picture part starting at `origin` with that point at the destination's
    // top-left corner, clipped to the window. Zoom is always 1.
    void Present(const ZIsm& picture, ZPoint origin, const ZRect& destination);

    int DisplayDepth = 24;
    int ScreenWidth = 0;
    bool MapRead = false;  // the inverse map came from the file

    // The working memory, exposed for tests.
    std::vector<uint8_t> BandBlock;  // header, colour table, rows
    std::vector<uint8_t> RowBuffer;
    uint8_t InverseMap[4096] = {};
    uint16_t IndexTable[256] = {};
    std::vector<int32_t> ErrorRowA, ErrorRowB;  // red, green, blue per entry
    ZPaletteEntry PictureEntries[256] = {};
    ZPaletteEntry ScreenEntries[256] = {};
    ZPaletteHandle ScreenPalette;

private:
    void DiffuseRow(const uint8_t* row, int bits, int width, uint8_t* out, int bandBits);
    ZScreenTarget* Screen = nullptr;
};
