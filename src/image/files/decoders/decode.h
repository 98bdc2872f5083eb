// The decoders behind the plug-ins: one table of formats, each with a probe of the
// file's first bytes, a header reader and a pixel writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour_description.h"
#include "decoder_plugin.h"

namespace decoders {

// A whole file's bytes, read into a buffer that is used again by the next file of this
// thread, so that reading a photo does not take fresh pages each time. (The file is not
// mapped: a file cut short while it is read would then fault.)
class Bytes {
public:
    Bytes() = default;
    // Bytes that own `buffer` (as TakeBuffer gave it).
    explicit Bytes(std::vector<uint8_t>&& buffer) noexcept
        : Data(buffer.empty() ? nullptr : buffer.data()), Length(buffer.size()), Copy(std::move(buffer)) {}
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    Bytes(Bytes&& other) noexcept { *this = std::move(other); }
    Bytes& operator=(Bytes&& other) noexcept;
    ~Bytes();
    const uint8_t* data() const { return Data; }
    size_t size() const { return Length; }
    bool empty() const { return Length == 0; }
    uint8_t operator[](size_t i) const { return Data[i]; }
    // The buffer itself, for a decoder that works in it and frees it when done with it
    // (the bytes become empty): size() bytes, and at least the `extra` capacity past them
    // that the read was asked for.
    std::vector<uint8_t> TakeBuffer();

private:
    friend struct Source;
    // Gives the buffer back for the next read of this thread; the bytes become empty.
    void Release();
    const uint8_t* Data = nullptr;
    size_t Length = 0;
    std::vector<uint8_t> Copy;
};

// Reads through a file's bytes for the libraries that pull their input by callback.
struct Cursor {
    const Bytes* Data;
    uint64_t At = 0;
    // Copies up to `bytes` from the position on; returns how many there were.
    size_t Take(void* out, size_t bytes) {
        const uint64_t size = Data->size();
        const size_t n = At >= size ? 0 : size_t(std::min<uint64_t>(bytes, size - At));
        std::memcpy(out, Data->data() + At, n);
        At += n;
        return n;
    }
};

struct Source;
// Reads through a file where it lies, for the libraries that pull their input by callback
// (PNG, TIFF): the file is never held whole, its bytes go straight to the library.
struct FileCursor {
    const Source* File;
    uint64_t At = 0;
    // Copies up to `bytes` from the position on; returns how many there were.
    size_t Take(void* out, size_t bytes);
    uint64_t Size() const;
};

// A picture file: its descriptor and size. Decoders that need the whole compressed
// stream take all of it; the BMP decoder reads rows where they lie.
struct Source {
    int Fd = -1;
    int64_t Size = 0;
    // The whole file; empty when it cannot be read. `extra`: capacity to keep past the
    // bytes, for a decoder that works in the buffer (Bytes::TakeBuffer).
    Bytes ReadAll(size_t extra = 0) const;
    // The file's first `bytes` bytes (all of it when it is shorter).
    Bytes ReadFirst(int64_t bytes, size_t extra = 0) const;
    // The `bytes` bytes from `offset` on; empty when the file does not hold them all.
    Bytes ReadRange(int64_t offset, int64_t bytes, size_t extra = 0) const;
    bool ReadAt(int64_t offset, void* to, size_t bytes) const;

private:
    // ReadAt, a large read in parts across the cores.
    bool ReadInParts(int64_t offset, uint8_t* to, size_t bytes) const;
};

struct Info {
    int Type = ZISM_NONE;      // the picture's image type as delivered
    int Width = 0, Height = 0;  // as delivered (after any orientation), both positive
    int32_t XResolution = 0, YResolution = 0;  // pixels per metre, 0 when unknown
    std::vector<WbqPaletteEntry> Palette;      // types 0, 2 and 3
};

// The rows of the picture the program made for us.
struct Target {
    uint8_t* Bits = nullptr;  // the first stored row
    int Width = 0, Height = 0, BitCount = 0;
    int64_t RowBytes = 0;
    bool BottomUp = true;
    uint8_t* Row(int y) const { return Bits + (BottomUp ? int64_t(Height - 1 - y) : int64_t(y)) * RowBytes; }
};

// The target described by a storage record, checked against its size; false when the
// picture there is not one the decoder may write (its rows outside the memory, say).
bool MakeTarget(const StorageDesc* storage, int32_t bitsOffset, Target& target);

struct Format {
    const char* Name;
    bool (*Probe)(const uint8_t* head, size_t bytes);
    bool (*ReadHeader)(const Source& source, Info& info);
    // Writes every row; the target has the type and size ReadHeader gave.
    bool (*ReadPixels)(const Source& source, const Target& target);
    // Optional, for formats that can decode at a reduced size: the header and the rows at
    // `scale` eighths of the picture's own size (scale 1, 2, 4 or 8), each side rounded up.
    bool (*ReadHeaderScaled)(const Source& source, Info& info, int scale) = nullptr;
    bool (*ReadPixelsScaled)(const Source& source, const Target& target, int scale) = nullptr;
    // Optional: the colour space of the pixels ReadPixels delivers (an embedded profile,
    // coded primaries). False when the file cannot be read; formats without it, and files
    // that say nothing, are sRGB.
    bool (*ReadColour)(const Source& source, ColourDescription& colour) = nullptr;
};

// Reads the rows at `scale` eighths (8: the whole picture) as the format's ReadPixels or
// ReadPixelsScaled does, and makes every row the decoder left alone black (zero bytes),
// as fresh memory would be: the picture's memory may hold an earlier picture, and a file
// cut short gets fewer rows than its header declares. A decoder that defines such rows
// itself (a background, black) keeps its own. Rows are made black also when the decoder
// gives up (false), since the program shows what it read.
bool ReadEveryRow(const Format& format, const Source& source, const Target& target, int scale);

// A side of `length` pixels read at `scale` eighths, rounded up as the JPEG libraries do.
inline int ScaledSide(int length, int scale) { return int((int64_t(length) * scale + 7) / 8); }

const Format& JpegFormat();
const Format& PngFormat();
const Format& GifFormat();
const Format& TiffFormat();
const Format& WebpFormat();
const Format& BmpFormat();
const Format& HeifFormat();  // HEIC and AVIF
const Format& JxlFormat();
const Format& RawFormat();   // camera RAW, for the per-format plug-ins
// For the common decoder: TIFF-structured files, camera RAW among them, and the containers
// only camera RAW uses; TiffOrRawName says which library reads a file ("tiff", "raw").
const Format& TiffOrRawFormat();
const char* TiffOrRawName(const Source& source);
// libraw runs in a child process; a fuzzing build that wants libraw's work in its own
// process (to see its coverage, crashes and all) clears this.
extern bool RawInChildProcess;
// 8-bit RGB TIFF strips are decoded straight into the rows (on at the start); off, they go
// through libtiff's RGBA reader like every other TIFF (for tests and measuring).
extern bool TiffPlainRgb;
// Whether this thread's reads bring CMYK JPEGs to sRGB through their profile (the
// program's colour management; on at the start).
extern thread_local bool InkThroughProfile;

// Every format, for the common decoder: the first whose probe accepts the file's first
// bytes reads it.
const std::vector<const Format*>& AllFormats();
const Format* FormatOf(const Source& source);

// Pictures larger than this in either direction are refused before anything is allocated.
constexpr int kMaxSide = 65535;
constexpr int64_t kMaxPixels = int64_t(1) << 28;
inline bool SaneSize(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// EXIF orientation (1-8) of a TIFF-structured block ("II*\0" or "MM\0*"); 1 when absent.
int OrientationFromTiff(const uint8_t* data, size_t bytes);
// Orientations 5-8 exchange width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }
// Writes a decoded top-down picture of 3-byte pixels (w x h, `stride` bytes a row) into the
// target, turned and mirrored as the orientation says.
void WriteOriented(const uint8_t* pixels, int width, int height, int64_t stride, int orientation, const Target& target);
// The same for `count` decoded rows from row `first` on, for decoders that deliver a few
// rows at a time.
void WriteOrientedRows(const uint8_t* rows, int first, int count, int64_t stride, int width, int height,
                       int orientation, const Target& target);

}  // namespace decoders
