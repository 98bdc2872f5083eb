// The picture: one packed device-independent bitmap (header, masks, colour table and
// rows) in one memory block, so that the whole picture can change hands as one handle.
//
// Coordinates are x from the left and y from the top whatever the row order. Operations
// return success (true or non-zero) or failure; a failed creation leaves the picture empty.
#pragma once

#include <cstdint>
#include <memory>

#include "bitmap_types.h"
#include "geometry.h"
#include "global_mem.h"
#include "palette.h"
#include "zmem.h"

// Storage flags of Create: which blocks may hold the pixels, tried in this order.
constexpr uint32_t kStoreGlobal = 1;
constexpr uint32_t kStoreVirtual = 4;
constexpr uint32_t kStoreMapped = 8;
constexpr uint32_t kStoreCommit = 0x100;
constexpr uint32_t kStoreAny = 15;

// The screen's logical pixels per inch, for pictures made without a resolution. 96 until
// the user interface tells the real value.
int ScreenDpi();
void SetScreenDpi(int dpi);

struct ZWeights;

class ZIsm {
public:
    ZIsm();
    ~ZIsm();
    ZIsm(const ZIsm&) = delete;
    ZIsm& operator=(const ZIsm&) = delete;

    // Life cycle.
    void Clear();
    bool Create(int type, int width, int height, int colours, const RGBQUAD* table, int xres, int yres,
                uint32_t storage);
    // `header` is followed by its masks (compression 3) and its colour table.
    bool CreateFromHeader(const BITMAPINFOHEADER* header, uint32_t storage);
    bool CopyImage(const ZIsm& source, uint32_t storage);
    bool AttachDibHandle(ZHGLOBAL handle);
    ZHGLOBAL DetachDibHandle();
    bool MakeTrueColour();

    void EnableWrap(bool on);
    void SetWrap(int dx, int dy);
    int WriteHeader();
    void ClassifyPalette();
    // Byte offset in DataBlock and bit offset of pixel (x, y).
    int64_t PixelOffset(int x, int y, int* bitOffset = nullptr) const;

    bool HasPicture() const { return Header != nullptr; }
    int Width() const { return Header ? Header->biWidth : 0; }
    int BitCount() const { return Header ? Header->biBitCount : 0; }
    int ScratchBytes() const;

    // Pixel spans in the picture's own packed format (bounds inclusive).
    bool ReadSpan(int x0, int x1, int y, void* buffer) const;
    bool WriteSpan(int x0, int x1, int y, const void* buffer);
    bool ReadSpanDirect(int x0, int x1, int y, void* buffer) const;
    bool WriteSpanDirect(int x0, int x1, int y, const void* buffer);
    bool ReadRow(int y, void* buffer) const;
    bool WriteRow(int y, const void* buffer);
    bool ReadColumn(int x, int y0, int y1, void* buffer) const;
    bool WriteColumn(int x, int y0, int y1, const void* buffer);
    bool ReadColumnDirect(int x, int y0, int y1, void* buffer) const;
    bool WriteColumnDirect(int x, int y0, int y1, const void* buffer);

    // Spans as 8-bit levels or blue, green, red triples.
    bool ReadSpanGrey(int x0, int x1, int y, uint8_t* levels) const;
    bool ReadSpanRGB(int x0, int x1, int y, uint8_t* colours) const;
    bool WriteSpanRGB(int x0, int x1, int y, const uint8_t* colours);
    bool WriteSpanGrey(int x0, int x1, int y, const uint8_t* levels);
    bool ReadColumnGrey(int x, int y0, int y1, uint8_t* levels) const;
    bool ReadColumnRGB(int x, int y0, int y1, uint8_t* colours) const;
    bool WriteColumnRGB(int x, int y0, int y1, const uint8_t* colours);
    bool WriteColumnGrey(int x, int y0, int y1, const uint8_t* levels);

    // Compositing.
    bool Fill(uint32_t value, uint32_t high);
    bool CopyRect(const ZIsm* source, const ZPoint* position, const ZRect* sourceRect);
    bool BlendRow(int x0, int x1, int y, const uint8_t* source, const uint8_t* weights);

    // Scaling.
    bool Scale(const ZIsm* source);
    bool CopyPixels(const ZIsm& source);
    bool ScaleNearest(const ZIsm& source);
    bool ScaleSmooth(const ZIsm& source);
    // `out` has room for one byte past the resampled row.
    bool ResampleRow(int n, int row, uint8_t* out, const ZWeights* weights, int destinationBits) const;
    ZPaletteHandle MakePaletteHandle() const;
    bool SetPaletteFromHandle(ZPaletteHandle& handle, bool deleteIt);

    // Lines and ellipses; the value is laid out in memory order (24 bits: 0x00RRGGBB).
    bool HLine(int x0, int x1, int y, uint32_t value, uint32_t high);
    bool VLine(int x, int y0, int y1, uint32_t value, uint32_t high);
    bool FillEllipse(const ZRect* rect, uint32_t value, uint32_t high);

    std::unique_ptr<ZMem> DataBlock;
    int32_t ImageType = ZISM_NONE;
    int32_t BitsOffset = 0;
    int32_t Height = 0;
    int32_t RowBytes = 0;
    bool WrapOn = false;
    int32_t WrapDX = 0;
    int32_t WrapDY = 0;
    ZMem HeaderBlock;
    uint8_t* ScratchRow = nullptr;
    RGBQUAD* Palette = nullptr;
    BITMAPINFOHEADER* Header = nullptr;

private:
    bool AllocHeaderBlock();
    void MapWrapped(int x, int y, int* sx, int* sy) const;
    template <typename Piece>
    bool ForEachPiece(int start, int64_t n, int fixed, bool column, Piece&& piece) const;
    int64_t ColumnStep() const;
    bool ReadBits(int x0, int x1, int y, uint8_t* buffer, int64_t bufferBit) const;
    bool WriteBits(int x0, int x1, int y, const uint8_t* buffer, int64_t bufferBit);
    bool ReadColumnAt(int x, int y0, int y1, uint8_t* buffer, int64_t bufferBit) const;
    bool WriteColumnAt(int x, int y0, int y1, const uint8_t* buffer, int64_t bufferBit);
};

// Blends the whole source into the destination with one weight (255 keeps the destination).
bool BlendImage(ZIsm* destination, const ZIsm* source, int weight);
