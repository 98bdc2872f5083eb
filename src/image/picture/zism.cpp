// Creating, copying and handing over pictures.
#include "zism.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "checked_size.h"
#include "region.h"
#include "zglobal.h"

namespace {
std::atomic<int> screenDpi{96};

constexpr uint32_t kHeaderBlockBase = 1076;  // header, masks and a 256-entry colour table

// Pixels per metre for the screen's pixels per inch, rounded as the platform does.
int32_t DefaultResolution() { return (ScreenDpi() * 10000 + 127) / 254; }

void NormaliseResolution(int32_t& x, int32_t& y) {
    if (x != 0 && y == 0) y = x;
    if (x == 0 && y != 0) x = y;
    // At 96 pixels per inch the default is (960000 + 127) / 254 = 3780 per metre.
    if (x == 0 && y == 0) x = y = DefaultResolution();
}
}  // namespace

int ScreenDpi() { return screenDpi.load(); }
void SetScreenDpi(int dpi) { screenDpi.store(dpi > 0 ? dpi : 96); }

ZIsm::ZIsm() { Clear(); }
ZIsm::~ZIsm() { Clear(); }

// Header, Palette and ScratchRow point into HeaderBlock, so they are nulled together with freeing
// it. Wrapping is switched off too.
void ZIsm::Clear() {
    DataBlock.reset();
    HeaderBlock.Free();
    ImageType = ZISM_NONE;
    BitsOffset = Height = RowBytes = 0;
    WrapOn = false;
    WrapDX = WrapDY = 0;
    ScratchRow = nullptr;
    Palette = nullptr;
    Header = nullptr;
}

int ZIsm::ScratchBytes() const { return std::max<int32_t>(RowBytes, 1024); }

bool ZIsm::AllocHeaderBlock() {
    // The block ends in the scratch row, whose size follows RowBytes; RowBytes must therefore be
    // set before this call.
    if (!HeaderBlock.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, kHeaderBlockBase + uint64_t(ScratchBytes()))) return false;
    Header = reinterpret_cast<BITMAPINFOHEADER*>(HeaderBlock.Data);
    return true;
}

bool ZIsm::Create(int type, int width, int height, int colours, const RGBQUAD* table, int xres, int yres,
                  uint32_t storage) {
    const int bits = BitsPerPixel(type);
    // These refusals come before Clear and leave the current picture alone; later failures leave
    // the object empty. INT32_MIN is refused because its row count, 2147483648, does not fit
    // Height.
    if (width <= 0 || height == 0 || height == INT32_MIN || bits == 0) return false;
    // `table` must not be this picture's own Palette: Clear frees that memory before the entries
    // are copied.
    Clear();

    int32_t xResolution = xres, yResolution = yres;
    NormaliseResolution(xResolution, yResolution);

    const int64_t rowBytes = PackedRowBytes(bits, width);
    const int64_t rows = height < 0 ? -int64_t(height) : height;
    const bool masks = (bits == 16 || bits == 32) && type != ZISM_16BIT_RAW;
    if (bits <= 8 && colours == 0) colours = 1 << bits;
    colours = std::clamp(colours, 0, 256);
    // An 8-bit picture of 10 x 10 pixels with a full table has 12-byte rows: the pixels start at
    // 40 + 1024 = 1064 and the block takes 1064 + 120 = 1184 bytes.
    const int64_t bitsOffset = 40 + (masks ? 12 : 0) + 4 * int64_t(colours);
    int64_t imageBytes = 0, total = 0;
    if (!MultiplySize(rows, rowBytes, imageBytes) || !AddSize(bitsOffset, imageBytes, total)) return false;
    // biSizeImage and RowBytes are 32-bit fields, so larger pictures are refused before the sizes
    // are narrowed.
    if (rowBytes > INT32_MAX / 2 || total > UINT32_MAX) return false;

    ImageType = type;
    RowBytes = int32_t(rowBytes);
    Height = int32_t(rows);
    if (!AllocHeaderBlock()) {
        Clear();
        return false;
    }
    Palette = reinterpret_cast<RGBQUAD*>(HeaderBlock.Data + (masks ? 52 : 40));
    ScratchRow = reinterpret_cast<uint8_t*>(Palette) + 1024;

    Header->biSize = 40;
    Header->biWidth = width;
    Header->biHeight = height;
    Header->biPlanes = 1;
    Header->biBitCount = uint16_t(bits);
    Header->biSizeImage = uint32_t(imageBytes);
    Header->biXPelsPerMeter = xResolution;
    Header->biYPelsPerMeter = yResolution;
    Header->biClrImportant = 0;
    Header->biCompression = masks ? BI_BITFIELDS : BI_RGB;
    if (masks) {
        uint32_t m[3];
        if (bits == 32) m[0] = 0xFF0000, m[1] = 0xFF00, m[2] = 0xFF;
        else if (type == ZISM_16BIT_555) m[0] = 0x7C00, m[1] = 0x3E0, m[2] = 0x1F;
        else m[0] = 0xF800, m[1] = 0x7E0, m[2] = 0x1F;
        std::memcpy(HeaderBlock.Data + 40, m, sizeof m);
    }
    Header->biClrUsed = uint32_t(colours);
    BitsOffset = int32_t(bitsOffset);

    // Storage: global, then virtual, then mapped memory.
    const uint32_t pageFlags = (storage & kStoreCommit) ? MEM_COMMIT : MEM_RESERVE;
    if (storage & kStoreGlobal) {
        auto block = std::make_unique<ZMem>();
        if (block->Alloc(ZGMEM_MOVEABLE, uint64_t(total))) DataBlock = std::move(block);
    }
    if (!DataBlock && (storage & kStoreVirtual)) {
        auto block = std::make_unique<ZVirtualMem>();
        if (block->Alloc(pageFlags, uint64_t(total))) DataBlock = std::move(block);
    }
    if (!DataBlock && (storage & kStoreMapped)) {
        auto block = std::make_unique<ZMemMapFile>();
        if (block->Alloc(pageFlags, uint64_t(total))) DataBlock = std::move(block);
    }
    if (!DataBlock) {
        Clear();
        return false;
    }

    if (colours > 0) {
        if (table) std::memcpy(Palette, table, size_t(colours) * sizeof(RGBQUAD));
        else DefaultPalette(type, Palette);
        // At 4 and 8 bits the table decides between colour and grey, so a grey type created with
        // other entries, or with fewer than the full count, turns into the colour type.
        ClassifyPalette();
    }
    // Comes last because it copies the header, masks and finished table into the data block in one
    // write of BitsOffset bytes.
    WriteHeader();
    return true;
}

bool ZIsm::CreateFromHeader(const BITMAPINFOHEADER* header, uint32_t storage) {
    if (!header) return false;
    const int type = TypeFromHeader(*header);
    int colours = int(std::min<uint32_t>(header->biClrUsed, 256));
    if (colours == 0 && header->biBitCount <= 8) colours = PaletteSize(type);
    const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + 40 +
                                                         (header->biCompression == BI_BITFIELDS ? 12 : 0));
    return Create(type, header->biWidth, header->biHeight, colours, table, header->biXPelsPerMeter,
                  header->biYPelsPerMeter, storage);
}

bool ZIsm::CopyImage(const ZIsm& source, uint32_t storage) {
    // Copying onto itself must stop here: Create would free the header and table it still has to
    // read.
    if (&source == this) return HasPicture();
    if (!CreateFromHeader(source.Header, storage)) return false;
    ZMem row;
    if (!row.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, uint64_t(RowBytes))) {
        Clear();
        return false;
    }
    for (int y = Height - 1; y >= 0; --y) {
        source.ReadRow(y, row.Data);
        WriteRow(y, row.Data);
    }
    return true;
}

bool ZIsm::AttachDibHandle(ZHGLOBAL handle) {
    auto* address = static_cast<uint8_t*>(ZGlobalLock(handle));
    if (!address) return false;

    // The lambda gathers the early returns so that all of them pass through the unlock below, and
    // on failure through Clear and the free.
    auto attach = [&]() -> bool {
        const uint64_t n = RegionSize(address);
        if (n < 40) return false;
        Clear();
        BITMAPINFOHEADER h;
        std::memcpy(&h, address, sizeof h);
        const int bits = h.biBitCount;
        if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biSize < 40 || h.biSize > n) return false;
        // For 16-bit pictures with a compression other than 0, TypeFromHeader reads a mask behind
        // the 40-byte header, so the block must reach that far. 0xFFFF marks raw words and does
        // not get there.
        const bool readsMask = bits == 16 && h.biCompression != 0 && h.biCompression != 0xFFFF;
        if ((readsMask || h.biCompression == BI_BITFIELDS) && n < 52) return false;
        if (bits == 16 && h.biCompression == 0xFFFF) ImageType = ZISM_16BIT_RAW;
        else ImageType = TypeFromHeader(*reinterpret_cast<const BITMAPINFOHEADER*>(address));
        if (ImageType == ZISM_NONE) return false;
        const int64_t rowBytes = PackedRowBytes(bits, h.biWidth);
        if (rowBytes > INT32_MAX / 2) return false;
        RowBytes = int32_t(rowBytes);
        Height = h.biHeight < 0 ? -h.biHeight : h.biHeight;

        if (!AllocHeaderBlock()) return false;
        std::memcpy(HeaderBlock.Data, address, size_t(std::min<uint64_t>(n, HeaderBlock.Size)));
        const bool masks = h.biCompression == BI_BITFIELDS;
        Palette = reinterpret_cast<RGBQUAD*>(HeaderBlock.Data + (masks ? 52 : 40));
        ScratchRow = reinterpret_cast<uint8_t*>(Palette) + 1024;
        int64_t bitsOffset = masks ? 12 : 0;

        NormaliseResolution(Header->biXPelsPerMeter, Header->biYPelsPerMeter);
        int64_t imageBytes = 0, total = 0;
        if (!MultiplySize(Height, RowBytes, imageBytes)) return false;
        Header->biSizeImage = uint32_t(imageBytes);
        // Zero used colours means a full table at 8 bits and below. Writing the count out lets the
        // offset below include the table: 40 + 4 * 16 = 104 for a plain 4-bit picture.
        if (bits <= 8 && Header->biClrUsed == 0) Header->biClrUsed = 1u << bits;
        if (Header->biClrUsed > 256) return false;
        bitsOffset += Header->biSize + 4 * int64_t(Header->biClrUsed);
        // The rows the header describes must lie inside the block handed over.
        if (!AddSize(bitsOffset, imageBytes, total) || total > int64_t(n)) return false;
        BitsOffset = int32_t(bitsOffset);

        auto block = std::make_unique<ZMem>();
        if (!block->AttachHandle(handle)) return false;
        DataBlock = std::move(block);
        // Both calls need what was set above: ClassifyPalette the colour count, WriteHeader the
        // attached block, into which it puts the completed size, resolution and count.
        ClassifyPalette();
        WriteHeader();
        return true;
    };

    const bool attached = attach();
    ZGlobalUnlock(handle);
    if (!attached) {
        Clear();
        ZGlobalFree(handle);  // the handle was given to us; it is not left to leak
    }
    return attached;
}

ZHGLOBAL ZIsm::DetachDibHandle() {
    if (!HasPicture()) return nullptr;
    // The new owner gets just the block, so the header and table in it are brought up to date
    // first. Clear waits for a handle; a null result keeps the picture's fields.
    WriteHeader();
    ZHGLOBAL handle = DataBlock->DetachHandle();
    if (handle) Clear();
    return handle;
}

// Builds the 24-bit picture in a second object and takes over its memory through a handle, so a
// failure before Clear leaves this picture in place. Height is the positive row count: the result
// is bottom-up even if the source was top-down, and wrapping ends up off.
bool ZIsm::MakeTrueColour() {
    if (!HasPicture()) return false;
    if (ImageType == ZISM_24BIT) return true;
    ZIsm copy;
    if (!copy.Create(ZISM_24BIT, Width(), Height, 0, nullptr, Header->biXPelsPerMeter, Header->biYPelsPerMeter,
                     kStoreAny))
        return false;
    if (!copy.Scale(this)) return false;
    ZHGLOBAL handle = copy.DetachDibHandle();
    if (!handle) return false;
    Clear();
    return AttachDibHandle(handle);
}

void ZIsm::EnableWrap(bool on) {
    WrapOn = on;
    // Replaces distances that are still 0 with the picture's size; switching off keeps them for
    // the next time.
    if (on) SetWrap(WrapDX, WrapDY);
}

void ZIsm::SetWrap(int dx, int dy) {
    WrapOn = true;
    WrapDX = dx != 0 ? dx : Width();
    WrapDY = dy != 0 ? dy : Height;
}

int ZIsm::WriteHeader() {
    if (!DataBlock || !Header) return 0;
    return DataBlock->Write(0, BitsOffset, Header);
}

// Decides between colour and grey at 4 and 8 bits from the entries themselves: entry k must be 17
// * k or k in all three channels, and a single other entry makes it a colour picture. Run it after
// table changes, since WriteSpanGrey goes by the resulting type.
void ZIsm::ClassifyPalette() {
    if (!Header || !Palette) return;
    const uint32_t used = Header->biClrUsed;
    auto isGrey = [&](int count, int step) {
        for (int k = 0; k < count; ++k) {
            const RGBQUAD& e = Palette[k];
            if (e.rgbRed != step * k || e.rgbGreen != step * k || e.rgbBlue != step * k) return false;
        }
        return true;
    };
    if (Header->biBitCount == 4) {
        ImageType = ZISM_4BIT_COLOUR;
        if ((used == 0 || used == 16) && isGrey(16, 17)) ImageType = ZISM_4BIT_GREY;
    } else if (Header->biBitCount == 8) {
        ImageType = ZISM_8BIT_COLOUR;
        if ((used == 0 || used == 256) && isGrey(256, 1)) ImageType = ZISM_8BIT_GREY;
    }
}

int64_t ZIsm::PixelOffset(int x, int y, int* bitOffset) const {
    const int bits = BitCount();
    // Bottom-up pictures store the last row first. With 12-byte rows, 10 rows and 8 bits, pixel
    // (3, 2) lies in stored row 7, at BitsOffset + 84 + 3.
    const int64_t row = Header && Header->biHeight > 0 ? int64_t(Height) - 1 - y : int64_t(y);
    const int64_t bit = int64_t(x) * bits;
    if (bitOffset) *bitOffset = int(bit & 7);
    return BitsOffset + row * RowBytes + (bit >> 3);
}
