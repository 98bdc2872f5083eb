// The preview window's client area as pixels: what the window would show, painted with
// the platform's rules (a fill covers its rectangle less nothing, an outlined rectangle
// draws its outline on the rectangle's outermost pixels) and clipped to the part that
// is being repainted.
#pragma once

#include <cstdint>

#include "zism.h"
#include "zscrbase.h"

class PreviewCanvas : public ZScreenTarget {
public:
    // A 24-bit client area of the given size, black.
    bool Create(int width, int height);
    const ZIsm& Pixels() const { return Client; }
    int Width() const { return Client.Width(); }
    int Height() const { return Client.Height; }
    // Blue, green, red of one pixel, y = 0 at the top.
    uint32_t PixelAt(int x, int y) const;

    // Everything drawn until the next SetClip lands inside this rectangle only.
    void SetClip(const ZRect& clip) { Clip = clip; }
    // A rectangle filled with a colour reference (0x00BBGGRR), right and bottom exclusive.
    void FillRect(const ZRect& rect, uint32_t colour);
    // A rectangle with a black 1-pixel outline on its outermost pixels, filled inside.
    void OutlinedRect(const ZRect& rect, uint32_t colour);
    // Puts `picture` through the screen buffer at `destination`, its part from `origin`.
    void Present(const ZIsm& picture, ZPoint origin, const ZRect& destination);

    // The display side of the screen buffer: a true-colour display as wide as the screen.
    int DisplayDepth() const override { return 24; }
    int ScreenWidth() const override { return ScreenWide; }
    ZRect ClientRect() const override { return ZRect{0, 0, Width(), Height()}; }
    bool PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y,
                 const ZLogPalette* palette) override;

    int ScreenWide = 1920;

private:
    ZIsm Client;
    ZScrbase Buffer;
    bool BufferReady = false;
    ZRect Clip;
};
