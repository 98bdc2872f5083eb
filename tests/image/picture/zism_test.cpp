/*
 * Checks the life of a picture object: Create lays out header, masks, colour table and rows in one
 * packed block, and DetachDibHandle and AttachDibHandle pass that block out and in again as a
 * handle. Attaching has to work out type, sizes and offsets from the bytes alone, so many tests
 * compare the packed bytes or feed it headers made by hand. The rest covers colour tables,
 * resolution, storage kinds, true-colour conversion, wrapping and pixel addresses.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "zglobal.h"
#include "zism.h"

namespace {

TEST(ZIsmTest, CreateRefusesBadSizesAndKeepsThePicture) {
    ZIsm im;
    ASSERT_TRUE(im.Create(1, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    // Arguments that are wrong in themselves, a zero side or an unknown type, are refused before
    // the old picture is released.
    EXPECT_FALSE(im.Create(1, 0, 10, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_FALSE(im.Create(1, 10, 0, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_FALSE(im.Create(11, 10, 10, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_EQ(im.Width(), 4);
    EXPECT_EQ(im.ImageType, 1);
    // A size whose bytes do not fit the 32-bit packed form fails cleanly, also where they
    // do not fit 64 bits.
    EXPECT_FALSE(im.Create(9, 1 << 30, 1 << 20, 0, nullptr, 0, 0, kStoreAny));
    // A size that is merely too large is found later, when the old picture is already gone. After
    // a failed Create, callers must ask HasPicture.
    EXPECT_FALSE(im.HasPicture());
    for (int type : {1, 8, 9})
        for (int height : {1963655280, -1963655280, INT32_MAX, -INT32_MAX})
            EXPECT_FALSE(im.Create(type, 939589377, height, 0, nullptr, 0, 0, kStoreAny)) << type << " " << height;
    // At 6 bytes a pixel this is about 2.8e19 bytes, more than the 1.8e19 an unsigned 64-bit
    // number can hold, so a plain product would wrap round to a smaller size.
    EXPECT_FALSE(im.Create(9, INT32_MAX, INT32_MAX, 0, nullptr, 0, 0, kStoreAny));
}

struct CreateCase {
    int Type, Width, Height;
    int RowBytes, BitsOffset, ColoursUsed, Compression;
};

TEST(ZIsmTest, CreateLayouts) {
    // Rows are padded to 4 bytes: 33 one-bit pixels need 5 bytes and take 8. The pixels start
    // after the 40-byte header, 12 bytes of masks for types 6, 7 and 8, and 4 bytes per colour, so
    // 256 colours give 40 + 1024 = 1064.
    const CreateCase cases[] = {
        {3, 3, -2, 4, 1064, 256, 0}, {7, 10, 10, 20, 40 + 12, 0, 3}, {1, 5, 5, 16, 40, 0, 0},
        {0, 33, 2, 8, 48, 2, 0},     {2, 9, 1, 8, 104, 16, 0},       {8, 3, 3, 12, 52, 0, 3},
        {6, 1, 1, 4, 52, 0, 3},      {9, 2, 2, 12, 40, 0, 0},        {10, 3, 1, 8, 40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type);
        ZIsm im;
        ASSERT_TRUE(im.Create(c.Type, c.Width, c.Height, 0, nullptr, 0, 0, kStoreAny));
        EXPECT_EQ(im.RowBytes, c.RowBytes);
        // Height is always positive here, while the header keeps the sign that tells the row
        // order.
        EXPECT_EQ(im.Height, std::abs(c.Height));
        EXPECT_EQ(im.Header->biHeight, c.Height);
        EXPECT_EQ(im.BitsOffset, c.BitsOffset);
        EXPECT_EQ(int(im.Header->biClrUsed), c.ColoursUsed);
        EXPECT_EQ(int(im.Header->biCompression), c.Compression);
        EXPECT_EQ(im.Header->biXPelsPerMeter, 3780);  // 96 dpi
        EXPECT_EQ(im.DataBlock->Size, uint32_t(c.BitsOffset + im.Height * c.RowBytes));
        // The packed picture starts with the same header, masks and table.
        EXPECT_EQ(std::memcmp(im.DataBlock->Data, im.Header, size_t(im.BitsOffset)), 0);
    }
}

TEST(ZIsmTest, MasksOfSixteenAndThirtyTwoBits) {
    ZIsm im;
    ASSERT_TRUE(im.Create(7, 10, 10, 0, nullptr, 0, 0, kStoreAny));
    uint32_t masks[3];
    // The masks follow the header directly, in the order red, green, blue; the 6 bits of green are
    // what makes this type 7.
    std::memcpy(masks, im.DataBlock->Data + 40, 12);
    EXPECT_EQ(masks[0], 0xF800u);
    EXPECT_EQ(masks[1], 0x7E0u);
    EXPECT_EQ(masks[2], 0x1Fu);
    EXPECT_EQ(TypeFromHeader(*im.Header), 7);
    ASSERT_TRUE(im.Create(6, 10, 10, 0, nullptr, 0, 0, kStoreAny));
    // Both types have 16 bits a pixel and compression 3, so it is the masks that tell them apart.
    EXPECT_EQ(TypeFromHeader(*im.Header), 6);
}

TEST(ZIsmTest, StandardColourTables) {
    RGBQUAD table[256];
    DefaultPalette(3, table);
    // Cube entries are numbered 16 + 36 * red + 6 * green + blue with steps 0 to 5. Here the steps
    // are 5, 2 and 1, which give 254, 101 and 50.
    EXPECT_EQ(table[16 + 36 * 5 + 6 * 2 + 1].rgbRed, 254);
    EXPECT_EQ(table[16 + 36 * 5 + 6 * 2 + 1].rgbGreen, 101);
    EXPECT_EQ(table[16 + 36 * 5 + 6 * 2 + 1].rgbBlue, 50);
    EXPECT_EQ(table[7].rgbRed, 192);
    EXPECT_EQ(table[1].rgbBlue, 128);
    EXPECT_EQ(table[1].rgbRed, 0);
    EXPECT_EQ(table[232 + 22].rgbGreen, 242);
    EXPECT_EQ(table[255].rgbBlue, 255);
    // The 16-grey table goes up in steps of 17, so entry 14 is 238.
    DefaultPalette(4, table);
    EXPECT_EQ(table[14].rgbRed, 238);
    EXPECT_EQ(table[15].rgbRed, 255);
    DefaultPalette(0, table);
    EXPECT_EQ(table[0].rgbRed, 0);
    EXPECT_EQ(table[1].rgbGreen, 255);
    // An unknown type gives 0 from both functions instead of an error.
    EXPECT_EQ(PaletteSize(12), 0);
    EXPECT_EQ(BitsPerPixel(-1), 0);
}

// The table decides between colour and grey: a grey ramp turns the requested type 3 into 5, and
// the 16 standard colours turn 4 into 2. Without a table the requested type stays.
TEST(ZIsmTest, ClassifyPaletteFromTheTable) {
    RGBQUAD grey[256], sixteen[16];
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    DefaultPalette(2, sixteen);
    ZIsm im;
    ASSERT_TRUE(im.Create(3, 4, 4, 256, grey, 0, 0, kStoreAny));
    EXPECT_EQ(im.ImageType, 5);
    ASSERT_TRUE(im.Create(4, 4, 4, 16, sixteen, 0, 0, kStoreAny));
    EXPECT_EQ(im.ImageType, 2);
    ASSERT_TRUE(im.Create(2, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_EQ(im.ImageType, 2);
    ASSERT_TRUE(im.Create(4, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_EQ(im.ImageType, 4);
    ASSERT_TRUE(im.Create(5, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_EQ(im.ImageType, 5);
}

TEST(ZIsmTest, ResolutionRules) {
    ZIsm im;
    // A resolution given for one axis only is used for the other as well; with neither given, the
    // screen's dpi is used.
    ASSERT_TRUE(im.Create(1, 2, 2, 0, nullptr, 5000, 0, kStoreAny));
    EXPECT_EQ(im.Header->biYPelsPerMeter, 5000);
    ASSERT_TRUE(im.Create(1, 2, 2, 0, nullptr, 0, 2000, kStoreAny));
    EXPECT_EQ(im.Header->biXPelsPerMeter, 2000);
    SetScreenDpi(120);
    ASSERT_TRUE(im.Create(1, 2, 2, 0, nullptr, 0, 0, kStoreAny));
    // An inch is 0.0254 m, so pixels per metre are dpi * 10000 / 254, and adding 127, half the
    // divisor, rounds to nearest: 120 dpi gives 4724.
    EXPECT_EQ(im.Header->biXPelsPerMeter, (120 * 10000 + 127) / 254);
    // The screen dpi outlives this test. Left at 120, it would break the tests that expect 3780.
    SetScreenDpi(96);
}

TEST(ZIsmTest, StorageFallsBackToVirtualAndMappedBlocks) {
    for (uint32_t flags : {kStoreVirtual, kStoreMapped, kStoreVirtual | kStoreCommit}) {
        ZIsm im;
        ASSERT_TRUE(im.Create(1, 50, 40, 0, nullptr, 0, 0, flags));
        // Virtual and mapped blocks have no global handle, so the detach below cannot simply hand
        // one over.
        EXPECT_EQ(im.DataBlock->Handle, nullptr);
        FillRandom(im, flags);
        ZIsm copy;
        ASSERT_TRUE(copy.CopyImage(im, kStoreAny));
        EXPECT_EQ(std::memcmp(copy.DataBlock->Data + copy.BitsOffset, im.DataBlock->Data + im.BitsOffset,
                              size_t(im.Height) * im.RowBytes), 0);
        ZHGLOBAL h = im.DetachDibHandle();  // a copy in a new global block
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(im.HasPicture());
        ASSERT_TRUE(im.AttachDibHandle(h));
        // Compares header and rows alike, so the way through the global block must not have
        // changed anything.
        EXPECT_EQ(std::memcmp(copy.DataBlock->Data, im.DataBlock->Data, copy.DataBlock->Size), 0);
    }
    ZIsm none;
    // With no storage kind allowed there is nothing to try, and Create fails.
    EXPECT_FALSE(none.Create(1, 5, 5, 0, nullptr, 0, 0, 0));
}

// Nothing but the packed bytes travels with the handle, so the type must be found again from them:
// a grey picture by its table, a 16-bit one by its masks. The negative height has to survive as
// well.
TEST(ZIsmTest, DetachThenAttachGivesAnEqualPicture) {
    for (int type : {0, 1, 2, 3, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(type);
        ZIsm im;
        ASSERT_TRUE(im.Create(type, 17, -9, 0, nullptr, 0, 0, kStoreAny));
        FillRandom(im, uint32_t(type));
        // Taken before the detach, which leaves im without its block.
        const std::vector<uint8_t> packed(im.DataBlock->Data, im.DataBlock->Data + im.DataBlock->Size);
        const int imageType = im.ImageType;
        ZHGLOBAL h = im.DetachDibHandle();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(ZGlobalSize(h), packed.size());
        ZIsm back;
        ASSERT_TRUE(back.AttachDibHandle(h));
        EXPECT_EQ(back.ImageType, imageType);
        EXPECT_EQ(back.Width(), 17);
        EXPECT_EQ(back.Height, 9);
        EXPECT_EQ(back.Header->biHeight, -9);
        EXPECT_EQ(packed, std::vector<uint8_t>(back.DataBlock->Data, back.DataBlock->Data + back.DataBlock->Size));
    }
}

TEST(ZIsmTest, AttachRefusesHostileHeaders) {
    auto attach = [](BITMAPINFOHEADER header, uint32_t bytes) {
        ZHGLOBAL h = ZGlobalAlloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, bytes);
        // Copies no more than the block holds, as one case below is smaller than a header.
        std::memcpy(h->Address, &header, std::min<size_t>(sizeof header, bytes));
        ZIsm im;
        return im.AttachDibHandle(h);  // the handle is the picture's either way
    };
    BITMAPINFOHEADER good{40, 4, 4, 1, 24, 0, 0, 0, 0, 0, 0};
    // Four pixels of 3 bytes make a 12-byte row, so four rows and the header need exactly 88
    // bytes; one byte less is refused.
    EXPECT_TRUE(attach(good, 40 + 4 * 12));
    EXPECT_FALSE(attach(good, 40 + 4 * 12 - 1));  // rows past the block
    BITMAPINFOHEADER huge = good;
    // The rows would take 3 * 2^60 bytes, whose low 32 bits are all zero, so a size worked out in
    // 32 bits would seem to fit the 100-byte block.
    huge.biWidth = 1 << 30;
    huge.biHeight = 1 << 30;
    EXPECT_FALSE(attach(huge, 100));
    BITMAPINFOHEADER colours = good;
    colours.biBitCount = 8;
    colours.biClrUsed = 100000;
    // The table's 400000 bytes would fit into this 1 MB block, so it is the count itself, over the
    // 256 that 8 bits can address, that is refused.
    EXPECT_FALSE(attach(colours, 1 << 20));
    BITMAPINFOHEADER depth = good;
    depth.biBitCount = 13;
    EXPECT_FALSE(attach(depth, 1000));
    // Shorter than the 40-byte header, so the fields must not be read before the size is checked.
    EXPECT_FALSE(attach(good, 20));
    ZIsm im;
    EXPECT_FALSE(im.AttachDibHandle(nullptr));
}

TEST(ZIsmTest, AttachNormalisesHeaderAndTakesTypeTen) {
    // Sixteen bits with compression 0xFFFF mark type 10. Image size and resolution are left at
    // zero, for the attach to fill in.
    BITMAPINFOHEADER header{40, 2, 2, 1, 16, 0xFFFF, 0, 0, 0, 0, 0};
    ZHGLOBAL h = ZGlobalAlloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 40 + 8);
    std::memcpy(h->Address, &header, sizeof header);
    ZIsm im;
    ASSERT_TRUE(im.AttachDibHandle(h));
    EXPECT_EQ(im.ImageType, 10);
    EXPECT_EQ(im.Header->biXPelsPerMeter, 3780);
    // Two rows of 4 bytes.
    EXPECT_EQ(im.Header->biSizeImage, 8u);

    BITMAPINFOHEADER palette{40, 3, 1, 1, 8, 0, 0, 0, 0, 0, 0};
    // A colour count of 0 means the full 256 at this depth, so the block needs 1024 bytes of table
    // and one 3-pixel row padded to 4.
    h = ZGlobalAlloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 40 + 1024 + 4);
    std::memcpy(h->Address, &palette, sizeof palette);
    // The object still holds the picture from above; attaching replaces it.
    ASSERT_TRUE(im.AttachDibHandle(h));
    EXPECT_EQ(im.Header->biClrUsed, 256u);
    EXPECT_EQ(im.BitsOffset, 40 + 1024);
    EXPECT_EQ(im.ImageType, 3);  // an all-black table is no grey ramp
}

TEST(ZIsmTest, MakeTrueColour) {
    ZIsm im;
    ASSERT_TRUE(im.Create(1, 3, 3, 0, nullptr, 0, 0, kStoreAny));
    FillRandom(im, 3);
    const std::vector<uint8_t> packed(im.DataBlock->Data, im.DataBlock->Data + im.DataBlock->Size);
    ASSERT_TRUE(im.MakeTrueColour());
    // A picture that is already 24-bit is left as it is, byte for byte.
    EXPECT_EQ(packed, std::vector<uint8_t>(im.DataBlock->Data, im.DataBlock->Data + im.DataBlock->Size));

    ZIsm grey;
    ASSERT_TRUE(grey.Create(5, 4, -2, 0, nullptr, 7000, 0, kStoreAny));
    ModelSet(grey, 1, 0, 200);
    ModelSet(grey, 3, 1, 17);
    // Conversion keeps the resolution and each pixel's place, but stores the rows bottom-up. Pixel
    // (3, 1) is still found there because ModelGet counts rows as seen, not as stored.
    ASSERT_TRUE(grey.MakeTrueColour());
    EXPECT_EQ(grey.ImageType, 1);
    EXPECT_EQ(grey.Header->biHeight, 2);  // rows bottom-up now
    EXPECT_EQ(grey.Header->biXPelsPerMeter, 7000);
    // Grey 200 goes into all three channels, which the factor 0x010101 does in one step.
    EXPECT_EQ(ModelGet(grey, 1, 0), 200u * 0x010101);
    EXPECT_EQ(ModelGet(grey, 3, 1), 17u * 0x010101);

    ZIsm empty;
    EXPECT_FALSE(empty.MakeTrueColour());
}

TEST(ZIsmTest, WrapSettings) {
    ZIsm im;
    ASSERT_TRUE(im.Create(1, 30, 20, 0, nullptr, 0, 0, kStoreAny));
    im.EnableWrap(true);
    EXPECT_TRUE(im.WrapOn);
    EXPECT_EQ(im.WrapDX, 30);
    EXPECT_EQ(im.WrapDY, 20);
    // A step of 0 is not taken literally: WrapDY still reads 20, the picture's height.
    im.SetWrap(7, 0);
    EXPECT_EQ(im.WrapDX, 7);
    EXPECT_EQ(im.WrapDY, 20);
    im.EnableWrap(false);
    EXPECT_FALSE(im.WrapOn);
    ASSERT_TRUE(im.Create(1, 30, 20, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_FALSE(im.WrapOn);  // every new picture starts unwrapped
}

TEST(ZIsmTest, PixelOffsetFollowsRowOrder) {
    ZIsm up, down;
    ASSERT_TRUE(up.Create(0, 20, 5, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(down.Create(0, 20, -5, 0, nullptr, 0, 0, kStoreAny));
    int bit = -1;
    // In a bottom-up picture the top row is stored last, so row 0 of 5 starts 4 rows in. Pixel 11
    // is then bit 3 of byte 1, counted from the byte's first pixel.
    EXPECT_EQ(up.PixelOffset(11, 0, &bit), up.BitsOffset + 4 * up.RowBytes + 1);
    EXPECT_EQ(bit, 3);
    EXPECT_EQ(down.PixelOffset(11, 0, &bit), down.BitsOffset + 1);
}

TEST(ZIsmTest, LogicalPalettes) {
    RGBQUAD table[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    std::vector<uint8_t> maps(768);
    // Three maps of 256 bytes one after the other, for red, green and blue. They differ on
    // purpose, so that swapped channels would show.
    for (int i = 0; i < 256; ++i) maps[i] = uint8_t(255 - i), maps[256 + i] = uint8_t(i), maps[512 + i] = 1;
    ZPalette palette;
    ASSERT_TRUE(MakeLogPalette(palette, 2, maps.data(), table));
    EXPECT_EQ(palette.Handle->Version, 0x300);
    // RGBQUAD lists blue first, so {40, 50, 60} has red 60. Through the maps red becomes 255 - 60,
    // green stays 50 and blue becomes 1.
    EXPECT_EQ(palette.Handle->Entries[1], (ZPaletteEntry{255 - 60, 50, 1, 0}));
    // Both an entry count of 0 and a missing table are refused.
    EXPECT_FALSE(MakeLogPalette(palette, 0, nullptr, table));
    EXPECT_FALSE(MakeLogPalette(palette, 2, nullptr, nullptr));
    auto grey = DefaultPaletteHandle(5);
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->Entries.size(), 256u);
    EXPECT_EQ(grey->Entries[100], (ZPaletteEntry{100, 100, 100, 0}));
    // An unknown type gives an empty handle, so callers must test it before use.
    EXPECT_FALSE(DefaultPaletteHandle(11));
}

}  // namespace
