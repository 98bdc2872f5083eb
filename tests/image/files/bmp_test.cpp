/*
 * Builds BMP files byte by byte, loads them and compares the pixels with the formula they were
 * made from. MakeBmp turns a shape into a file image and Expected gives the stored value of each
 * pixel, so the loader is checked without relying on the saver. Damaged files are mostly made by
 * patching header fields of a good image at their fixed offsets, and must be refused. The saver is
 * checked last, by looking at the bytes it writes and by loading them back. Files go into a
 * temporary folder that the fixture makes for each test and removes afterwards.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bmp.h"
#include "image/pixel_model.h"

namespace {

// Filled by position in the tests. A negative height means that rows are stored top first, and
// HeaderSize must be at least 40, since MakeBmp copies that many bytes of header; the rest of a
// longer one stays zero.
struct BmpShape {
    int Bits;
    int Width, Height;
    uint32_t Compression = 0;
    std::vector<uint32_t> Masks;
    int Colours = 0;  // table entries written
    uint32_t HeaderSize = 40;
};

// The stored value of pixel (x, y) in the test pictures.
uint64_t Expected(int bits, int x, int y) {
    const uint64_t v = uint64_t(x * 37 + y * 11 + 5) * 0x9E3779B97F4A7C15ull;
    // A shift by 64 would be undefined, so full-width values skip the mask. At one bit the picture
    // is a checkerboard: (0,0) gives 5, which is odd and so 1, and (1,0) gives 42 and so 0.
    return bits >= 64 ? v : v & ((uint64_t(1) << bits) - 1);
}

std::vector<uint8_t> MakeBmp(const BmpShape& s) {
    // 15-bit pixels take up 16 bits in the file, although the header goes on saying 15.
    const int stored = s.Bits == 15 ? 16 : s.Bits;
    // Rows are padded to 32 bits: 11 pixels of 24 bits are 264 bits, which become 9 words or 36
    // bytes.
    const int64_t rowBytes = ((int64_t(stored) * s.Width + 31) / 32) * 4;
    const int rows = std::abs(s.Height);
    std::vector<uint8_t> file(14 + s.HeaderSize + 4 * s.Masks.size() + 4 * size_t(s.Colours));
    const uint32_t offBits = uint32_t(file.size());
    file.resize(file.size() + size_t(std::max<int64_t>(0, rowBytes * rows)));
    BITMAPFILEHEADER fh{0x4D42, uint32_t(file.size()), 0, 0, offBits};
    std::memcpy(file.data(), &fh, 14);
    // A full colour table is declared as 0, as the format allows, and a partial one by its count:
    // 256 entries at 8 bits write 0, 20 write 20. The vertical resolution is left at 0 beside a
    // horizontal 2835, to see what the loader makes of it.
    BITMAPINFOHEADER ih{s.HeaderSize, s.Width, s.Height, 1, uint16_t(s.Bits), s.Compression, 0, 2835, 0,
                        uint32_t(s.Bits <= 8 && s.Colours == (1 << s.Bits) ? 0 : s.Colours), 0};
    std::memcpy(file.data() + 14, &ih, 40);
    uint8_t* p = file.data() + 14 + s.HeaderSize;
    for (uint32_t m : s.Masks) std::memcpy(p, &m, 4), p += 4;
    for (int i = 0; i < s.Colours; ++i, p += 4) p[0] = uint8_t(i), p[1] = uint8_t(255 - i), p[2] = uint8_t(i / 2), p[3] = 0;
    for (int y = 0; y < rows; ++y) {
        // With a positive height the top row of the picture is the last in the file.
        const int fileRow = s.Height > 0 ? rows - 1 - y : y;
        uint8_t* row = file.data() + offBits + fileRow * rowBytes;
        for (int x = 0; x < s.Width; ++x) {
            const uint64_t v = Expected(stored, x, y);
            if (stored < 8) {
                const int bit = x * stored;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 is shifted by 4
                // and x = 1 by 0. The row has to start as zeros, because the pixels are only or-ed
                // in.
                row[bit / 8] |= uint8_t(v << (8 - stored - bit % 8));
            } else {
                for (int b = 0; b < stored / 8; ++b) row[x * (stored / 8) + b] = uint8_t(v >> (8 * b));
            }
        }
    }
    return file;
}

class BmpFiles : public testing::Test {
protected:
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "t.bmp") {
        // The default name is reused, so a second Write in the same test replaces the first file.
        const std::string path = dir + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be an array of its own and
        // not a pointer to a literal.
        char pattern[] = "/tmp/bmptestXXXXXX";
        dir = mkdtemp(pattern);
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    std::string dir;
};

struct DepthCase {
    BmpShape Shape;
    int Type;
};

TEST_F(BmpFiles, EveryDepthBothRowOrders) {
    // The 16-bit rows show how the masks decide the type: 5-6-5 masks give 7, while 5-5-5 masks,
    // or none at all, give 6.
    const DepthCase cases[] = {
        {{1, 19, 5, 0, {}, 2}, 0},
        {{4, 13, -6, 0, {}, 16}, 2},
        {{8, 7, 4, 0, {}, 256}, 3},
        {{8, 7, -4, 0, {}, 20}, 3},
        {{16, 9, 3}, 6},
        {{16, 9, -3, 3, {0xF800, 0x7E0, 0x1F}}, 7},
        {{16, 9, 3, 3, {0x7C00, 0x3E0, 0x1F}}, 6},
        {{15, 5, 2}, 6},
        {{24, 11, 7}, 1},
        {{24, 11, -7, 0, {}, 0, 124}, 1},
        {{32, 6, 3}, 8},
        {{32, 6, -3, 3, {0xFF0000, 0xFF00, 0xFF}}, 8},
        {{48, 4, 3}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Shape.Bits << " bits, height " << c.Shape.Height);
        ZIsm im;
        ASSERT_TRUE(LoadBmp(im, Write(MakeBmp(c.Shape))));
        EXPECT_EQ(im.ImageType, c.Type);
        // The header keeps the sign of the height, so the row order of the file can still be told
        // after loading.
        EXPECT_EQ(im.Header->biHeight, c.Shape.Height);
        EXPECT_EQ(im.Header->biXPelsPerMeter, 2835);
        // The file holds 0 here, so the loader has to fill it in from the horizontal value.
        EXPECT_EQ(im.Header->biYPelsPerMeter, 2835);
        const int bits = im.BitCount();
        for (int y = 0; y < im.Height; ++y)
            for (int x = 0; x < im.Width(); ++x) ASSERT_EQ(ModelGet(im, x, y), Expected(bits, x, y)) << x << "," << y;
        if (c.Shape.Colours > 0) {
            // Also holds for full tables, whose count in the file is 0: the loader must put the
            // real number there.
            EXPECT_EQ(int(im.Header->biClrUsed), c.Shape.Colours);
            EXPECT_EQ(im.Palette[c.Shape.Colours - 1].rgbGreen, 255 - (c.Shape.Colours - 1));
        }
    }
}

TEST_F(BmpFiles, DamagedAndHostileFilesFailCleanly) {
    auto good = MakeBmp({24, 20, 10});
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});                                                  // empty
    bad.push_back(std::vector<uint8_t>(good.begin(), good.begin() + 30));  // cut in the header
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1));     // one byte of pixels short
    auto magic = good;
    magic[0] = 'X';
    bad.push_back(magic);
    auto noSize = good;
    std::memset(noSize.data() + 2, 0, 4);
    bad.push_back(noSize);
    auto huge = MakeBmp({24, 2, 2});
    huge.resize(60);
    int32_t dims[2] = {1 << 30, 1 << 30};
    std::memcpy(huge.data() + 18, dims, 8);  // a 60-byte file claiming 2^60 pixels
    bad.push_back(huge);
    auto overflow = MakeBmp({32, 2, 2});
    // A row of 0x40000001 pixels at 4 bytes is 2^32 + 4 bytes, which wraps to 4 in 32 bits. Four
    // such rows would be 16 bytes, just what this file of 2 x 2 pixels holds, so arithmetic in 32
    // bits would accept it.
    int32_t wrap[2] = {0x40000001, 4};
    std::memcpy(overflow.data() + 18, wrap, 8);
    bad.push_back(overflow);
    auto rle = MakeBmp({8, 4, 4, 1, {}, 256});
    bad.push_back(rle);
    auto colours = MakeBmp({8, 4, 4, 0, {}, 256});
    uint32_t many = 5000;
    // Offset 46 is the count of colours used, set far above the 256 that 8-bit pixels can address.
    std::memcpy(colours.data() + 14 + 32, &many, 4);
    bad.push_back(colours);
    auto depth = MakeBmp({24, 4, 4});
    depth[14 + 14] = 7;
    bad.push_back(depth);
    auto zeroWidth = MakeBmp({24, 4, 4});
    std::memset(zeroWidth.data() + 18, 0, 4);
    bad.push_back(zeroWidth);
    auto offset = MakeBmp({24, 4, 4});
    uint32_t far = 1u << 31;
    // The offset of the pixels now lies far past the end of the file, and would be negative if
    // read as a signed 32-bit number.
    std::memcpy(offset.data() + 10, &far, 4);
    bad.push_back(offset);

    for (size_t i = 0; i < bad.size(); ++i) {
        ZIsm im;
        // The picture already holds something when the load fails, unlike the empty one in the
        // overflow test. What is left in it afterwards is not checked.
        ASSERT_TRUE(im.Create(1, 3, 3, 0, nullptr, 0, 0, kStoreAny));
        EXPECT_FALSE(LoadBmp(im, Write(bad[i]))) << "case " << i;
    }
}

std::vector<uint8_t> FromHex(const char* hex) {
    std::vector<uint8_t> bytes;
    // Takes two digits at a time and stops at the end of the text; a last single digit is dropped.
    for (const char* p = hex; p[0] && p[1]; p += 2) bytes.push_back(uint8_t(std::stoi(std::string(p, 2), nullptr, 16)));
    return bytes;
}

TEST_F(BmpFiles, SizesThatOverflowAreRefusedBeforeAnyAllocation) {
    // 54 bytes declaring 939589377 x 1963655280 pixels of 48 bits: the rows' bytes are past
    // 2^63 (they once wrapped to a value that passed the file-size check).
    const auto declared = FromHex("424d4a2e0000000000002c0000007c00000001ff003870000b75960630000000000000320000030000008100ff3d"
                                  "0000000000000000");
    // 54 bytes are the two headers and not one pixel, so a mistyped digit pair in the text is
    // noticed here first.
    ASSERT_EQ(declared.size(), 54u);
    // The same product from every depth, and heights of either sign.
    std::vector<std::vector<uint8_t>> files = {declared};
    for (int32_t height : {1963655280, -1963655280, INT32_MAX})
        for (uint16_t bits : {uint16_t(24), uint16_t(32), uint16_t(48)}) {
            auto f = declared;
            // Height is at offset 22 and depth at 28. At 24 bits the first height needs about 5.5
            // * 10^18 bytes, still under 2^63, and at 48 bits about 1.1 * 10^19, which is over it,
            // so both sides of the limit are tried.
            std::memcpy(f.data() + 22, &height, 4);
            std::memcpy(f.data() + 28, &bits, 2);
            files.push_back(f);
        }
    for (size_t i = 0; i < files.size(); ++i) {
        ZIsm im;
        EXPECT_FALSE(LoadBmp(im, Write(files[i]))) << "case " << i;
        EXPECT_FALSE(im.HasPicture());
    }
}

TEST_F(BmpFiles, PathsWithoutExtensionTryBmp) {
    Write(MakeBmp({24, 3, 3}), "photo.bmp");
    ZIsm im;
    EXPECT_TRUE(LoadBmp(im, dir + "/photo"));
    // This name has an extension, so photo.bmp must not be found in its place. Only a dot after
    // the last slash counts, as the folder a.b below shows.
    EXPECT_FALSE(LoadBmp(im, dir + "/photo.jpg"));
    EXPECT_FALSE(LoadBmp(im, ""));
    EXPECT_TRUE(HasExtension("a/b.c"));
    EXPECT_FALSE(HasExtension("a.b/photo"));
    EXPECT_FALSE(HasExtension("photo"));
}

TEST_F(BmpFiles, SaveWritesTheForm24BitReadersExpect) {
    ZIsm im;
    ASSERT_TRUE(im.Create(1, 5, 3, 0, nullptr, 0, 0, kStoreAny));
    FillRandom(im, 4);
    const std::string path = dir + "/out.bmp";
    ASSERT_TRUE(SaveBmp(im, path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // The buffer is larger than the 102 bytes expected, so a file that is too long fails the size
    // check instead of being cut to fit.
    std::vector<uint8_t> bytes(200);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    ASSERT_EQ(bytes.size(), 14u + 40 + 3 * 16);
    BITMAPFILEHEADER fh;
    std::memcpy(&fh, bytes.data(), 14);
    // The fields are copied out first because the checks take references, which cannot be bound to
    // the unaligned members of a packed 14-byte header.
    const uint32_t offBits = fh.bfOffBits, fileSize = fh.bfSize;
    EXPECT_EQ(offBits, 54u);
    EXPECT_EQ(fileSize, bytes.size());
    ZIsm back;
    ASSERT_TRUE(LoadBmp(back, path));
    // Five pixels are 15 bytes in a row of 16; the last one is padding and is left out of the
    // comparison.
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(back.DataBlock->Data + back.BitsOffset + y * 16, im.DataBlock->Data + im.BitsOffset + y * 16, 15), 0);
}

// Whatever the memory holds in the bytes that pad a row to 4 bytes, the file holds zeros.
TEST_F(BmpFiles, SaveZeroesRowPadding) {
    // The widths cover each amount of padding: 1 and 5 need one byte, 2 needs two, 3 and 7 need
    // three, and 4 needs none.
    for (const int width : {1, 2, 3, 4, 5, 7}) {
        ZIsm im;
        ASSERT_TRUE(im.Create(1, width, 3, 0, nullptr, 0, 0, kStoreAny));
        // Fills the pixels and the padding alike, so zeros in the file can only come from the
        // saver.
        std::memset(im.DataBlock->Data + im.BitsOffset, 0xA5, size_t(im.DataBlock->Size - im.BitsOffset));
        const std::string path = dir + "/pad.bmp";
        ASSERT_TRUE(SaveBmp(im, path));
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> bytes(1000);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
        const size_t rowBytes = size_t((width * 3 + 3) / 4 * 4);
        ASSERT_EQ(bytes.size(), 54 + 3 * rowBytes) << width;
        for (size_t y = 0; y < 3; ++y)
            for (size_t i = 0; i < rowBytes; ++i)
                EXPECT_EQ(bytes[54 + y * rowBytes + i], i < size_t(width) * 3 ? 0xA5 : 0) << width << " " << y << " " << i;
    }
}

}  // namespace
