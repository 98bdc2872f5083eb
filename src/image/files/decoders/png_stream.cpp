#include "png_stream.h"

#include <libdeflate.h>
#include <sys/mman.h>

#include <vector>

#include "parallel_rows.h"
#include "rgb_order.h"

namespace decoders {

bool PngWholeStream = true;
thread_local int PngStreamReads = 0;

namespace {

// The most the inflated rows may take (their filter bytes included): larger pictures go
// through libpng, row by row, rather than hold a second copy of themselves this large.
constexpr uint64_t kMostInflatedBytes = uint64_t(256) << 20;
// A sound encoder's stream is at most a little larger than the data (stored blocks add 5
// bytes in 65535); one much larger than this is not read whole.
uint64_t MostStreamBytes(uint64_t inflated) { return inflated + inflated / 8 + (uint64_t(1) << 16); }

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Memory of its own mapping, in huge pages where the system has them: tens of megabytes
// are touched once each, and 4 KiB faults cost several times the writing itself.
class Mapping {
public:
    explicit Mapping(uint64_t bytes) : Bytes(bytes) {
        if (bytes == 0) return;
        void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address == MAP_FAILED) return;
        madvise(address, bytes, MADV_HUGEPAGE);
        Data = static_cast<uint8_t*>(address);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { Free(); }
    void Free() {
        if (Data) munmap(Data, Bytes);
        Data = nullptr;
    }
    uint8_t* Data = nullptr;

private:
    uint64_t Bytes;
};

struct Decompressor {
    libdeflate_decompressor* D = libdeflate_alloc_decompressor();
    ~Decompressor() {
        if (D) libdeflate_free_decompressor(D);
    }
};

// The data of the run of IDAT chunks from the first on, joined, each chunk's CRC checked;
// false when a CRC is wrong, the file ends inside a chunk, or the data outgrow `most`.
bool JoinChunks(PngReadAhead& reader, uint8_t* to, uint64_t most, uint64_t& joined) {
    static const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
    const uint32_t typeCrc = libdeflate_crc32(0, kIdat, 4);
    if (reader.LastBytes < 8 || std::memcmp(reader.Last + 4, kIdat, 4) != 0) return false;
    uint32_t length = BigEndian32(reader.Last);
    joined = 0;
    for (;;) {
        if (length > 0x7FFFFFFFu || length > most - joined) return false;
        uint8_t* data = to + joined;
        uint8_t crc[4];
        if (reader.Take(data, length) < length || reader.Take(crc, 4) < 4) return false;
        if (libdeflate_crc32(typeCrc, data, length) != BigEndian32(crc)) return false;
        joined += length;
        // The run ends at the first chunk that is not an IDAT (or at the file's end):
        // libpng reads no further for the rows.
        uint8_t header[8];
        if (reader.Take(header, 8) < 8 || std::memcmp(header + 4, kIdat, 4) != 0) return true;
        length = BigEndian32(header);
    }
}

// Undoes a row's filter in place. `prior` is the row above, unfiltered (none for the
// first row, where it counts as zero); `Bpp` the bytes of a whole pixel, a constant so
// that the left neighbours stay in registers.
template <size_t Bpp>
void Unfilter(uint8_t* row, const uint8_t* prior, size_t bytes, int filter) {
    switch (filter) {
    case 1:  // Sub
        for (size_t i = Bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - Bpp]);
        break;
    case 2:  // Up
        if (prior)
            for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(row[i] + prior[i]);
        break;
    case 3:  // Average
        if (!prior) {
            for (size_t i = Bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + (row[i - Bpp] >> 1));
            break;
        }
        for (size_t i = 0; i < Bpp && i < bytes; ++i) row[i] = uint8_t(row[i] + (prior[i] >> 1));
        for (size_t i = Bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + ((unsigned(row[i - Bpp]) + prior[i]) >> 1));
        break;
    case 4: {  // Paeth: with no row above, the left neighbour
        if (!prior) {
            for (size_t i = Bpp; i < bytes; ++i) row[i] = uint8_t(row[i] + row[i - Bpp]);
            break;
        }
        for (size_t i = 0; i < Bpp && i < bytes; ++i) row[i] = uint8_t(row[i] + prior[i]);
        for (size_t i = Bpp; i < bytes; ++i) {
            const int a = row[i - Bpp], b = prior[i], c = prior[i - Bpp];
            const int p = b - c, q = a - c;
            const int pa = p < 0 ? -p : p, pb = q < 0 ? -q : q, pc = p + q < 0 ? -(p + q) : p + q;
            const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            row[i] = uint8_t(row[i] + predicted);
        }
        break;
    }
    default:  // None
        break;
    }
}

using UnfilterFn = void (*)(uint8_t*, const uint8_t*, size_t, int);

UnfilterFn UnfilterOf(size_t bpp) {
    switch (bpp) {
    case 1: return Unfilter<1>;
    case 2: return Unfilter<2>;
    case 3: return Unfilter<3>;
    case 4: return Unfilter<4>;
    case 6: return Unfilter<6>;
    default: return Unfilter<8>;
    }
}

// A sample at 8 bits: 16-bit ones to the nearest level (v * 255 / 65535 rounded), as
// libpng's png_set_scale_16 gives it.
template <int Depth>
inline unsigned Sample(const uint8_t* p, size_t i) {
    if constexpr (Depth == 8) return p[i];
    else return ((unsigned(p[2 * i]) << 8 | p[2 * i + 1]) * 255u + 32895u) >> 16;
}

// One unfiltered row as the picture holds it: grey and palette indices as they are, RGB
// as BGR, alpha composed over black (v * a / 255, rounded down).
template <int Colour, int Depth>
void ConvertRow(const uint8_t* from, uint8_t* to, uint32_t width) {
    constexpr size_t kChannels = Colour == 0 || Colour == 3 ? 1 : Colour == 4 ? 2 : Colour == 2 ? 3 : 4;
    if constexpr (Colour == 2 && Depth == 8) return RgbToBgr(from, to, width);
    for (uint32_t x = 0; x < width; ++x) {
        const size_t i = size_t(x) * kChannels;
        if constexpr (Colour == 0 || Colour == 3) {
            to[x] = uint8_t(Sample<Depth>(from, i));
        } else if constexpr (Colour == 4) {
            to[x] = uint8_t(Sample<Depth>(from, i) * Sample<Depth>(from, i + 1) / 255);
        } else if constexpr (Colour == 2) {
            to[3 * x] = uint8_t(Sample<Depth>(from, i + 2));
            to[3 * x + 1] = uint8_t(Sample<Depth>(from, i + 1));
            to[3 * x + 2] = uint8_t(Sample<Depth>(from, i));
        } else {
            const unsigned a = Sample<Depth>(from, i + 3);
            to[3 * x] = uint8_t(Sample<Depth>(from, i + 2) * a / 255);
            to[3 * x + 1] = uint8_t(Sample<Depth>(from, i + 1) * a / 255);
            to[3 * x + 2] = uint8_t(Sample<Depth>(from, i) * a / 255);
        }
    }
}

using ConvertFn = void (*)(const uint8_t*, uint8_t*, uint32_t);

template <int Depth>
ConvertFn ConvertOf(int colour) {
    switch (colour) {
    case 0: return ConvertRow<0, Depth>;
    case 2: return ConvertRow<2, Depth>;
    case 3: return ConvertRow<3, Depth>;
    case 4: return ConvertRow<4, Depth>;
    default: return ConvertRow<6, Depth>;
    }
}

int ChannelsOf(int colour) { return colour == 0 || colour == 3 ? 1 : colour == 4 ? 2 : colour == 2 ? 3 : 4; }

}  // namespace

bool PngStreamCovers(int colour, int depth, bool interlaced, bool keyed) {
    if (!PngWholeStream || interlaced) return false;
    switch (colour) {
    case 3: return depth == 8;  // the indices as they are, whatever tRNS says of them
    case 0:
    case 2: return (depth == 8 || depth == 16) && !keyed;  // a key colour becomes alpha: libpng's
    case 4:
    case 6: return (depth == 8 || depth == 16) && !keyed;
    default: return false;
    }
}

bool ReadPngStream(PngReadAhead& reader, const PngStreamKind& kind, const Target& target) {
    const int channels = ChannelsOf(kind.Colour);
    const int outBytes = kind.Colour == 0 || kind.Colour == 3 || kind.Colour == 4 ? 1 : 3;
    if (!SaneSize(kind.Width, kind.Height) || !target.Bits || target.Width != int(kind.Width) ||
        target.Height != int(kind.Height) || target.BitCount != 8 * outBytes)
        return false;
    const size_t bpp = size_t(channels) * size_t(kind.Depth / 8);
    const size_t rowBytes = size_t(kind.Width) * bpp;
    const uint64_t inflated = uint64_t(kind.Height) * (rowBytes + 1);
    if (inflated > kMostInflatedBytes) return false;

    // The stream: at most what the rest of the file holds, and at most what a sound
    // encoder writes for these rows. It is gathered in the picture's own memory when it
    // fits there (pages already touched, and no second copy of the file held): the rows
    // are written over it once it is inflated. Until then the picture holds only the
    // stream, so a file the route leaves to libpng gets its rows back as they were for
    // the read (black, as the rows a read leaves unwritten become), their padding kept.
    const uint64_t fileLeft = reader.File.Size() - std::min(reader.File.Size(), reader.File.At) + reader.Held.size() - reader.At;
    const uint64_t most = std::min(MostStreamBytes(inflated), fileLeft);
    const size_t usedBytes = size_t(kind.Width) * size_t(outBytes), padBytes = size_t(target.RowBytes) - usedBytes;
    const bool inPicture = target.RowBytes >= int64_t(usedBytes) && most <= uint64_t(target.RowBytes) * target.Height;
    std::vector<uint8_t> padding;  // each row's padding, which the stream covers for a while
    if (inPicture && padBytes > 0) {
        padding.resize(padBytes * kind.Height);
        for (uint32_t y = 0; y < kind.Height; ++y)
            std::memcpy(&padding[y * padBytes], target.Bits + int64_t(y) * target.RowBytes + usedBytes, padBytes);
    }
    auto givePaddingBack = [&] {
        for (uint32_t y = 0; y < kind.Height && !padding.empty(); ++y)
            std::memcpy(target.Bits + int64_t(y) * target.RowBytes + usedBytes, &padding[y * padBytes], padBytes);
    };
    auto leaveToLibpng = [&] {
        if (inPicture) {
            for (uint32_t y = 0; y < kind.Height; ++y) std::memset(target.Bits + int64_t(y) * target.RowBytes, 0, usedBytes);
            givePaddingBack();
        }
        return false;
    };
    Mapping own(inPicture ? 0 : most);
    uint8_t* const stream = inPicture ? target.Bits : own.Data;
    if (!stream) return false;
    uint64_t joined = 0;
    if (!JoinChunks(reader, stream, most, joined) || joined < 2) return leaveToLibpng();
    // A window below 32 KiB is one zlib holds libpng's reads to and libdeflate does not
    // (a distance past it is an error in one and not the other): those go to libpng.
    if ((stream[0] >> 4) != 7) return leaveToLibpng();

    Mapping rows(inflated);
    Decompressor inflater;
    if (!rows.Data || !inflater.D) return leaveToLibpng();
    size_t used = 0, made = 0;
    // The whole run of chunks must be the stream, and the stream exactly the rows.
    if (libdeflate_zlib_decompress_ex(inflater.D, stream, joined, rows.Data, inflated, &used, &made) !=
            LIBDEFLATE_SUCCESS ||
        used != joined || made != inflated)
        return leaveToLibpng();
    own.Free();

    // Filter bytes above 4 make libpng give up at that row: such files are its to read.
    // Rows filtered with None or Sub (or the first) start a run that needs nothing of
    // the rows above it, so runs go to the cores; the rows within a run are in order.
    std::vector<uint32_t> runs;
    for (uint32_t y = 0; y < kind.Height; ++y) {
        const uint8_t filter = rows.Data[uint64_t(y) * (rowBytes + 1)];
        if (filter > 4) return leaveToLibpng();
        if (y == 0 || filter <= 1) runs.push_back(y);
    }
    runs.push_back(kind.Height);
    const ConvertFn convert = kind.Depth == 8 ? ConvertOf<8>(kind.Colour) : ConvertOf<16>(kind.Colour);
    const UnfilterFn unfilter = UnfilterOf(bpp);
    ParallelRows(int(runs.size() - 1), 1, [&](int first, int end) {
        for (uint32_t y = runs[size_t(first)]; y < runs[size_t(end)]; ++y) {
            uint8_t* row = rows.Data + uint64_t(y) * (rowBytes + 1);
            const uint8_t* prior = y > 0 ? row - rowBytes : nullptr;
            unfilter(row + 1, prior, rowBytes, row[0]);
            convert(row + 1, target.Row(int(y)), kind.Width);
        }
    });
    givePaddingBack();
    ++PngStreamReads;
    return true;
}

}  // namespace decoders
