// PNG rows read as one stream (libdeflate, rows unfiltered in bands) against the read
// through libpng alone: the same return and the same bytes, for every kind the route
// takes and for the damaged and unusual files it leaves to libpng.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"
#include "parallel_rows.h"
#include "png_stream.h"
#include "temp_folder_test.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A refused header leaves Width and Height at 0 and Bits empty, so two reads that both fail there
// compare as equal.
struct Read {
    bool Header = false, Pixels = false;
    int Width = 0, Height = 0;
    Bytes Bits;
};

// The file read as the program reads it (the rows a read leaves are black), through the
// route or through libpng alone.
Read ReadPng(const std::string& path, bool wholeStream, uint8_t fill = 0x5A) {
    // The switch is global to the decoder, so it is set before ReadHeader and put back to true at
    // the end. There is no return in between that could leave it off for the next test.
    decoders::PngWholeStream = wholeStream;
    Read r;
    const int fd = open(path.c_str(), O_RDONLY);
    // The size comes from seeking to the end, which also leaves the descriptor's offset there. A
    // failed open is passed on as descriptor -1 with size 0, not caught here.
    const decoders::Source source{fd, fd >= 0 ? int64_t(lseek(fd, 0, SEEK_END)) : 0};
    decoders::Info info;
    r.Header = decoders::PngFormat().ReadHeader(source, info);
    if (r.Header) {
        r.Width = info.Width, r.Height = info.Height;
        const int bits = info.Type == ZISM_24BIT ? 24 : 8;
        // Rows are rounded up to a multiple of 4 bytes. 200 pixels of 24 bits make 600 bytes and
        // need no padding, while 201 make 603 and take 604.
        const int64_t rowBytes = (int64_t(info.Width) * bits / 8 + 3) / 4 * 4;
        // The fill is not zero, so a byte that was never written can be told from a black one. The
        // comparison of Bits takes in the padding too.
        r.Bits.assign(size_t(rowBytes * info.Height), fill);
        const decoders::Target target{r.Bits.data(), info.Width, info.Height, bits, rowBytes, true};
        r.Pixels = decoders::ReadEveryRow(decoders::PngFormat(), source, target, 8);
    }
    close(fd);
    decoders::PngWholeStream = true;
    return r;
}

// Samples that vary in every way the filters see: gradients, a pattern and noise.
Bytes Samples(int width, int height, int channels, int depth) {
    // The size uses whole bytes per sample, so a depth under 8 would give an empty result.
    // WriteKind passes at least 8 for this reason.
    Bytes rows(size_t(width) * height * channels * (depth / 8));
    uint32_t noise = 12345;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Unsigned arithmetic wraps by definition, and the seed is fixed, so every run makes the
        // same samples.
        noise = noise * 1103515245u + 12345u;
        const size_t pixel = i / size_t(channels * (depth / 8));
        const int x = int(pixel % size_t(width)), y = int(pixel / size_t(width));
        // With 8-bit RGB, 200 wide, byte 604 belongs to pixel 201, so x = 1, y = 1 and the channel
        // is 1. That gives 3 + 5 + 40 plus noise of 0 to 15, or 48 to 63. Larger sums wrap at 256.
        rows[i] = uint8_t(x * 3 + y * 5 + int(i % size_t(channels)) * 40 + ((noise >> 16) & 15));
    }
    return rows;
}

// The tests fill this by position, so the order of the fields matters: a new one belongs at the
// end. Colour holds PNG's own colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA.
struct Kind {
    const char* Name;
    int Colour, Depth;
    // With all filters allowed, libpng chooses one for each row, so a single file can mix them.
    int Filters = PNG_ALL_FILTERS;
    bool Interlaced = false, Key = false, Gamma = false;
    size_t ChunkBytes = 0;  // IDAT chunks of this size (libpng's own otherwise)
    int Width = 200, Height = 150;
};

// A PNG written by libpng of `kind`.
bool WriteKind(const std::string& path, const Kind& kind) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(kind.Width), png_uint_32(kind.Height), kind.Depth, kind.Colour,
                 kind.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, kind.Filters);
    // libpng writes an IDAT chunk each time this buffer fills, so a small buffer splits the stream
    // over many chunks.
    if (kind.ChunkBytes) png_set_compression_buffer_size(png, kind.ChunkBytes);
    if (kind.Colour == PNG_COLOR_TYPE_PALETTE) {
        const int entries = 1 << kind.Depth;
        png_color palette[256];
        png_byte alpha[256];
        for (int i = 0; i < entries; ++i)
            palette[i] = {png_byte(i), png_byte(255 - i), png_byte(i * 7)}, alpha[i] = png_byte(i * 6);
        png_set_PLTE(png, info, palette, entries);
        // The alpha table is shorter than the palette: 129 of 256 entries at 8 bits, 9 of 16 at 4
        // bits. PNG takes the entries past its end as opaque.
        png_set_tRNS(png, info, alpha, entries / 2 + 1, nullptr);
    }
    if (kind.Key) {
        // The fields are index, red, green, blue and grey. With 13 in all the colour fields, one
        // key serves both the RGB and the grey kinds.
        png_color_16 key{0, 13, 13, 13, 13};
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (kind.Gamma) {
        // A gamma of 1/1.8 is well away from sRGB's, about 1/2.2, so pixels corrected in just one
        // of the two reads would differ.
        png_set_gAMA(png, info, 1 / 1.8);
        png_set_cHRM(png, info, 0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06);
    }
    // This writes the header chunks, so the palette, key and gamma have to be set before it.
    png_write_info(png, info);
    const int channels = kind.Colour == 0 || kind.Colour == 3 ? 1 : kind.Colour == 4 ? 2 : kind.Colour == 2 ? 3 : 4;
    // Samples under 8 bits are packed, and the row is rounded up to a whole byte: 200 pixels of 4
    // bits take 100 bytes, and of 2 bits take 50.
    const size_t rowBytes = (size_t(kind.Width) * channels * kind.Depth + 7) / 8;
    const Bytes samples = Samples(kind.Width, kind.Height, channels, std::max(kind.Depth, 8));
    // This gives 7 passes for Adam7 and 1 otherwise. Every pass is handed all the full rows, and
    // libpng picks out the pixels that belong to it.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < kind.Height; ++y) png_write_row(png, samples.data() + size_t(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides whether the file
    // was written.
    return std::fclose(f) == 0;
}

class PngStreamTest : public TempFolderTest {
protected:
    // Bands cut wherever the test puts them, on any machine.
    void SetUp() override {
        TempFolderTest::SetUp();
        ForceParallelBands(5);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp, so that the forced bands do not carry over into
        // other tests.
        ForceParallelBands(0);
        TempFolderTest::TearDown();
    }
    // Reads `path` both ways: the same header, return and bytes; whether the route took it.
    bool SameAsLibpng(const std::string& path, const char* name) {
        // The counter is compared before the plain read starts, so only the fast read can change
        // the answer. A mismatch in the results fails the test by itself; the return value says
        // only which way was taken, and each caller states which it expects.
        const int before = decoders::PngStreamReads;
        const Read fast = ReadPng(path, true);
        const bool taken = decoders::PngStreamReads > before;
        const Read plain = ReadPng(path, false);
        EXPECT_EQ(fast.Header, plain.Header) << name;
        EXPECT_EQ(fast.Pixels, plain.Pixels) << name;
        EXPECT_EQ(fast.Width, plain.Width) << name;
        EXPECT_EQ(fast.Height, plain.Height) << name;
        EXPECT_TRUE(fast.Bits == plain.Bits) << name;
        return taken;
    }
};

TEST_F(PngStreamTest, EveryKindReadsAsLibpngReadsIt) {
    // The shapes at the end press on the bands and the row layout: 6000 rows of one pixel, a
    // single row that cannot be shared out, and widths whose rows need padding to 4 bytes.
    const Kind kinds[] = {
        {"RGB, None", 2, 8, PNG_FILTER_NONE},
        {"RGB, Sub", 2, 8, PNG_FILTER_SUB},
        {"RGB, Up", 2, 8, PNG_FILTER_UP},
        {"RGB, Average", 2, 8, PNG_FILTER_AVG},
        {"RGB, Paeth", 2, 8, PNG_FILTER_PAETH},
        {"RGB, every filter", 2, 8},
        {"RGB, 16 bits", 2, 16},
        {"RGBA", 6, 8},
        {"RGBA, 16 bits", 6, 16},
        {"grey", 0, 8},
        {"grey, 16 bits", 0, 16},
        {"grey and alpha", 4, 8},
        {"grey and alpha, 16 bits", 4, 16},
        {"palette with tRNS", 3, 8},
        {"gAMA and cHRM (the pixels as they are)", 2, 8, PNG_ALL_FILTERS, false, false, true},
        {"IDAT chunks of 100 bytes", 2, 8, PNG_ALL_FILTERS, false, false, false, 100},
        {"one pixel wide", 2, 8, PNG_ALL_FILTERS, false, false, false, 0, 1, 6000},
        {"one row", 6, 8, PNG_ALL_FILTERS, false, false, false, 0, 5000, 1},
        {"RGB, rows padded (201 wide)", 2, 8, PNG_ALL_FILTERS, false, false, false, 0, 201, 150},
        {"grey and alpha, rows padded (203 wide)", 4, 8, PNG_ALL_FILTERS, false, false, false, 0, 203, 150},
    };
    for (const Kind& kind : kinds) {
        const std::string path = dir + "k.png";
        // A file that was not written leaves nothing to compare, so this stops the test. A failed
        // comparison lets the remaining kinds run.
        ASSERT_TRUE(WriteKind(path, kind)) << kind.Name;
        EXPECT_TRUE(SameAsLibpng(path, kind.Name)) << kind.Name << ": not read as one stream";
    }
}

// The results are still compared here, so a file the route turns down must also come out as if the
// route had never looked at it.
TEST_F(PngStreamTest, KindsItDoesNotCoverStayWithLibpng) {
    const Kind kinds[] = {
        {"interlaced", 2, 8, PNG_ALL_FILTERS, true},
        {"RGB with a key colour", 2, 8, PNG_ALL_FILTERS, false, true},
        {"grey with a key colour", 0, 8, PNG_ALL_FILTERS, false, true},
        {"4-bit palette", 3, 4},
        {"2-bit grey", 0, 2},
    };
    for (const Kind& kind : kinds) {
        const std::string path = dir + "k.png";
        ASSERT_TRUE(WriteKind(path, kind)) << kind.Name;
        EXPECT_FALSE(SameAsLibpng(path, kind.Name)) << kind.Name << ": read as one stream";
    }
}

// ---- Files put together chunk by chunk ---------------------------------------------------

void Put32(Bytes& to, uint32_t v) {
    // PNG stores its numbers with the high byte first: 300 becomes 0, 0, 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) to.push_back(uint8_t(v >> shift));
}

// A chunk is its length, a type of four letters, the data and a CRC. The length counts the data
// alone, while the CRC covers type and data, which is why `start` is taken after the length. Empty
// data is fine and gives a chunk of 12 bytes.
void PutChunk(Bytes& to, const char* type, const Bytes& data) {
    Put32(to, uint32_t(data.size()));
    const size_t start = to.size();
    to.insert(to.end(), type, type + 4);
    to.insert(to.end(), data.begin(), data.end());
    Put32(to, uint32_t(crc32(0, to.data() + start, uInt(to.size() - start))));
}

Bytes Deflate(const Bytes& data, int windowBits = 15) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so one call with Z_FINISH completes the stream.
    // The unused tail is cut off afterwards.
    Bytes out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// An 8-bit RGB PNG: `rows` (filter bytes included) deflated, in IDAT chunks of 1000 bytes.
struct Built {
    // 300 pixels make rows of 900 bytes, which need no padding. Cases that want padding set 301,
    // which makes 903 bytes padded to 904.
    uint32_t Width = 300, Height = 100;
    Bytes Rows;    // filter byte and samples, row by row
    Bytes Stream;  // the zlib stream of Rows, unless set
    int WindowBits = 15;
    // Build looks only at whether this is empty. The chunk it inserts is a fixed tEXt, whatever
    // the bytes here are.
    Bytes Between;  // a chunk's type to put between the IDAT chunks, when set
    bool IdatAfterEnd = false;
    bool Noisy = false;
};

// Rows of filter None: a smooth pattern that deflates to well under the picture's size
// (the route then gathers the stream in the picture's memory), or noise that deflates
// to more than it (the stream in memory of its own).
Bytes PlainRows(uint32_t width, uint32_t height, bool noisy = false) {
    const Bytes samples = Samples(int(width), int(height), 3, 8);
    const size_t stride = size_t(width) * 3 + 1;
    // Zeroed memory already holds filter None at the start of each row, so the loop fills only the
    // samples after it. `stride` counts that filter byte and the rows of `samples` do not, hence
    // `stride - 1` there.
    Bytes rows(stride * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width * 3; ++x)
            rows[y * stride + 1 + x] = noisy ? samples[y * (stride - 1) + x] : uint8_t(x / 12 + y * 2 + x % 3 * 40 + (samples[y * (stride - 1) + x] & 1));
    return rows;
}

Bytes Build(Built b) {
    // A given Stream wins over Rows, and Rows over the generated pattern. Nothing checks them
    // against Width and Height, which is how the tests make headers that disagree with their data.
    // `b` is a copy, so the caller's is left as it was.
    if (b.Stream.empty()) b.Stream = Deflate(b.Rows.empty() ? PlainRows(b.Width, b.Height, b.Noisy) : b.Rows, b.WindowBits);
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, b.Width);
    Put32(header, b.Height);
    // Depth 8, colour type 2 (RGB), then the standard compression and filter methods and no
    // interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    const size_t chunk = 1000;
    for (size_t at = 0; at < b.Stream.size(); at += chunk) {
        // The extra chunk goes in front of the third IDAT, at byte 2000 of the stream. A stream of
        // 2000 bytes or fewer gets none.
        if (at > 0 && !b.Between.empty() && at / chunk == 2) PutChunk(file, "tEXt", {'a', 0, 'b'});
        PutChunk(file, "IDAT", Bytes(b.Stream.begin() + at, b.Stream.begin() + std::min(b.Stream.size(), at + chunk)));
    }
    if (b.IdatAfterEnd) PutChunk(file, "IDAT", {1, 2, 3, 4});
    PutChunk(file, "IEND", {});
    return file;
}

// Where the IDAT chunks are in a file: the offset of each one's length field.
std::vector<size_t> IdatChunks(const Bytes& file) {
    std::vector<size_t> chunks;
    // The walk starts after the 8-byte signature and moves by 12 bytes plus the data. IHDR holds
    // 13 bytes, so the first IDAT in a file from Build is at 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) chunks.push_back(at);
        at += 12 + size_t(length);
    }
    return chunks;
}

uint32_t LengthAt(const Bytes& file, size_t at) {
    return uint32_t(file[at]) << 24 | uint32_t(file[at + 1]) << 16 | uint32_t(file[at + 2]) << 8 | file[at + 3];
}

// The CRC of the chunk at `at` made right again after its data changed.
void MendCrc(Bytes& file, size_t at) {
    const uint32_t length = LengthAt(file, at);
    // The CRC runs from the type, 4 bytes in, over 4 + length bytes and is stored straight after
    // them. The length field is trusted, so only the data may have been changed.
    const uint32_t crc = uint32_t(crc32(0, &file[at + 4], 4 + length));
    for (int i = 0; i < 4; ++i) file[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition, so the file is closed even after a short write.
    return std::fclose(f) == 0 && written;
}

TEST_F(PngStreamTest, SoundFilesBuiltByHandAreReadAsOneStream) {
    Built noisy;
    noisy.Noisy = true;
    Built padded;
    padded.Width = 301;
    for (const Built& b : {Built{}, noisy, padded}) {
        const std::string path = dir + "sound.png";
        ASSERT_TRUE(WriteBytes(path, Build(b)));
        EXPECT_TRUE(SameAsLibpng(path, "sound"));
        // Two reads that fail alike would also count as the same, so success is asked for
        // separately.
        const Read r = ReadPng(path, true);
        EXPECT_TRUE(r.Pixels);
    }
}

TEST_F(PngStreamTest, DamagedAndUnusualFilesAreLeftToLibpng) {
    const Bytes sound = Build({});
    const std::vector<size_t> chunks = IdatChunks(sound);
    // Later cases take the chunk at index 3, and the middle chunk has to be a different one from
    // the last.
    ASSERT_GE(chunks.size(), 5u);
    const size_t middle = chunks[chunks.size() / 2], last = chunks.back();
    struct Case {
        const char* Name;
        Bytes File;
    };
    std::vector<Case> cases;
    {
        Bytes f(sound.begin(), sound.begin() + long(sound.size() * 6 / 10));
        cases.push_back({"cut short in the IDAT chunks", f});
    }
    {
        Bytes f = sound;
        // The CRC follows 8 bytes of length and type and then the data, so this flips one bit in
        // its first byte and leaves the stream intact.
        f[middle + 8 + LengthAt(f, middle)] ^= 1;
        cases.push_back({"a middle IDAT's CRC wrong", f});
    }
    {
        Bytes f = sound;
        f[last + 8 + LengthAt(f, last)] ^= 1;
        cases.push_back({"the last IDAT's CRC wrong", f});
    }
    {
        Bytes f = sound;
        // The mask runs from 0x5A to 0x99 and is never 0, so each of the 64 bytes really changes.
        // With the CRC mended, only the inflating can notice the damage.
        for (size_t i = 0; i < 64; ++i) f[middle + 8 + 100 + i] ^= uint8_t(0x5A + i);
        MendCrc(f, middle);
        cases.push_back({"the zlib stream damaged (the CRC right)", f});
    }
    {
        Bytes f = sound;
        // A zlib stream ends with its Adler-32, so the last data byte of the last IDAT is part of
        // that checksum. The compressed rows stay good.
        f[last + 8 + LengthAt(f, last) - 1] ^= 1;
        MendCrc(f, last);
        cases.push_back({"the Adler-32 wrong (the CRC right)", f});
    }
    {
        Built b;
        b.Rows = PlainRows(b.Width, b.Height);
        // A row takes 901 bytes with its filter byte, so this is the start of row 50, at 45050.
        // PNG defines filters 0 to 4 only.
        b.Rows[50 * (b.Width * 3 + 1)] = 5;
        cases.push_back({"a row's filter byte 5", Build(b)});
    }
    {
        Built b;
        b.Width = 301;  // rows padded by a byte
        Bytes f = Build(b);
        const size_t chunk = IdatChunks(f)[3];
        f[chunk + 8 + LengthAt(f, chunk)] ^= 1;
        cases.push_back({"an IDAT's CRC wrong, rows padded", f});
    }
    {
        Built b;
        b.Width = 301;
        b.Rows = PlainRows(b.Width, b.Height);
        b.Rows[70 * (b.Width * 3 + 1)] = 9;
        cases.push_back({"a row's filter byte 9, rows padded", Build(b)});
    }
    {
        Built b;
        b.Width = 301, b.Noisy = true;  // the stream larger than the picture
        Bytes f = Build(b);
        const size_t chunk = IdatChunks(f)[3];
        f[chunk + 8 + LengthAt(f, chunk)] ^= 1;
        cases.push_back({"an IDAT's CRC wrong, the stream larger than the picture", f});
    }
    {
        Built b;
        b.Rows = PlainRows(b.Width, b.Height + 1);
        cases.push_back({"a row more than the header says", Build(b)});
    }
    {
        Built b;
        b.Rows = PlainRows(b.Width, b.Height);
        // The stream is complete and its checksum right. It is the last row that comes out 10
        // bytes short.
        b.Rows.resize(b.Rows.size() - 10);
        cases.push_back({"ten bytes fewer than the rows", Build(b)});
    }
    {
        Built b;
        b.IdatAfterEnd = true;
        cases.push_back({"an IDAT chunk after the stream's end", Build(b)});
    }
    {
        Built b;
        b.Between = {'t'};
        cases.push_back({"a tEXt chunk between the IDAT chunks", Build(b)});
    }
    {
        Built b;
        b.WindowBits = 9;
        cases.push_back({"a zlib window of 512 bytes", Build(b)});
    }
    {
        Built b;
        b.Width = 8000, b.Height = 8000;
        // The header promises 192,000,000 bytes of samples, and the stream inflates to 72,003.
        b.Stream = Deflate(PlainRows(8000, 3));
        cases.push_back({"8000 x 8000 declared, three rows' data", Build(b)});
    }
    {
        Built b;
        // The pixel count, 4,294,836,225, just fits in 32 unsigned bits, but not in a signed int,
        // and three bytes a pixel pass both.
        b.Width = 65535, b.Height = 65535;
        b.Stream = Deflate(PlainRows(10, 1));
        cases.push_back({"65535 x 65535 declared", Build(b)});
    }
    {
        Built b;
        // The width is past what 16 bits can hold, while the picture as a whole stays small.
        b.Width = 70000, b.Height = 2;
        b.Stream = Deflate(PlainRows(10, 1));
        cases.push_back({"70000 pixels wide", Build(b)});
    }
    for (const Case& c : cases) {
        const std::string path = dir + "d.png";
        ASSERT_TRUE(WriteBytes(path, c.File)) << c.Name;
        EXPECT_FALSE(SameAsLibpng(path, c.Name)) << c.Name << ": read as one stream";
    }
}

// libpng's interlaced passes each write their own pixels of a row: in a file that ends in
// a later pass, the pixels not reached are black, whatever the memory held before.
TEST_F(PngStreamTest, InterlacedFileCutShortLeavesTheUnreadPixelsBlack) {
    const std::string whole = dir + "i.png", cut = dir + "cut.png";
    for (const Kind& kind : {Kind{"RGB", 2, 8, PNG_ALL_FILTERS, true}, Kind{"grey", 0, 8, PNG_ALL_FILTERS, true}}) {
        ASSERT_TRUE(WriteKind(whole, kind));
        std::FILE* f = std::fopen(whole.c_str(), "rb");
        // One MiB is ample: the largest of these pictures has 90,000 bytes of samples before
        // compression.
        Bytes bytes(1 << 20);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        bytes.resize(bytes.size() * 3 / 4);  // into the last pass, which holds half the pixels
        ASSERT_TRUE(WriteBytes(cut, bytes));
        // The two fills differ in every bit, so a byte that the read never wrote cannot match
        // between the two results.
        const Read a = ReadPng(cut, true, 0x5A), b = ReadPng(cut, true, 0xA5);
        // Without a header both results would be empty and so equal, and the comparison below
        // would prove nothing.
        EXPECT_TRUE(a.Header) << kind.Name;
        EXPECT_TRUE(a.Bits == b.Bits) << kind.Name << ": the memory's bytes show through";
    }
}

}  // namespace
