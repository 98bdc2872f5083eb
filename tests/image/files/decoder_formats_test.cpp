// The decoders on the files users bring: BMPs of every depth, packing and header, CMYK
// and YCCK JPEGs, and hostile files that declare more than they hold.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder_test.h"
#include "decode.h"
#include "image/files/hostile_jpegs.h"
#include "jpeg_census.h"
#include "jpeg_eighth.h"
#include "parallel_rows.h"
#include "image/fixtures.h"
#include "image/format_fixtures.h"
#include "image/pixel_model.h"
#include "picture_files.h"

namespace {

using namespace fixtures;

class Decoders : public TempFolderTest {
protected:
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(WriteBytes(dir + name, bytes));
        return dir + name;
    }
};

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(uint8_t(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return bytes;
}

uint32_t Colour(const ZIsm& im, int x, int y) {
    uint8_t bgr[3];
    EXPECT_TRUE(im.ReadSpanRGB(x, x, y, bgr));
    return uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

// ---- BMP depths: the program asks for 24 bits where the file has 32 or 16 -------------

struct DepthCase {
    const char* Name;
    int Bits;
    uint32_t Compression;
    uint32_t HeaderSize;
    std::vector<uint32_t> Masks;  // red, green, blue as stored; empty for the plain layouts
    bool TopDown;
    int PluginType;  // the type the per-format plug-in delivers, at the file's own depth
};

TEST_F(Decoders, BmpDepthsArriveAsTrueColourThroughTheCommonDecoder) {
    const DepthCase cases[] = {
        {"32 bits", 32, 0, 40, {}, false, 8},
        {"32 bits top-down", 32, 0, 40, {}, true, 8},
        {"32 bits, masks after the header", 32, 3, 40, {0x0000FF00, 0x00FF0000, 0xFF000000}, false, 8},
        {"32 bits, masks in a version 5 header", 32, 3, 124, {0xFF0000, 0xFF00, 0xFF}, false, 8},
        {"16 bits 5-5-5", 16, 0, 40, {}, false, 6},
        {"16 bits 5-6-5", 16, 3, 40, {0xF800, 0x7E0, 0x1F}, false, 7},
        {"24 bits", 24, 0, 40, {}, false, 1},
    };
    const int width = 5, height = 3;
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint32_t> masks = c.Masks;
        if (masks.empty()) masks = c.Bits == 16 ? std::vector<uint32_t>{0x7C00, 0x3E0, 0x1F} : std::vector<uint32_t>{0xFF0000, 0xFF00, 0xFF};
        // Channel k of pixel (x, y): a raw value within its mask, and what it reads as.
        auto raw = [&](int x, int y, int k) {
            uint32_t shift = 0;
            while (!((masks[size_t(k)] >> shift) & 1)) ++shift;
            const uint32_t maximum = masks[size_t(k)] >> shift;
            return std::pair<uint32_t, uint32_t>{uint32_t(x * 37 + y * 11 + k * 5) % (maximum + 1), maximum};
        };
        const int bytes = c.Bits / 8;
        const size_t rowBytes = (size_t(c.Bits) * width + 31) / 32 * 4;
        BmpParts parts{width, c.TopDown ? -height : height, c.Bits, c.Compression, c.HeaderSize, {}, c.Masks, {}};
        parts.Pixels.assign(rowBytes * height, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t word = 0;
                for (int k = 0; k < 3; ++k) {
                    uint32_t shift = 0;
                    while (!((masks[size_t(k)] >> shift) & 1)) ++shift;
                    word |= raw(x, y, k).first << shift;
                }
                const int fileRow = c.TopDown ? y : height - 1 - y;
                for (int b = 0; b < bytes; ++b) parts.Pixels[size_t(fileRow) * rowBytes + size_t(x * bytes + b)] = uint8_t(word >> (8 * b));
            }
        const std::string path = Write("d.bmp", BmpFile(parts));
        ZIsm common, plugin;
        ASSERT_TRUE(LoadWithCommonDecoder(common, path));
        EXPECT_EQ(common.ImageType, ZISM_24BIT);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint32_t expected = 0;
                for (int k = 0; k < 3; ++k) {
                    const auto [value, maximum] = raw(x, y, k);
                    expected |= (value * 255 / maximum) << (16 - 8 * k);
                }
                ASSERT_EQ(Colour(common, x, y), expected) << x << "," << y;
            }
        ASSERT_TRUE(LoadWithDecoder(plugin, path, "wbqbmp32.so"));
        EXPECT_EQ(plugin.ImageType, c.PluginType);
    }
}

// ---- Run-length packed BMPs ------------------------------------------------------------

struct PackedCase {
    const char* Name;
    int Bits;  // 8: run-length 8-bit, 4: run-length 4-bit
    int Width;
    std::vector<const char*> Rows;  // the expected indices, one hex digit a pixel, top row first
    std::vector<uint8_t> Stream;
};

const std::vector<PackedCase>& PackedCases() {
    static const std::vector<PackedCase> cases = {
        {"runs, a padded literal run, line ends and the end", 8, 4, {"4400", "1239", "5557"},
         {3, 5, 1, 7, 0, 0, 0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 2, 4, 0, 1}},
        {"a move skips pixels and rows", 8, 4, {"0000", "0008", "1000"}, {1, 1, 0, 2, 2, 1, 1, 8, 0, 1}},
        {"a run past the row's end stops at it", 8, 4, {"4000", "3333"}, {10, 3, 0, 0, 1, 4, 0, 1}},
        {"a literal run past the row's end stops at it", 8, 4, {"a000", "1234"}, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 1, 10, 0, 1}},
        {"a move past the top ends the picture", 8, 4, {"0000", "2000"}, {1, 2, 0, 2, 0, 5, 1, 3}},
        {"a move past the right edge writes nothing", 8, 4, {"6000", "0000"}, {0, 2, 255, 0, 1, 5, 0, 0, 1, 6}},
        {"line ends past the top end the picture", 8, 2, {"10"}, {1, 1, 0, 0, 0, 0, 1, 2}},
        {"a literal run cut by the file's end", 8, 4, {"3000"}, {1, 3, 0, 5, 1, 2}},
        {"a stream without its end", 8, 3, {"000", "440"}, {2, 4}},
        {"4-bit runs alternate two indices", 4, 5, {"34500", "12121"}, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1}},
        {"a 4-bit literal run padded to 16 bits", 4, 6, {"12345f"}, {0, 5, 0x12, 0x34, 0x50, 0, 1, 0xF0, 0, 1}},
        {"a 4-bit run past the row's end", 4, 3, {"aba"}, {9, 0xAB, 0, 1}},
        {"a 4-bit move", 4, 4, {"0cd0", "0000"}, {0, 2, 1, 1, 2, 0xCD, 0, 1}},
    };
    return cases;
}

BmpParts PackedParts(const PackedCase& c) {
    BmpParts parts{c.Width, int(c.Rows.size()), c.Bits, uint32_t(c.Bits == 8 ? 1 : 2), 40, {}, {}, c.Stream};
    for (int i = 0; i < 16; ++i) parts.Palette.push_back(uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i));
    return parts;
}

TEST_F(Decoders, RunLengthBmpsThroughEveryRoute) {
    for (const PackedCase& c : PackedCases()) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("p.bmp", BmpFile(PackedParts(c)));
        ZIsm plugin, common, any;
        ASSERT_TRUE(LoadWithDecoder(plugin, path, "wbqbmp32.so"));
        ASSERT_TRUE(LoadWithCommonDecoder(common, path));
        ASSERT_TRUE(LoadFile(any, path));
        for (const ZIsm* im : {&plugin, &common, &any}) {
            EXPECT_EQ(im->ImageType, c.Bits == 8 ? ZISM_8BIT_COLOUR : ZISM_4BIT_COLOUR);
            ASSERT_EQ(im->Width(), c.Width);
            ASSERT_EQ(im->Height, int(c.Rows.size()));
            EXPECT_EQ(im->Palette[3].rgbRed, 48);
            EXPECT_EQ(im->Palette[3].rgbGreen, 207);
            for (int y = 0; y < im->Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    ASSERT_EQ(ModelGet(*im, x, y), uint64_t(std::stoi(std::string(1, c.Rows[size_t(y)][x]), nullptr, 16)))
                        << x << "," << y;
        }
    }
}

// The decoder writes into a block with guard bytes after the picture: a hostile stream
// must leave them alone.
TEST_F(Decoders, RunLengthCodesStayInsideTheRows) {
    std::vector<PackedCase> hostile = PackedCases();
    hostile.push_back({"runs and moves far past everything", 8, 3, {"000", "000"},
                       {255, 1, 0, 2, 255, 255, 0, 255, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 9}});
    hostile.push_back({"4-bit literal longer than the row", 4, 3, {"123"}, {0, 255, 0x12, 0x34, 0x56}});
    for (const PackedCase& c : hostile) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("h.bmp", BmpFile(PackedParts(c)));
        const int rows = int(c.Rows.size());
        const int64_t rowBytes = (int64_t(c.Bits) * c.Width + 31) / 32 * 4;
        const size_t size = 40 + size_t(rowBytes) * size_t(rows);
        std::vector<uint8_t> block(size + 256, 0xEE);
        BITMAPINFOHEADER header{40, c.Width, rows, 1, uint16_t(c.Bits), 0, 0, 0, 0, 0, 0};
        std::memcpy(block.data(), &header, sizeof header);
        StorageDesc storage{};
        storage.Size = uint32_t(size);
        storage.Kind = WBQ_STORAGE_ADDRESS;
        storage.Where.Address = block.data();
        decoders::Target target;
        ASSERT_TRUE(decoders::MakeTarget(&storage, 40, target));
        const int fd = open(path.c_str(), O_RDONLY);
        decoders::Source source{fd, int64_t(BmpFile(PackedParts(c)).size())};
        EXPECT_TRUE(decoders::BmpFormat().ReadPixels(source, target));
        close(fd);
        for (size_t i = size; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE) << i;
    }
}

TEST_F(Decoders, OldestBmpHeaderWithThreeBytePaletteEntries) {
    struct Case {
        const char* Name;
        int Bits, Width, Height;
        std::vector<uint32_t> Palette;
        std::vector<uint8_t> Pixels;       // stored rows, bottom first
        std::vector<uint32_t> Expected;    // colours, top row first
    };
    const Case cases[] = {
        {"8 bits, fewer entries than the depth allows", 8, 3, 2, {0x000000, 0x102030, 0x405060, 0xA0B0C0},
         {0, 1, 2, 0, 3, 2, 1, 0}, {0xA0B0C0, 0x405060, 0x102030, 0x000000, 0x102030, 0x405060}},
        {"1 bit", 1, 3, 1, {0x112233, 0xFFEEDD}, {0xA0, 0, 0, 0}, {0xFFEEDD, 0x112233, 0xFFEEDD}},
        {"4 bits", 4, 3, 1, {0, 0x010203, 0x040506}, {0x12, 0x10, 0, 0}, {0x010203, 0x040506, 0x010203}},
        {"24 bits", 24, 2, 1, {}, {0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0}, {0x112233, 0x445566}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("core.bmp", BmpFile({c.Width, c.Height, c.Bits, 0, 12, c.Palette, {}, c.Pixels}));
        ZIsm plugin, common;
        ASSERT_TRUE(LoadWithDecoder(plugin, path, "wbqbmp32.so"));
        ASSERT_TRUE(LoadWithCommonDecoder(common, path));
        for (ZIsm* im : {&plugin, &common}) {
            ASSERT_EQ(im->Width(), c.Width);
            ASSERT_EQ(im->Height, c.Height);
            for (int i = 0; i < int(c.Expected.size()); ++i)
                ASSERT_EQ(Colour(*im, i % c.Width, i / c.Width), c.Expected[size_t(i)]) << i;
        }
    }
}

TEST_F(Decoders, DamagedBmpHeadersAreRefused) {
    const PackedCase& packed = PackedCases()[0];
    struct Case {
        const char* Name;
        BmpParts Parts;
    };
    BmpParts topDownPacked = PackedParts(packed);
    topDownPacked.Height = -topDownPacked.Height;
    BmpParts packedWrongDepth = PackedParts(packed);
    packedWrongDepth.Compression = 2;  // 4-bit packing of an 8-bit picture
    BmpParts noStream = PackedParts(packed);
    noStream.Pixels.clear();
    BmpParts shortRows{4, 4, 24, 0, 40, {}, {}, std::vector<uint8_t>(47, 0)};
    BmpParts coreOf32{2, 2, 32, 0, 12, {}, {}, std::vector<uint8_t>(16, 0)};
    BmpParts tinyHeader{2, 2, 24, 0, 8, {}, {}, std::vector<uint8_t>(64, 0)};
    for (const Case& c : {Case{"a run-length picture stored top-down", topDownPacked},
                          Case{"a packing that does not fit the depth", packedWrongDepth},
                          Case{"a packed picture without its stream", noStream},
                          Case{"rows cut short", shortRows},
                          Case{"the oldest header with 32 bits", coreOf32},
                          Case{"a header of 8 bytes", tinyHeader}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("bad.bmp", BmpFile(c.Parts));
        ZIsm im;
        EXPECT_FALSE(LoadWithDecoder(im, path, "wbqbmp32.so"));
        EXPECT_FALSE(LoadWithCommonDecoder(im, path));
    }
}

// ---- CMYK and YCCK JPEGs --------------------------------------------------------------

TEST_F(Decoders, InkJpegsBecomeTrueColour) {
    // Blocks of 8 x 8 pixels of one stored CMYK value each, read as ImageMagick reads them:
    // the samples inverted (255 no ink), R = C K / 255, G = M K / 255, B = Y K / 255.
    const uint8_t blocks[][4] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {40, 120, 200, 60}, {200, 30, 90, 128}, {255, 255, 255, 255},
                                 {255, 128, 0, 255}};
    const int count = int(std::size(blocks)), width = 8 * count, height = 8;
    std::vector<uint8_t> cmyk(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) std::memcpy(&cmyk[(size_t(y) * width + x) * 4], blocks[x / 8], 4);
    struct Case {
        const char* Name;
        bool Ycck, Adobe;
    };
    for (const Case& c : {Case{"CMYK with the Adobe marker", false, true}, Case{"CMYK without a marker", false, false},
                          Case{"YCCK", true, true}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "ink.jpg";
        ASSERT_TRUE(WriteInkJpeg(path, cmyk, width, height, c.Ycck, c.Adobe));
        ZIsm common, plugin;
        ASSERT_TRUE(LoadWithCommonDecoder(common, path));
        ASSERT_TRUE(LoadWithDecoder(plugin, path, "wbqjpg32.so"));
        for (const ZIsm* im : {&common, &plugin}) {
            ASSERT_EQ(im->ImageType, ZISM_24BIT);
            ASSERT_EQ(im->Width(), width);
            for (int b = 0; b < count; ++b) {
                const uint32_t got = Colour(*im, 8 * b + 3, 4);
                const unsigned k = blocks[b][3];
                for (int channel = 0; channel < 3; ++channel) {
                    const int expected = int((blocks[b][channel] * k + 127) / 255);
                    EXPECT_NEAR(int(got >> (16 - 8 * channel) & 255), expected, 2) << "block " << b << " channel " << channel;
                }
            }
        }
    }
}

// A cut CMYK file keeps the rows it holds; the decoder stops where its data ends, so a tiny
// file declaring a tall picture costs no more than its rows.
TEST_F(Decoders, CutInkJpegKeepsItsRowsAndStops) {
    const int width = 16, height = 2048;
    std::vector<uint8_t> cmyk(size_t(width) * height * 4);
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = uint8_t(i % 4 == 3 ? 255 : 100 + (i / (4 * 16 * 64)) % 100);
    ASSERT_TRUE(WriteInkJpeg(dir + "whole.jpg", cmyk, width, height, false, true));
    std::vector<uint8_t> bytes = ReadBytes(dir + "whole.jpg");
    bytes.resize(bytes.size() / 4);
    const std::string path = Write("cut.jpg", bytes);
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, path));
    ASSERT_EQ(im.Height, height);
    EXPECT_NEAR(int(Colour(im, 5, 0) & 255), 100, 2);
    EXPECT_EQ(Colour(im, 5, height - 1), 0u);
}

// At 1/8 the decoder works in the file's own buffer; a file it gives up on after that
// (its data stop early, a restart marker where the file has no restarts) is read again
// and decoded by libjpeg, to the very picture libjpeg-turbo makes of it at 1/8.
TEST_F(Decoders, JpegGivenUpAtAnEighthIsReadAgainByLibjpeg) {
    const int width = 640, height = 480;
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, Pattern(width, height).data(), width, width * 3, height, TJPF_BGR, &jpeg, &size,
                          TJSAMP_420, 90, 0), 0);
    const std::vector<uint8_t> whole(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(whole.size() * 2 / 3));
    std::vector<uint8_t> marked = whole;
    // A restart marker in the middle of the data (after a byte that is not 0xFF).
    size_t at = marked.size() / 2;
    while (marked[at] == 0xFF || marked[at - 1] == 0xFF || marked[at + 1] == 0xFF) ++at;
    marked.insert(marked.begin() + long(at), {0xFF, 0xD3});
    struct Case {
        const char* Name;
        const std::vector<uint8_t>& File;
    };
    for (const Case& c : {Case{"whole", whole}, Case{"cut", cut}, Case{"restart_marker", marked}}) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("eighth.jpg", c.File);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const decoders::Source source{fd, int64_t(c.File.size())};
        decoders::Info info;
        ASSERT_TRUE(decoders::JpegFormat().ReadHeaderScaled(source, info, 1));
        ASSERT_EQ(info.Width, width / 8);
        decoders::Target t;
        t.Width = info.Width, t.Height = info.Height, t.BitCount = 24, t.RowBytes = (t.Width * 3 + 3) / 4 * 4;
        std::vector<uint8_t> got(size_t(t.RowBytes) * size_t(t.Height), 0x55);
        t.Bits = got.data();
        ASSERT_TRUE(decoders::JpegFormat().ReadPixelsScaled(source, t, 1));
        close(fd);
        std::vector<uint8_t> want(got.size(), 0x55);
        tjhandle d = tjInitDecompress();
        if (tjDecompress2(d, c.File.data(), static_cast<unsigned long>(c.File.size()), want.data(), t.Width,
                          int(t.RowBytes), t.Height, TJPF_BGR, TJFLAG_BOTTOMUP) != 0) {
            EXPECT_EQ(tjGetErrorCode(d), TJERR_WARNING);
        }
        tjDestroy(d);
        EXPECT_TRUE(got == want);
    }
}

// A grainy photo read at 1/8 gives libjpeg-turbo's own 1/8 picture on any number of
// threads (its data cut into that many pieces, or one), so the show's pictures do not
// depend on the cores of the machine.
TEST_F(Decoders, JpegAtAnEighthIsTheSameOnAnyNumberOfThreads) {
    const int width = 1600, height = 1200;
    std::vector<uint8_t> bgr = Pattern(width, height);
    uint32_t noise = 1;
    for (uint8_t& v : bgr) {
        noise = noise * 1664525u + 1013904223u;
        v = uint8_t(std::clamp(int(v) + int(noise >> 27) - 16, 0, 255));
    }
    const struct {
        const char* Name;
        int Sampling;
    } codings[] = {{"420", TJSAMP_420}, {"422", TJSAMP_422}, {"444", TJSAMP_444}, {"grey", TJSAMP_GRAY}};
    for (const auto& coding : codings) {
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(tj, bgr.data(), width, width * 3, height, TJPF_BGR, &jpeg, &size, coding.Sampling, 92, 0), 0);
        const std::string path = Write("grain.jpg", std::vector<uint8_t>(jpeg, jpeg + size));
        tjFree(jpeg);
        tjDestroy(tj);
        ASSERT_GT(size, 4u * 64 * 1024);  // data enough for pieces on several threads
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const decoders::Source source{fd, int64_t(size)};
        decoders::Info info;
        ASSERT_TRUE(decoders::JpegFormat().ReadHeaderScaled(source, info, 1));
        const auto read = [&](bool eighth, int threads) {
            decoders::JpegEighthRoute = eighth;
            LimitParallelThreads(threads);
            decoders::Target t;
            t.Width = info.Width, t.Height = info.Height, t.BitCount = info.Type == ZISM_24BIT ? 24 : 8;
            t.RowBytes = (t.Width * t.BitCount / 8 + 3) / 4 * 4;
            std::vector<uint8_t> rows(size_t(t.RowBytes) * size_t(t.Height), 0x55);
            t.Bits = rows.data();
            EXPECT_TRUE(decoders::JpegFormat().ReadPixelsScaled(source, t, 1));
            decoders::JpegEighthRoute = true;
            LimitParallelThreads(0);
            return rows;
        };
        const std::vector<uint8_t> want = read(false, 1);
        for (int threads : {1, 2, 3, 16}) {
            SCOPED_TRACE(testing::Message() << coding.Name << ", " << threads << " threads");
            EXPECT_TRUE(read(true, threads) == want);
        }
        close(fd);
    }
}

// ---- Files that declare more than they hold -------------------------------------------

// A progressive JPEG is decoded whole before its rows: one whose scans are too small to
// hold a bit for each block of the picture it declares is refused before anything is
// allocated. What counts is the scans' coded bytes, not the file's length.
TEST_F(Decoders, ProgressiveJpegMustHoldABitABlock) {
    const int side = 1024;  // 16384 blocks: at least 2048 bytes
    const std::vector<uint8_t> bgr = Pattern(side, side);
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(tj, bgr.data(), side, side * 3, side, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, TJFLAG_PROGRESSIVE), 0);
    const std::vector<uint8_t> whole(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    ASSERT_GT(whole.size(), 4096u);
    // The first scan's coded data begins after its header.
    size_t data = 2;
    while (data + 4 <= whole.size() && !(whole[data] == 0xFF && whole[data + 1] == 0xDA))
        data += 2 + (size_t(whole[data + 2]) << 8 | whole[data + 3]);
    ASSERT_LT(data + 4, whole.size());
    data += 2 + (size_t(whole[data + 2]) << 8 | whole[data + 3]);
    struct Case {
        size_t Bytes;
        bool Read;
    };
    for (const Case& c : {Case{whole.size(), true}, Case{data + 2048, true}, Case{data + 2047, false}, Case{2048, false},
                          Case{1200, false}}) {
        SCOPED_TRACE(c.Bytes);
        const std::string path = Write("p.jpg", std::vector<uint8_t>(whole.begin(), whole.begin() + long(c.Bytes)));
        ZIsm im;
        EXPECT_EQ(LoadWithCommonDecoder(im, path), c.Read);
    }
}

// Files that would cost minutes (thousands of refinement scans) or gigabytes (a huge
// picture with no data, or comment padding around one empty scan) are refused by their
// header, before a picture is made for them or a scan is decoded, at every scale.
TEST_F(Decoders, HostileJpegsAreRefusedByTheirHeader) {
    const struct {
        const char* Name;
        hostile::Bytes File;
    } files[] = {
        {"bomb-8192.jpg", hostile::ScanBomb(8192, 131200)},
        {"bomb-2048.jpg", hostile::ScanBomb(2048, 600000)},
        {"header-only.jpg", hostile::HeaderOnly(16384, 16384)},
        {"padded.jpg", hostile::PaddedProgressive()},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        const std::string path = Write(f.Name, f.File);
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const decoders::Source source{fd, int64_t(f.File.size())};
        decoders::Info info;
        const bool header = decoders::JpegFormat().ReadHeader(source, info);
        bool scaled = false;
        for (int scale : {1, 2, 4}) scaled = scaled || decoders::JpegFormat().ReadHeaderScaled(source, info, scale);
        close(fd);
        ASSERT_FALSE(header);  // (not decoded when it is not refused: that would take minutes)
        ASSERT_FALSE(scaled);
        ZIsm im;
        EXPECT_FALSE(LoadWithCommonDecoder(im, path));
        EXPECT_FALSE(im.HasPicture());
    }
}

// An HEIF whose nclx colour values libheif does not know (found by fuzzing): libheif makes
// the colour record and then reports an error; the record is freed all the same (the
// sanitizer build's leak check sees it).
TEST_F(Decoders, AnHeifColourRecordRefusedByLibheifIsFreed) {
    const char* data = std::getenv("BRISU_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(data) + "/heif/nclx-unknown-primaries.heic";
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    const decoders::Source source{fd, int64_t(info.st_size)};
    ASSERT_NE(decoders::HeifFormat().ReadColour, nullptr);
    ColourDescription colour;
    decoders::HeifFormat().ReadColour(source, colour);
    close(fd);
}

// The bounds on a file's scans, at their edges: scans coding 64 times the blocks of a large
// picture, or 1000 scans of a small one; and data enough for one bit a block.
TEST_F(Decoders, ScanWorkAndDataBounds) {
    using decoders::CensusVerdict;
    struct Case {
        int Side;
        size_t Refinements, Bytes;
        CensusVerdict Verdict;
    } cases[] = {
        {8192, 63, 2100, CensusVerdict::Accept},   // 64 scans of 1 M blocks
        {8192, 64, 2100, CensusVerdict::Refuse},   // 65
        {8192, 63, 2000, CensusVerdict::Refuse},   // 4 + 63 x 2000 bytes: under a bit a block
        {64, 999, 1, CensusVerdict::Accept},       // 1000 scans of 64 blocks
        {64, 1000, 1, CensusVerdict::Refuse},      // 1001
        {256, 1, 1, CensusVerdict::Refuse},        // 5 bytes for 1024 blocks
        {256, 1, 124, CensusVerdict::Accept},      // 128 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Side << " " << c.Refinements << " " << c.Bytes);
        const hostile::Bytes file = hostile::RefinedScans(c.Side, c.Refinements, c.Bytes);
        const decoders::JpegCensus census = decoders::TakeJpegCensus(file.data(), file.size());
        EXPECT_EQ(census.Scans, int64_t(c.Refinements) + 1);
        EXPECT_EQ(census.EntropyBytes, int64_t(4 + c.Refinements * c.Bytes));
        EXPECT_EQ(decoders::JudgeJpegCensus(census, true), c.Verdict);
        // From the file's first part only, a progressive file is never judged good.
        EXPECT_NE(decoders::JudgeJpegCensus(census, false), CensusVerdict::Accept);
    }
    // A photo as encoders make it, progressive or not, and one cut to a tenth.
    const std::vector<uint8_t> bgr = Pattern(512, 384);
    for (int flags : {0, TJFLAG_PROGRESSIVE}) {
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        ASSERT_EQ(tjCompress2(tj, bgr.data(), 512, 512 * 3, 384, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, flags), 0);
        const std::vector<uint8_t> photo(jpeg, jpeg + size);
        tjFree(jpeg);
        tjDestroy(tj);
        const decoders::JpegCensus census = decoders::TakeJpegCensus(photo.data(), photo.size());
        EXPECT_EQ(census.Progressive, flags != 0);
        EXPECT_LE(census.Scans, 12);
        EXPECT_EQ(decoders::JudgeJpegCensus(census, true), CensusVerdict::Accept);
        const decoders::JpegCensus cut = decoders::TakeJpegCensus(photo.data(), photo.size() / 10);
        EXPECT_EQ(decoders::JudgeJpegCensus(cut, true), CensusVerdict::Accept);
    }
}

// A little-endian TIFF of one sample (grey) or three (RGB) of 8 bits, its strips given as
// (offset into the data that follows the directory, byte count).
std::vector<uint8_t> TinyTiff(int width, int height, int samples, int compression, int rowsPerStrip,
                              const std::vector<std::pair<uint32_t, uint32_t>>& strips, const std::vector<uint8_t>& data) {
    struct Entry {
        uint16_t Tag, Kind;
        uint32_t Count, Value;
    };
    const uint32_t entries = 10, ifd = 8;
    const uint32_t extra = ifd + 2 + entries * 12 + 4;  // arrays after the directory
    const uint32_t strips_ = uint32_t(strips.size());
    const uint32_t offsetsAt = extra, countsAt = extra + 4 * strips_, bitsAt = extra + 8 * strips_;
    const uint32_t dataAt = bitsAt + 8;
    const std::vector<Entry> directory = {
        {256, 4, 1, uint32_t(width)},
        {257, 4, 1, uint32_t(height)},
        {258, 3, uint32_t(samples), samples == 1 ? 8u : bitsAt},
        {259, 3, 1, uint32_t(compression)},
        {262, 3, 1, samples == 1 ? 1u : 2u},
        {273, 4, strips_, strips_ == 1 ? dataAt + strips[0].first : offsetsAt},
        {277, 3, 1, uint32_t(samples)},
        {278, 4, 1, uint32_t(rowsPerStrip)},
        {279, 4, strips_, strips_ == 1 ? strips[0].second : countsAt},
        {284, 3, 1, 1},
    };
    std::vector<uint8_t> file(dataAt, 0);
    auto put = [&](uint32_t at, uint32_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) file[at + uint32_t(b)] = uint8_t(value >> (8 * b));
    };
    file[0] = file[1] = 'I';
    put(2, 42, 2);
    put(4, ifd, 4);
    put(ifd, entries, 2);
    for (uint32_t i = 0; i < entries; ++i) {
        const Entry& e = directory[i];
        const uint32_t at = ifd + 2 + 12 * i;
        put(at, e.Tag, 2);
        put(at + 2, e.Kind, 2);
        put(at + 4, e.Count, 4);
        put(at + 8, e.Value, e.Kind == 3 && e.Count == 1 ? 2 : 4);
    }
    for (uint32_t i = 0; i < strips_; ++i) put(offsetsAt + 4 * i, dataAt + strips[i].first, 4), put(countsAt + 4 * i, strips[i].second, 4);
    for (int i = 0; i < 3; ++i) put(bitsAt + 2 * uint32_t(i), 8, 2);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

TEST_F(Decoders, TiffStripsMustHoldThePicture) {
    const std::vector<uint8_t> sixteen(16, 7), junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        bool HeaderRead, PixelsRead;
    };
    const Case cases[] = {
        {"a whole strip", TinyTiff(4, 4, 1, 1, 4, {{0, 16}}, sixteen), true, true},
        {"two strips", TinyTiff(4, 4, 1, 1, 2, {{0, 8}, {8, 8}}, sixteen), true, true},
        // libtiff mends the count of a lone plain strip from the rows it must hold.
        {"a lone strip counted past the file's end, its rows all there", TinyTiff(4, 4, 1, 1, 4, {{0, 17}}, sixteen), true, true},
        {"a lone strip too short for its rows", TinyTiff(4, 4, 1, 1, 4, {{0, 15}}, std::vector<uint8_t>(15, 7)), false, false},
        {"a strip past the file's end", TinyTiff(4, 4, 1, 1, 2, {{0, 8}, {8, 9}}, sixteen), false, false},
        {"a strip starting past the file's end", TinyTiff(4, 4, 1, 1, 2, {{0, 8}, {4000, 8}}, sixteen), false, false},
        {"a strip too short for its rows", TinyTiff(4, 4, 1, 1, 2, {{0, 8}, {8, 7}}, sixteen), false, false},
        {"an empty strip", TinyTiff(4, 4, 1, 1, 2, {{0, 8}, {8, 0}}, sixteen), false, false},
        {"fewer strips than rows need", TinyTiff(4, 4, 1, 1, 1, {{0, 4}}, sixteen), false, false},
        {"PackBits cannot make 64 x 64 pixels of 16 bytes", TinyTiff(64, 64, 1, 32773, 64, {{0, 16}}, junk), false, false},
        {"Deflate cannot make 512 x 512 colour pixels of 16 bytes", TinyTiff(512, 512, 3, 8, 512, {{0, 16}}, junk), false, false},
        {"a grey strip that fails to decode", TinyTiff(4, 4, 1, 8, 4, {{0, 16}}, junk), true, false},
        {"a colour strip that fails to decode", TinyTiff(4, 4, 3, 8, 4, {{0, 16}}, junk), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Write("s.tif", c.File);
        const int fd = open(path.c_str(), O_RDONLY);
        decoders::Info info;
        EXPECT_EQ(decoders::TiffFormat().ReadHeader(decoders::Source{fd, int64_t(c.File.size())}, info), c.HeaderRead);
        close(fd);
        ZIsm im;
        EXPECT_EQ(LoadWithCommonDecoder(im, path), c.PixelsRead);
        if (c.PixelsRead) {
            EXPECT_EQ(ModelGet(im, 3, 3), 7u);
        }
    }
}

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Files found by fuzzing: tiny, declaring pictures of hundreds of megabytes. They are
// refused from their headers, so nothing of their declared size is ever allocated.
TEST_F(Decoders, HostileFilesAreRefusedFromTheirHeaders) {
    struct Case {
        const char* Name;
        const char* Hex;
        size_t Bytes;
        const decoders::Format& Format;
        const char* Plugin;
    };
    const Case cases[] = {
        {"TIFF declaring 2553 x 63749 without strip data",
         "49492a002000000000000000111111112222222233333333444444445555555510000001030001000000f9090000010103000100000005f9"
         "3218d81d7f7f00000000040000000101030001000000014749463839610001090000030000000a0103000100000001000000110104000100"
         "0000080000001201030001000000010000001501030001000000010000001601030001000000060000001701040001000000180000001c01"
         "0300010000000100b333330000ffff00000000000000000000000000000000000000000000000000000000000000000000022b870a00000020"
         "00",
         226, decoders::TiffFormat(), "wbqtif32.so"},
        {"TIFF declaring 65288 x 518 without strip data",
         "49492a00200000000000000011111101222222223333333344444444555555551000000103000100000008ff000001010300010000000602"
         "03010000000001000000040000000301030001000000010000000601030001000007000003000a0103000100000001000000110104000100"
         "0000080000000003000a01030001000000010000001101040001000000001601030001000000060000001701040001000000180000001c01"
         "030001000000010000002901030002000000000001003e01050002000000760100003f0103003000424d8e0000000000ff0000000000870a"
         "0000002000",
         229, decoders::TiffFormat(), "wbqtif32.so"},
        {"BMP declaring 939589377 x 1963655280 at 48 bits",
         "424d4a2e0000000000002c0000007c00000001ff003870000b75960630000000000000320000030000008100ff3d0000000000000000", 54,
         decoders::BmpFormat(), "wbqbmp32.so"},
    };
    const long before = PeakKilobytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> bytes = FromHex(c.Hex);
        ASSERT_EQ(bytes.size(), c.Bytes);
        const std::string path = Write("hostile", bytes);
        const int fd = open(path.c_str(), O_RDONLY);
        decoders::Info info;
        EXPECT_FALSE(c.Format.ReadHeader(decoders::Source{fd, int64_t(bytes.size())}, info));
        close(fd);
        ZIsm im;
        EXPECT_FALSE(LoadWithCommonDecoder(im, path));
        EXPECT_FALSE(LoadWithDecoder(im, path, c.Plugin));
    }
    // Reading them once cost 236 MB to 1.1 GB.
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024);
}

// The common decoder tells formats apart from their first bytes without the formats'
// libraries, and hands each file to its format's plug-in: it must pick the decoder the
// formats' own probes pick, in their order, for every kind of beginning.
TEST_F(Decoders, TheCommonDecoderPicksTheFormatTheDecodersProbesPick) {
    void* all = LoadDecoderLibrary("wbqall32.so");
    ASSERT_NE(all, nullptr);
    auto name = reinterpret_cast<AllReadDecoderNameFn>(dlsym(all, "AllReadDecoderName"));
    ASSERT_NE(name, nullptr);
    const std::string dng = "4949" "2a00" "08000000" "0100" "12c6" "0100" "04000000" "01010000" "00000000";
    const std::string nef = "4d4d" "002a" "00000008" "0002" "010f" "0002" "00000006" "00000000" "014a" "0004"
                            "00000001" "00000100" "00000000";
    const std::string scan = "4949" "2a00" "08000000" "0100" "0f01" "0200" "06000000" "00000000" "00000000";
    struct Case {
        const char* Name;
        std::string Hex;
        size_t Padding;  // zero bytes after them
    };
    const Case cases[] = {
        {"JPEG", "ffd8ffe0", 60}, {"JPEG, three bytes", "ffd8ff", 0}, {"JPEG, two bytes", "ffd8", 0},
        {"PNG", "89504e470d0a1a0a", 60}, {"PNG, one byte off", "89504e470d0a1a0b", 60},
        {"GIF87a", "474946383761", 60}, {"GIF89a", "474946383961", 60}, {"GIF88a", "474946383861", 60},
        {"TIFF, little-endian", "49492a00", 60}, {"TIFF, big-endian", "4d4d002a", 60}, {"TIFF, five bytes", "49492a0008", 0},
        {"DNG directory", dng, 64}, {"NEF-like directory (Make, SubIFDs)", nef, 64}, {"scan (Make alone)", scan, 64},
        {"CR2 mark", "49492a00100000004352020000000000", 64},
        {"ORF", "4949524f", 60}, {"ORF (IIRS)", "49495253", 60}, {"ORF, big-endian", "4d4d4f52", 60},
        {"RW2", "49495500", 60}, {"RAF", "46554a4946494c4d4343442d524157", 60}, {"CR3", "00000018667479706372782000", 60},
        {"HEIC", "0000001866747970686569630000", 60}, {"AVIF", "0000001c66747970617669660000", 60},
        {"HEIF, mif1", "00000018667479706d6966310000", 60}, {"MP4", "00000018667479706d7034320000", 60},
        {"JPEG XL codestream", "ff0a", 60}, {"JPEG XL container", "0000000c4a584c200d0a870a", 60},
        {"WebP", "52494646000000005745425056503820", 60}, {"WAV", "52494646000000005741564566", 60},
        {"BMP", "424d", 60}, {"text", "5468697320697320746578742e", 60}, {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> bytes = FromHex(c.Hex.c_str());
        bytes.resize(bytes.size() + c.Padding, 0);
        const std::string path = Write("head", bytes);
        const int fd = open(path.c_str(), O_RDONLY);
        const decoders::Source source{fd, int64_t(bytes.size())};
        const decoders::Format* format = decoders::FormatOf(source);
        const char* expected = !format                                     ? nullptr
                               : format == &decoders::TiffOrRawFormat() ? decoders::TiffOrRawName(source)
                                                                         : format->Name;
        close(fd);
        const char* found = name(path.c_str());
        EXPECT_EQ(std::string(found ? found : "none"), std::string(expected ? expected : "none"));
    }
}

}  // namespace

// The WebP reader keeps what a file's header said for the next read of the same file (the
// program reads the header, the reduced header, the pixels and the colour one after
// another); a file written over in its place, to the very same length, is read anew.
TEST_F(Decoders, WebpHeaderFollowsAFileWrittenOver) {
    ASSERT_TRUE(WriteWebp(dir + "a.webp", Pattern(64, 48), 64, 48));
    ASSERT_TRUE(WriteWebp(dir + "b.webp", Pattern(40, 30), 40, 30, 6));  // shown 30 x 40
    std::vector<uint8_t> first = ReadBytes(dir + "a.webp"), second = ReadBytes(dir + "b.webp");
    const size_t length = std::max(first.size(), second.size());
    first.resize(length), second.resize(length);  // bytes past a WebP's RIFF chunk are not read
    const std::string path = Write("p.webp", first);
    const decoders::Format& webp = decoders::WebpFormat();
    for (const auto& [bytes, width, height] : {std::tuple{&first, 64, 48}, {&second, 30, 40}, {&first, 64, 48}}) {
        SCOPED_TRACE(width);
        ASSERT_EQ(Write("p.webp", *bytes), path);  // in place: the same inode
        const int fd = open(path.c_str(), O_RDONLY);
        const decoders::Source source{fd, int64_t(length)};
        decoders::Info info, scaled;
        EXPECT_TRUE(webp.ReadHeader(source, info));
        EXPECT_EQ(info.Width, width);
        EXPECT_EQ(info.Height, height);
        EXPECT_TRUE(webp.ReadHeaderScaled(source, scaled, 4));
        EXPECT_EQ(scaled.Width, (width + 1) / 2);
        ZIsm picture;
        ASSERT_TRUE(picture.Create(info.Type, info.Width, info.Height, 0, nullptr, 0, 0, kStoreAny));
        const decoders::Target target{picture.DataBlock->Data + picture.BitsOffset, info.Width, info.Height, 24,
                                      picture.RowBytes, true};
        EXPECT_TRUE(webp.ReadPixels(source, target));
        close(fd);
    }
}

// ---- A file cut short: the rows its decoder never wrote ------------------------------

namespace truncated {
const uint8_t kLeft[3] = {0x3C, 0xA5, 0x5A};  // an earlier picture's pixel, blue green red

// The picture `format` reads from `path` at `scale` eighths, into memory that holds an
// earlier picture's pixels; the number of those pixels that survive the read (-1: refused).
int LeftOverPixels(const decoders::Format& format, const std::string& path, int scale, bool* read) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat st {};
    fstat(fd, &st);
    decoders::Source source{fd, int64_t(st.st_size)};
    decoders::Info info;
    const bool header = scale == 8 ? format.ReadHeader(source, info) : format.ReadHeaderScaled(source, info, scale);
    ZIsm picture;
    *read = false;
    if (!header || !picture.Create(info.Type, info.Width, info.Height, 0, nullptr, 0, 0, kStoreAny)) {
        close(fd);
        return -1;
    }
    decoders::Target target;
    target.Bits = picture.DataBlock->Data + picture.BitsOffset;
    target.Width = picture.Width(), target.Height = picture.Height, target.BitCount = picture.BitCount();
    target.RowBytes = picture.RowBytes, target.BottomUp = picture.Header->biHeight > 0;
    for (int y = 0; y < target.Height; ++y)
        for (int x = 0; x < target.Width; ++x) std::memcpy(target.Row(y) + 3 * x, kLeft, 3);
    *read = decoders::ReadEveryRow(format, source, target, scale);
    close(fd);
    int left = 0;
    for (int y = 0; y < target.Height; ++y)
        for (int x = 0; x < target.Width; ++x) left += std::memcmp(target.Row(y) + 3 * x, kLeft, 3) == 0;
    return left;
}
}  // namespace truncated

TEST_F(Decoders, RowsACutFileLacksAreBlackNotTheMemorysEarlierPicture) {
    const int w = 160, h = 120;
    const std::vector<uint8_t> bgr = Pattern(w, h);
    struct Case {
        const char* Name;
        const decoders::Format& Format;
        bool Written;  // the fixture could be written here
        int Scale;
    };
    const std::string jpg = dir + "p.jpg", png = dir + "p.png", tif = dir + "p.tif", webp = dir + "p.webp",
                      jxl = dir + "p.jxl", heic = dir + "p.heic", avif = dir + "p.avif", ilpng = dir + "i.png";
    const Case cases[] = {
        {"jpg", decoders::JpegFormat(), WriteJpeg(jpg, bgr, w, h, 90), 8},
        {"jpg", decoders::JpegFormat(), true, 1},
        {"jpg", decoders::JpegFormat(), true, 4},
        {"png", decoders::PngFormat(), WritePng(png, w, h, 2), 8},
        {"i.png", decoders::PngFormat(), WritePng(ilpng, w, h, 6, true), 8},
        {"tif", decoders::TiffFormat(), WriteTiff(tif, bgr, w, h), 8},
        {"webp", decoders::WebpFormat(), WriteWebp(webp, bgr, w, h), 8},
        {"webp", decoders::WebpFormat(), true, 2},
        {"jxl", decoders::JxlFormat(), WriteJxl(jxl, bgr, w, h), 8},
        {"heic", decoders::HeifFormat(), CanWriteHeif(false) && WriteHeif(heic, false, bgr, w, h), 8},
        {"avif", decoders::HeifFormat(), CanWriteHeif(true) && WriteHeif(avif, true, bgr, w, h), 8},
    };
    for (const Case& c : cases) {
        if (!c.Written) continue;
        const std::string name = c.Name;
        const std::vector<uint8_t> whole = ReadBytes(dir + (name == "i.png" ? name : "p." + name));
        for (const double kept : {0.5, 0.8}) {
            std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(double(whole.size()) * kept));
            const std::string path = Write(std::string("cut.") + c.Name, cut);
            bool read = false;
            const int left = truncated::LeftOverPixels(c.Format, path, c.Scale, &read);
            // Refused or not, the program shows the rows the decoder wrote (-1: refused at its header).
            EXPECT_LE(left, 0) << c.Name << " at " << c.Scale << "/8 cut to " << kept << (read ? ", read" : ", refused");
        }
    }
}
