/*
 * Paints into a 24-bit picture that stands for the client area, limited by the current clip. Fills
 * write its rows directly, while Present goes through the screen buffer, whose target is this
 * canvas, so PutBand writes into the same picture. Create has to succeed first and resets the clip
 * to the whole area.
 */
#include "preview_canvas.h"

#include <algorithm>
#include <vector>

namespace {
ZRect Intersect(const ZRect& a, const ZRect& b) {
    ZRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.IsEmpty()) r = {};
    return r;
}
// Lines take the pixel value in memory order, 0x00RRGGBB; the colour reference is
// 0x00BBGGRR.
uint32_t PixelValue(uint32_t colour) {
    // Swaps red and blue: 0x00112233 becomes 0x00332211.
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}
}  // namespace

bool PreviewCanvas::Create(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (!Client.Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny)) return false;
    Client.Fill(0, 0);
    Clip = ClientRect();
    // A failed Init does not fail Create: fills still work, but Present then draws nothing.
    BufferReady = Buffer.Init(*this, "");
    return true;
}

uint32_t PreviewCanvas::PixelAt(int x, int y) const {
    uint8_t bgr[3] = {};
    if (!Client.ReadSpan(x, x, y, bgr)) return 0;
    return uint32_t(bgr[0]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[2]) << 16;
}

void PreviewCanvas::FillRect(const ZRect& rect, uint32_t colour) {
    const ZRect r = Intersect(Intersect(rect, Clip), ClientRect());
    for (int y = r.top; y < r.bottom; ++y) Client.HLine(r.left, r.right - 1, y, PixelValue(colour), 0);
}

void PreviewCanvas::OutlinedRect(const ZRect& rect, uint32_t colour) {
    if (rect.IsEmpty()) return;
    // Black goes first and the inset fill leaves a one-pixel rim; a rectangle up to two pixels
    // wide or high stays black.
    FillRect(rect, 0);
    FillRect(ZRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, colour);
}

void PreviewCanvas::Present(const ZIsm& picture, ZPoint origin, const ZRect& destination) {
    if (!BufferReady) return;
    const ZRect d = Intersect(destination, Clip);
    if (d.IsEmpty()) return;
    // The origin moves by what the clip cut off: destination left 10 clipped to 25 starts 15
    // pixels further into the picture.
    Buffer.Present(picture, ZPoint{origin.x + d.left - destination.left, origin.y + d.top - destination.top}, d);
}

bool PreviewCanvas::PutBand(const BITMAPINFOHEADER& header, const uint8_t* band, int x, int y, const ZLogPalette*) {
    if (header.biBitCount != 24 || header.biWidth <= 0 || header.biHeight <= 0) return false;
    const int width = header.biWidth, rows = header.biHeight;
    // Rows are padded to four bytes: 5 pixels take 15 bytes, stored as 16.
    const int64_t stride = ((int64_t(width) * 24 + 31) / 32) * 4;
    const uint8_t* bits = band + 40 + 2 * size_t(header.biClrUsed);
    for (int r = 0; r < rows; ++r) {
        const int row = y + r;
        if (row < 0 || row >= Height()) continue;
        const uint8_t* source = bits + int64_t(rows - 1 - r) * stride;  // bottom-up band
        const int x0 = std::max(x, 0), x1 = std::min(x + width, Width()) - 1;
        if (x1 < x0) continue;
        Client.WriteSpan(x0, x1, row, source + 3 * size_t(x0 - x));
    }
    return true;
}
