/*
 * Writes small pictures as JPEG, PNG, GIF, TIFF, WebP, BMP and mask files into a temporary folder,
 * loads them through the common decoder, single plug-ins and the fast JPEG reader, and compares
 * the pixels with a yardstick. JPEG coding loses detail, so there the yardstick is TurboJPEG's or
 * libjpeg's own decode of a file; elsewhere it is mostly the pattern the file was written from. At
 * and Bgr pack a pixel into the same number, so a loaded picture and a plain byte array compare
 * directly, and Turned adds the EXIF orientation. Later tests feed cut, damaged and absurd input,
 * FIFOs and a device, and check the refusal or just that the loader returns.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>
#include <jpeglib.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder_test.h"
#include "bmp.h"
#include "image/fixtures.h"
#include "picture_files.h"
#include "image/pixel_model.h"

namespace {

using namespace fixtures;

// Gives the tests the folder `dir`. File names are appended to it with no separator in between.
class PictureFiles : public TempFolderTest {
protected:
};

// The colour of pixel (x, y) of a true-colour picture as blue | green << 8 | red << 16.
uint64_t At(const ZIsm& im, int x, int y) { return ModelGet(im, x, y); }

// Reads a tightly packed array, top row first, with no padding at the row ends, and packs the
// pixel in the order At uses. With a width of 67, pixel (2, 1) starts at byte (67 + 2) * 3 = 207.
uint64_t Bgr(const std::vector<uint8_t>& bgr, int width, int x, int y) {
    const uint8_t* p = &bgr[(size_t(y) * width + x) * 3];
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16;
}

// The colour at (x, y) of the w x h picture `bgr` turned as EXIF orientation says.
uint64_t Turned(const std::vector<uint8_t>& bgr, int w, int h, int orientation, int x, int y) {
    // x and y count in the turned picture, w and h are the sides of the stored one. SourceOf gives
    // the stored pixel that lands on (x, y), so for orientations 5 to 8 x runs up to h - 1, not w
    // - 1.
    int sx, sy;
    SourceOf(orientation, w, h, x, y, sx, sy);
    return Bgr(bgr, w, sx, sy);
}

// TurboJPEG's own decode of a file at `eighths` of its size, top row first.
std::vector<uint8_t> Reference(const std::string& path, int& width, int& height, int eighths = 8) {
    const std::vector<uint8_t> data = ReadBytes(path);
    tjhandle tj = tjInitDecompress();
    int sub, space;
    tjDecompressHeader3(tj, data.data(), data.size(), &width, &height, &sub, &space);
    // The scaled sides round up, as libjpeg's do: 203 at 1/8 is (203 + 7) / 8 = 26, and 2003 at
    // 4/8 is (8012 + 7) / 8 = 1002. At 8 eighths the size stays as it is. Callers get these scaled
    // sides back through width and height.
    width = (width * eighths + 7) / 8, height = (height * eighths + 7) / 8;
    std::vector<uint8_t> out(size_t(width) * height * 3);
    // TurboJPEG takes its scale from the width and height passed here, so they must be the rounded
    // ones. A grey file also comes out as three bytes a pixel, all equal, which the grey tests
    // rely on.
    tjDecompress2(tj, data.data(), data.size(), out.data(), width, width * 3, height, TJPF_BGR, 0);
    tjDestroy(tj);
    return out;
}

TEST_F(PictureFiles, JpegThroughEveryRouteMatchesTurboJpeg) {
    const std::string path = dir + "photo.jpg";
    // Neither 67 nor 45 is a multiple of 8, so the last block of each row and column is only
    // partly used.
    ASSERT_TRUE(WriteJpeg(path, Pattern(67, 45), 67, 45, 90));
    int w, h;
    const std::vector<uint8_t> reference = Reference(path, w, h);
    ZIsm common, plug;
    // The argument decides whether the object binds the JPEG library; Ready tells that the binding
    // worked, and LoadJpegFast needs it.
    ZJpegIsm fast(true);
    ASSERT_TRUE(fast.Ready);
    ASSERT_TRUE(LoadWithCommonDecoder(common, path));
    ASSERT_TRUE(LoadJpeg(plug, dir + "photo"));  // without its extension
    ASSERT_TRUE(fast.LoadJpegFast(path));
    for (const ZIsm* im : {static_cast<const ZIsm*>(&common), static_cast<const ZIsm*>(&plug), static_cast<const ZIsm*>(&fast)}) {
        ASSERT_EQ(im->ImageType, 1);
        ASSERT_EQ(im->Width(), 67);
        ASSERT_EQ(im->Height, 45);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(At(*im, x, y), Bgr(reference, w, x, y)) << x << "," << y;
    }
    ASSERT_TRUE(fast.LoadJpegFast(path));  // the library stays bound for the next read
    // The file has just been read by a bound object, so the refusal here comes from the missing
    // binding alone.
    ZJpegIsm unbound(false);
    EXPECT_FALSE(unbound.LoadJpegFast(path));
}

TEST_F(PictureFiles, JpegOrientationStandsTheRightWayUp) {
    const std::string plain = dir + "plain.jpg";
    // The same pattern, size and quality as the tagged files below. The stored pixels therefore
    // agree, and one reference decode serves all eight orientations.
    ASSERT_TRUE(WriteJpeg(plain, Pattern(40, 24), 40, 24, 95));
    int w, h;
    const std::vector<uint8_t> ref = Reference(plain, w, h);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir + "o" + std::to_string(orientation) + ".jpg";
        ASSERT_TRUE(WriteJpeg(path, Pattern(40, 24), 40, 24, 95, orientation));
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, path));
        // Orientations 5 to 8 exchange the sides, so the 40 x 24 picture must stand as 24 x 40; 1
        // to 4 keep them.
        const bool swapped = orientation >= 5;
        ASSERT_EQ(im.Width(), swapped ? 24 : 40);
        ASSERT_EQ(im.Height, swapped ? 40 : 24);
        for (int y = 0; y < im.Height; ++y)
            for (int x = 0; x < im.Width(); ++x) {
                // w and h stay those of the unturned reference even when the loaded picture has
                // its sides exchanged.
                ASSERT_EQ(At(im, x, y), Turned(ref, w, h, orientation, x, y)) << x << "," << y;
            }
    }
}

// Read at 1/8 (our own decoder of the DC coefficients), a JPEG gives TurboJPEG's 1/8
// picture exactly, turned as its EXIF orientation says, through the common decoder and
// the JPEG plug-in; a grey one stays grey unless it is turned.
TEST_F(PictureFiles, JpegAtAnEighthStandsTheRightWayUpInEveryRoute) {
    const int w0 = 203, h0 = 131;  // neither side a whole number of blocks
    for (const bool grey : {false, true}) {
        const std::string plain = dir + "plain.jpg";
        ASSERT_TRUE(WriteJpeg(plain, Pattern(w0, h0), w0, h0, 90, 0, grey));
        int w, h;
        const std::vector<uint8_t> ref = Reference(plain, w, h, 1);
        // Makes sure the reference really is the 1/8 picture: 203 x 131 gives 26 x 17.
        ASSERT_EQ(w, 26);
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (grey ? "grey" : "colour") << ", orientation " << orientation);
            const std::string path = dir + "o" + std::to_string(orientation) + ".jpg";
            ASSERT_TRUE(WriteJpeg(path, Pattern(w0, h0), w0, h0, 90, orientation, grey));
            // The callback sets the smallest size the caller can use. A minimum of 1 x 1 is met by
            // every scale, so the reader is free to take the smallest, 1/8.
            const auto eighth = [](int, int, int& minWidth, int& minHeight) { minWidth = minHeight = 1; };
            ZIsm common;
            // A ReducedRead goes both ways: AtLeast is the request, and Scale reports in eighths
            // what was read. The fast reader gets its own object below, so it cannot inherit a
            // result from this one.
            ReducedRead read;
            read.AtLeast = eighth;
            ASSERT_TRUE(LoadWithCommonDecoder(common, path, read));
            ASSERT_EQ(read.Scale, 1);
            ZJpegIsm fast(true);
            ReducedRead fastRead;
            fastRead.AtLeast = eighth;
            ASSERT_TRUE(fast.LoadJpegFast(path, fastRead));
            const bool swapped = orientation >= 5;
            for (const ZIsm* im : {static_cast<const ZIsm*>(&common), static_cast<const ZIsm*>(&fast)}) {
                ASSERT_EQ(im->Width(), swapped ? h : w);
                ASSERT_EQ(im->Height, swapped ? w : h);
                // Type 5 is the 8-bit grey kind. Orientations 2 to 4 mirror or turn by 180 degrees
                // and must keep it; only those that exchange the sides give a 24-bit picture.
                EXPECT_EQ(im->ImageType, grey && !swapped ? 5 : ZISM_24BIT);
                for (int y = 0; y < im->Height; ++y)
                    for (int x = 0; x < im->Width(); ++x) {
                        const uint64_t want = Turned(ref, w, h, orientation, x, y);
                        // The reference holds grey as three equal bytes, while an 8-bit picture
                        // yields a single one, so only the low byte is compared. A grey picture
                        // that became 24-bit must match in all three.
                        ASSERT_EQ(At(*im, x, y), im->ImageType == 5 ? want & 255 : want) << x << "," << y;
                    }
            }
        }
    }
}

// Read at 1/2 and 1/4 in bands across the cores (a picture large enough for the bands), a
// JPEG gives TurboJPEG's picture at that scale exactly, turned as its EXIF orientation
// says; a grey one stays grey unless it is turned.
TEST_F(PictureFiles, JpegAtAHalfAndAQuarterInBandsStandsTheRightWayUp) {
    // 2003 * 1003 is 2,009,009 pixels, just over the two megapixels from which reads are banded.
    // What is checked is the scale and the pixels, not the use of bands, so the result must be the
    // same if the picture is decoded whole.
    const int w0 = 2003, h0 = 1003;  // two megapixels, neither side a whole number of MCUs
    for (const bool grey : {false, true}) {
        const std::string plain = dir + "plain.jpg";
        ASSERT_TRUE(WriteJpeg(plain, Pattern(w0, h0), w0, h0, 92, 0, grey));
        for (const int scale : {2, 4}) {
            int w, h;
            // At 2/8 the reference is 501 x 251, at 4/8 it is 1002 x 502.
            const std::vector<uint8_t> ref = Reference(plain, w, h, scale);
            for (int orientation : {1, 2, 3, 4, 5, 6, 7, 8}) {
                SCOPED_TRACE(testing::Message() << (grey ? "grey" : "colour") << " at " << scale << "/8, orientation "
                                                << orientation);
                const std::string path = dir + "o" + std::to_string(orientation) + ".jpg";
                ASSERT_TRUE(WriteJpeg(path, Pattern(w0, h0), w0, h0, 92, orientation, grey));
                ZIsm im;
                ReducedRead read;
                // Asks for exactly the size at the wanted scale, so that the next smaller scale
                // falls short: at 4/8 the minimum width is 1002, and 2/8 would give 501. The
                // minimum is that of the picture as it will stand, so its sides are exchanged for
                // orientations 5 to 8.
                read.AtLeast = [&](int, int, int& minWidth, int& minHeight) {
                    minWidth = orientation >= 5 ? h : w, minHeight = orientation >= 5 ? w : h;
                };
                ASSERT_TRUE(LoadWithCommonDecoder(im, path, read));
                // Without this check a larger or smaller read would show up only as a puzzling
                // mismatch in size.
                ASSERT_EQ(read.Scale, scale);
                const bool swapped = orientation >= 5;
                ASSERT_EQ(im.Width(), swapped ? h : w);
                ASSERT_EQ(im.Height, swapped ? w : h);
                EXPECT_EQ(im.ImageType, grey && !swapped ? 5 : ZISM_24BIT);
                for (int y = 0; y < im.Height; ++y)
                    for (int x = 0; x < im.Width(); ++x) {
                        const uint64_t want = Turned(ref, w, h, orientation, x, y);
                        ASSERT_EQ(At(im, x, y), im.ImageType == 5 ? want & 255 : want) << x << "," << y;
                    }
            }
        }
    }
}

TEST_F(PictureFiles, GreyStaysGrey) {
    ASSERT_TRUE(WriteJpeg(dir + "grey.jpg", Pattern(16, 8), 16, 8, 90, 0, true));
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "grey.jpg"));
    EXPECT_EQ(im.ImageType, 5);
    // The same object is loaded again and again here, so each load must replace the picture before
    // it.
    ASSERT_TRUE(LoadWithDecoder(im, dir + "grey.jpg", "wbqjpg32.so"));
    EXPECT_EQ(im.ImageType, 5);
    ASSERT_TRUE(WritePng(dir + "grey.png", 9, 7, 0));
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "grey.png"));
    EXPECT_EQ(im.ImageType, 5);
    // The grey PNG pattern is x * 3 + y * 5, which gives 6 + 15 = 21 at (2, 3).
    EXPECT_EQ(ModelGet(im, 2, 3), uint64_t((2 * 3 + 3 * 5) & 255));
}

TEST_F(PictureFiles, PngKinds) {
    // PNG colour types: 2 is RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha. The expected
    // Type is 1 for true colour, 3 for palette and 5 for grey, so alpha leaves no channel of its
    // own in the loaded picture.
    struct Case {
        int ColourType;
        bool Interlaced;
        int Type;
    };
    for (const Case& c : {Case{2, false, 1}, Case{2, true, 1}, Case{3, false, 3}, Case{4, false, 5}, Case{6, false, 1},
                          Case{6, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "colour type " << c.ColourType << (c.Interlaced ? " interlaced" : ""));
        const std::string path = dir + "k.png";
        ASSERT_TRUE(WritePng(path, 13, 11, c.ColourType, c.Interlaced));
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, path));
        EXPECT_EQ(im.ImageType, c.Type);
        // Column 12 is the last of 13, where alpha is 255 and the colour survives unchanged. There
        // base is 36 + 20 = 56, so red is 56, green 96 and blue 136.
        const int x = 12, y = 4;
        const unsigned base = unsigned(x * 3 + y * 5);
        if (c.ColourType == 2) {
            EXPECT_EQ(At(im, x, y), uint64_t(((base + 80) & 255) | ((base + 40) & 255) << 8 | (base & 255) << 16));
        }
        if (c.ColourType == 6) {
            // alpha 255 at the right edge, 0 at the left: composed over black
            EXPECT_EQ(At(im, x, y), uint64_t(((base + 80) & 255) | ((base + 40) & 255) << 8 | (base & 255) << 16));
            EXPECT_EQ(At(im, 0, y), 0u);
        }
        if (c.ColourType == 3) {
            // The pixel keeps its palette index, here (12 + 4) % 16 = 0; the colours are checked
            // in the palette itself.
            EXPECT_EQ(ModelGet(im, x, y), uint64_t((x + y) % 16));
            EXPECT_EQ(im.Palette[3].rgbRed, 48);
            EXPECT_EQ(im.Palette[5].rgbRed, 0);  // transparent: black
            EXPECT_EQ(im.Palette[5].rgbGreen, 0);
        }
        if (c.ColourType == 4) {
            // Grey with alpha 0 at the left edge must also come out black, still in the 8-bit
            // kind.
            EXPECT_EQ(ModelGet(im, 0, y), 0u);
        }
    }
}

TEST_F(PictureFiles, GifFirstFrame) {
    // A 20 x 10 screen with transparent index 3 and a frame of 8 x 5 placed at (4, 2), so most of
    // the screen lies outside the frame.
    ASSERT_TRUE(WriteGif(dir + "a.gif", 20, 10, 3, 4, 2, 8, 5));
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "a.gif"));
    EXPECT_EQ(im.ImageType, 3);
    EXPECT_EQ(im.Width(), 20);
    // Screen pixel (5, 3) is the frame's own (1, 1). Its value is 3, the transparent index: the
    // index is kept, and the pixel shows black because palette entry 3 is made black.
    EXPECT_EQ(ModelGet(im, 4 + 1, 2 + 1), uint64_t((1 + 2) % 16));
    EXPECT_EQ(im.Palette[1].rgbRed, 245);
    EXPECT_EQ(im.Palette[3].rgbRed, 0);  // the transparent index is black
    // Which index fills the area outside the frame is left open; only its colour must be black.
    // The sum is 0 only if all three parts are.
    const uint64_t outside = ModelGet(im, 0, 0);
    EXPECT_EQ(im.Palette[outside].rgbRed + im.Palette[outside].rgbGreen + im.Palette[outside].rgbBlue, 0);
    ASSERT_TRUE(LoadWithDecoder(im, dir + "a.gif", "wbqgif32.so"));
    EXPECT_EQ(ModelGet(im, 5, 3), 3u);
}

TEST_F(PictureFiles, TiffAndWebpExactWithOrientation) {
    const std::vector<uint8_t> bgr = Pattern(21, 12);
    ASSERT_TRUE(WriteTiff(dir + "a.tif", bgr, 21, 12));
    // The last argument is the EXIF orientation; 6 means the stored picture needs a quarter turn
    // clockwise.
    ASSERT_TRUE(WriteTiff(dir + "r.tif", bgr, 21, 12, 6));
    ASSERT_TRUE(WriteWebp(dir + "a.webp", bgr, 21, 12));
    ASSERT_TRUE(WriteWebp(dir + "r.webp", bgr, 21, 12, 6));
    for (const char* name : {"a.tif", "a.webp"}) {
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, dir + name)) << name;
        ASSERT_EQ(im.Width(), 21);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 21; ++x) ASSERT_EQ(At(im, x, y), Bgr(bgr, 21, x, y)) << name;
    }
    for (const char* name : {"r.tif", "r.webp"}) {
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, dir + name)) << name;
        ASSERT_EQ(im.Width(), 12) << name;
        ASSERT_EQ(im.Height, 21) << name;
        // For orientation 6 the pixel at (x, y) comes from stored column y, row 11 - x. The top
        // left corner (0, 0) is thus the stored bottom left (0, 11). The mapping is written out
        // here rather than taken from SourceOf, which checks the turn independently.
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 12; ++x) ASSERT_EQ(At(im, x, y), Bgr(bgr, 21, y, 11 - x)) << name;
    }
    // Alpha runs from 0 at the left edge to 255 at the right: over black, column 0 turns black and
    // column 20 keeps its colour.
    ASSERT_TRUE(WriteWebp(dir + "alpha.webp", bgr, 21, 12, 0, true));
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "alpha.webp"));
    EXPECT_EQ(At(im, 0, 5), 0u);
    EXPECT_EQ(At(im, 20, 5), Bgr(bgr, 21, 20, 5));
}

TEST_F(PictureFiles, TiffGreyAndPaletteStayEightBit) {
    // The last argument picks the kind: 1 is grey, 3 is palette, as in TIFF's photometric tag.
    ASSERT_TRUE(WriteTiff8(dir + "g.tif", 11, 7, 1));
    ASSERT_TRUE(WriteTiff8(dir + "p.tif", 11, 7, 3));
    ZIsm grey, palette;
    ASSERT_TRUE(LoadWithCommonDecoder(grey, dir + "g.tif"));
    ASSERT_TRUE(LoadWithCommonDecoder(palette, dir + "p.tif"));
    EXPECT_EQ(grey.ImageType, 5);
    EXPECT_EQ(palette.ImageType, 3);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 11; ++x) {
            ASSERT_EQ(ModelGet(grey, x, y), uint64_t((x + 3 * y) & 255));
            ASSERT_EQ(ModelGet(palette, x, y), uint64_t((x + 3 * y) & 255));
        }
    // The pixel values end at 10 + 3 * 6 = 28, so no pixel uses entry 40: the whole palette must
    // be carried over, not just the entries in use. TIFF colour maps hold 16-bit values, which
    // have to arrive as these 8-bit ones.
    EXPECT_EQ(palette.Palette[40].rgbRed, 40);
    EXPECT_EQ(palette.Palette[40].rgbGreen, 215);
    EXPECT_EQ(palette.Palette[40].rgbBlue, 7);
    ZIsm plug;
    ASSERT_TRUE(LoadWithDecoder(plug, dir + "p.tif", "wbqtif32.so"));
    EXPECT_EQ(plug.ImageType, 3);
    EXPECT_EQ(plug.Palette[40].rgbGreen, 215);
}

TEST_F(PictureFiles, BmpThroughThePlugins) {
    ZIsm source;
    // The height is passed as -6 and the picture has six rows; in a BMP header a negative height
    // means that the top row comes first.
    ASSERT_TRUE(source.Create(3, 10, -6, 0, nullptr, 0, 0, kStoreAny));
    FillRandom(source, 3);
    // RGBQUAD lists blue, green, red, so the red checked below is 3. A reader that swapped the
    // order would give 1.
    source.Palette[7] = RGBQUAD{1, 2, 3, 0};
    source.WriteHeader();
    ASSERT_TRUE(SaveBmp(source, dir + "p.bmp"));
    ZIsm own, plug, common;
    // Our own BMP loader is the yardstick: the plug-in and the common decoder must give the same
    // index at every pixel.
    ASSERT_TRUE(LoadBmp(own, dir + "p.bmp"));
    ASSERT_TRUE(LoadWithDecoder(plug, dir + "p.bmp", "wbqbmp32.so"));
    ASSERT_TRUE(LoadWithCommonDecoder(common, dir + "p.bmp"));
    for (const ZIsm* im : {&plug, &common}) {
        EXPECT_EQ(im->ImageType, 3);
        EXPECT_EQ(im->Palette[7].rgbRed, 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 10; ++x) ASSERT_EQ(ModelGet(*im, x, y), ModelGet(own, x, y));
    }
}

TEST_F(PictureFiles, LoadFileOrderAndNames) {
    ZIsm bmp;
    ASSERT_TRUE(bmp.Create(1, 4, 4, 0, nullptr, 0, 0, kStoreAny));
    ASSERT_TRUE(SaveBmp(bmp, dir + "photo.bmp"));
    ZIsm im;
    EXPECT_TRUE(LoadFile(im, dir + "photo"));  // as BMP with ".bmp" added
    ASSERT_TRUE(WritePng(dir + "UPPER.PNG", 5, 5, 2));
    EXPECT_TRUE(LoadFile(im, dir + "UPPER.PNG"));  // wbqPNG32.so is missing; wbqpng32.so reads it
    EXPECT_EQ(im.Width(), 5);
    // JPEG data under a name with no extension, so nothing in the name points to the format.
    ASSERT_TRUE(WriteJpeg(dir + "nameless", Pattern(6, 6), 6, 6, 80));
    EXPECT_TRUE(LoadFile(im, dir + "nameless"));  // no extension: the JPEG plug-in at last
    EXPECT_FALSE(LoadFile(im, dir + "nothing.xyz"));
    // `im` still held the picture from "nameless" before the failed load, so a failure must leave
    // the object empty rather than keep the old picture.
    EXPECT_FALSE(im.HasPicture());
    EXPECT_FALSE(LoadFile(im, ""));
    EXPECT_FALSE(LoadWithCommonDecoder(im, dir + "missing.png"));
    // The file itself is readable; the load fails because there is no such decoder library.
    EXPECT_FALSE(LoadWithDecoder(im, dir + "photo.bmp", "wbqnothing32.so"));
}

TEST_F(PictureFiles, DecoderFolderIsLookedUpOnce) {
    // This call has to come first: although it finds no library, it makes the lookup of the folder
    // that the next lines check.
    EXPECT_EQ(LoadDecoderLibrary("wbqnothing32.so"), nullptr);
    EXPECT_TRUE(CommonDecoderPathLookedUp());
    // The decoder path is held without a final slash, the executable's folder with one.
    EXPECT_EQ(CommonDecoderPath() + "/", ExecutableFolder());
    // The second call goes by the remembered folder and must fail just as the first did.
    EXPECT_EQ(LoadDecoderLibrary("wbqnothing32.so"), nullptr);
}

TEST_F(PictureFiles, DamagedFilesFailCleanly) {
    std::vector<std::string> names;
    ASSERT_TRUE(WriteJpeg(dir + "a.jpg", Pattern(64, 64), 64, 64, 90));
    ASSERT_TRUE(WritePng(dir + "a.png", 64, 64, 6));
    ASSERT_TRUE(WriteGif(dir + "a.gif", 64, 64, -1));
    ASSERT_TRUE(WriteTiff(dir + "a.tif", Pattern(64, 64), 64, 64));
    ASSERT_TRUE(WriteWebp(dir + "a.webp", Pattern(64, 64), 64, 64));
    // A fixed seed gives the same damage on every run, so a crash can be repeated.
    std::mt19937 random(1);
    for (const char* name : {"a.jpg", "a.png", "a.gif", "a.tif", "a.webp"}) {
        const std::vector<uint8_t> good = ReadBytes(dir + name);
        // Trials 0 to 9 cut the file to that many tenths, trial 0 leaving it empty. Trials 10 to
        // 29 keep the length and overwrite eight random bytes.
        for (int trial = 0; trial < 30; ++trial) {
            std::vector<uint8_t> bad = good;
            if (trial < 10) bad.resize(bad.size() * size_t(trial) / 10);          // truncated
            else for (int k = 0; k < 8; ++k) bad[random() % bad.size()] = uint8_t(random());  // damaged
            // Trial 29 also fills bytes 12 to 27 with 0xFF; in a PNG these take in the width and
            // height at 16 to 23. The file has its full length in this trial, so subtracting 12
            // from the size does not wrap.
            if (trial == 29) std::memset(bad.data() + 12, 0xFF, std::min<size_t>(16, bad.size() - 12));  // absurd sizes
            // The name has no extension, so the loaders must judge the damaged file by its
            // content.
            ASSERT_TRUE(WriteBytes(dir + "bad", bad));
            ZIsm im;
            LoadWithCommonDecoder(im, dir + "bad");  // whatever it says, it must not crash
            ZIsm other;
            LoadFile(other, dir + "bad");
        }
    }
}

// libjpeg's own decode of a file, as djpeg makes it: its default settings, BGR, top row first.
std::vector<uint8_t> LibjpegReference(const std::vector<uint8_t>& data, int& width, int& height) {
    jpeg_decompress_struct c;
    jpeg_error_mgr errors;
    // The error manager must be in place before the decompressor is created, as creating it can
    // already report an error. The standard one ends the program on a fatal error, so pass only
    // files libjpeg can read.
    c.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&c);
    // libjpeg reads straight from this buffer, so `data` must stay alive and unchanged until the
    // decode is finished.
    jpeg_mem_src(&c, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&c, TRUE);
    // Reading the header sets a default output colour space, and starting the decode fixes it, so
    // the choice of BGR has to stand between the two calls.
    c.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&c);
    // The output size is final once the decode has started.
    width = int(c.output_width), height = int(c.output_height);
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    // jpeg_read_scanlines moves output_scanline on by the rows it delivers, which both ends the
    // loop and places the next row.
    while (c.output_scanline < c.output_height) {
        JSAMPROW row = out.data() + size_t(c.output_scanline) * size_t(width) * 3;
        jpeg_read_scanlines(&c, &row, 1);
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    return out;
}

// Sampling factors TurboJPEG has no name for (luma 4x2, 3x1; 2x2 over 2x1 and 1x1 chroma):
// TurboJPEG refuses their header, libjpeg reads them, and so does every route here, with
// libjpeg's very pixels.
TEST_F(PictureFiles, UncommonSamplingIsReadAsLibjpegReadsIt) {
    // The folder with the ready-made files comes from the environment; without it the test fails
    // rather than being skipped.
    const char* data = std::getenv("BRISU_TEST_DATA");
    ASSERT_NE(data, nullptr);
    for (const char* name : {"sampling-4x2.jpg", "sampling-3x1.jpg", "sampling-2x2-2x1-1x1.jpg"}) {
        const std::string path = std::string(data) + "/jpeg/" + name;
        const std::vector<uint8_t> bytes = ReadBytes(path);
        ASSERT_FALSE(bytes.empty()) << path;
        int width = 0, height = 0;
        const std::vector<uint8_t> reference = LibjpegReference(bytes, width, height);
        // 8 x 8 pixels are less than one MCU in all three files: luma sampled 4x2, for example,
        // makes an MCU of 32 x 16. Every route therefore has to crop as well as upsample.
        ASSERT_EQ(width, 8);
        ASSERT_EQ(height, 8);
        ZIsm common, plugin;
        ZJpegIsm fast(true);
        // No AtLeast is set, so the reduced read must still deliver the full 8 x 8 picture.
        ReducedRead read;
        ASSERT_TRUE(LoadWithCommonDecoder(common, path)) << name;
        ASSERT_TRUE(LoadJpeg(plugin, path)) << name;
        ASSERT_TRUE(fast.LoadJpegFast(path, read)) << name;
        for (const ZIsm* im : {static_cast<const ZIsm*>(&common), static_cast<const ZIsm*>(&plugin), static_cast<const ZIsm*>(&fast)}) {
            ASSERT_EQ(im->Width(), 8);
            ASSERT_EQ(im->Height, 8);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) ASSERT_EQ(At(*im, x, y), Bgr(reference, 8, x, y)) << name << " " << x << "," << y;
        }
    }
}

// FIFOs that no one writes to and devices are no pictures: every loader refuses them at
// once (an open of the FIFO would wait for a writer), under any name.
TEST_F(PictureFiles, FifosAndDevicesAreRefusedAtOnce) {
    // /dev/zero opens at once but its data never end, so a loader that read to the end would not
    // return.
    std::vector<std::string> paths = {"/dev/zero"};
    for (const char* name : {"pipe.jpg", "pipe.bmp", "pipe.msk", "pipe.png", "pipe"}) {
        ASSERT_EQ(mkfifo((dir + name).c_str(), 0600), 0);
        paths.push_back(dir + name);
    }
    for (const std::string& path : paths) {
        // Loading runs on its own thread so that a blocked open shows as a timeout instead of
        // hanging the test. The chain goes on only while each loader refuses, so false means that
        // all seven calls did.
        auto loading = std::async(std::launch::async, [&] {
            ZIsm a, b, c, d;
            ZJpegIsm e(true);
            ReducedRead read;
            return LoadWithCommonDecoder(a, path) || LoadFile(b, path) || LoadJpeg(c, path) || LoadBmp(d, path) ||
                   LoadMask(d, path) || e.LoadJpegFast(path) || e.LoadJpegFast(path, read);
        });
        if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << " still being opened after 5 s";
            // Frees a thread stuck in open: opening the write end lets the waiting reader through,
            // and closing it gives that reader an end of file. The rounds repeat because the next
            // loader in the chain may block again. With no reader waiting, the non-blocking open
            // fails at once and close(-1) does nothing. Without this, get() below would wait
            // forever.
            for (int i = 0; i < 20; ++i)
                for (const char* name : {"pipe.jpg", "pipe.bmp", "pipe.msk", "pipe.png", "pipe"})
                    close(open((dir + name).c_str(), O_WRONLY | O_NONBLOCK));
        }
        EXPECT_FALSE(loading.get()) << path;
    }
}

TEST(MaskTest, UnpackRows) {
    struct Case {
        std::vector<uint8_t> Packed;
        size_t N;
        bool Ok;
        std::vector<uint8_t> Row;
    };
    // A first byte with the high bit set is a run: 0x83 repeats the next byte three times. 0x80
    // has no count of its own, so a two-byte count comes before the value. A byte below 0x80 is
    // the number of literal bytes that follow, as in 0x02, 0x43, 0x44.
    const Case cases[] = {
        {{0x83, 0x41}, 3, true, {0x41, 0x41, 0x41}},
        {{0x80, 0x05, 0x00, 0x42}, 5, true, {0x42, 0x42, 0x42, 0x42, 0x42}},
        {{0x02, 0x43, 0x44}, 2, true, {0x43, 0x44}},
        {{0x02, 0x43, 0x44, 0x82, 0x01}, 4, true, {0x43, 0x44, 0x01, 0x01}},
        {{0x85, 0x07}, 3, true, {0x07, 0x07, 0x07}},       // a run past the row stops at the row
        {{0x05, 0x01}, 5, false, {}},                      // literal bytes past the record
        {{0x80, 0x05}, 5, false, {}},                      // a cut long run
        {{0x00, 0x00}, 2, false, {}},                      // nothing produced
    };
    for (const auto& c : cases) {
        // Four spare bytes of 0xEE behind the row show whether the unpacker writes past N. The run
        // of five for a row of three would do so if it were not clipped.
        std::vector<uint8_t> row(c.N + 4, 0xEE);
        EXPECT_EQ(UnpackMaskRow(row.data(), c.Packed.data(), c.Packed.size(), c.N), c.Ok);
        // After a failure the content of the row is left open, so it is not compared.
        if (c.Ok) {
            EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + long(c.N)), c.Row);
            EXPECT_EQ(row[c.N], 0xEE);  // nothing past the row
        }
    }
}

// Builds a mask file laid out like an 8-bit BMP with a two-colour palette, but with its own
// signature and with each row as a record behind its length. The records are written as given, so
// a test can pass too few, too long or broken ones.
std::vector<uint8_t> MaskFile(int width, int height, const std::vector<std::vector<uint8_t>>& records) {
    const BITMAPINFOHEADER h{40, width, height, 1, 8, 0, 0, 0, 0, 2, 0};
    // The offset of the first record: file header, info header and two palette entries of four
    // bytes, 62 in all.
    const uint32_t d = 14 + 40 + 8;
    std::vector<uint8_t> file(d, 0);
    file[0] = 'Q', file[1] = 'Z';
    // Bytes 10 to 13 hold the data offset, as in a BMP file header.
    std::memcpy(&file[10], &d, 4);
    std::memcpy(&file[14], &h, 40);
    file[14 + 40 + 4] = file[14 + 40 + 5] = file[14 + 40 + 6] = 255;  // entries black, white
    for (const auto& r : records) {
        // The record's length in 16 bits, low byte first.
        file.push_back(uint8_t(r.size()));
        file.push_back(uint8_t(r.size() >> 8));
        file.insert(file.end(), r.begin(), r.end());
    }
    return file;
}

TEST_F(PictureFiles, MaskFiles) {
    // Bottom row first: a packed row, then a plain one.
    ASSERT_TRUE(WriteBytes(dir + "m.msk", MaskFile(5, 2, {{0x85, 0x01}, {1, 0, 1, 0, 1}})));
    ZIsm im;
    ASSERT_TRUE(LoadMask(im, dir + "m"));
    EXPECT_EQ(im.ImageType, 3);
    // The first record is the bottom row, y = 1: 0x85, 0x01 is a run of five ones.
    EXPECT_EQ(ModelGet(im, 3, 1), 1u);
    // The second record is as long as the row is wide and stands for the pixels themselves.
    // Unpacked as runs it would begin with 0, not 1.
    EXPECT_EQ(ModelGet(im, 0, 0), 1u);
    EXPECT_EQ(ModelGet(im, 1, 0), 0u);
    EXPECT_TRUE(LoadFile(im, dir + "m.msk"));

    ASSERT_TRUE(WriteBytes(dir + "long.msk", MaskFile(5, 2, {std::vector<uint8_t>(40, 0x81)})));
    EXPECT_FALSE(LoadMask(im, dir + "long.msk"));  // a record longer than its buffer
    // 0x04 announces four literal bytes but the record holds only two more.
    ASSERT_TRUE(WriteBytes(dir + "cut.msk", MaskFile(5, 2, {{0x04, 1, 2}})));
    EXPECT_FALSE(LoadMask(im, dir + "cut.msk"));
    std::vector<uint8_t> hostile = MaskFile(5, 2, {});
    // A data offset of 1 GiB in a file of 62 bytes: the loader must refuse it rather than read
    // from there.
    const uint32_t far = 1u << 30;
    std::memcpy(hostile.data() + 10, &far, 4);
    ASSERT_TRUE(WriteBytes(dir + "far.msk", hostile));
    EXPECT_FALSE(LoadMask(im, dir + "far.msk"));
    // A header asking for 100000 rows of a 70-byte file.
    ASSERT_TRUE(WriteBytes(dir + "tall.msk", MaskFile(5, 100000, {{0x85, 0x01}})));
    EXPECT_FALSE(LoadMask(im, dir + "tall.msk"));
}

TEST(StorageTest, KindsOfBlock) {
    ZIsm global, virtual_;
    ASSERT_TRUE(global.Create(1, 4, 4, 0, nullptr, 0, 0, kStoreGlobal));
    ASSERT_TRUE(virtual_.Create(1, 4, 4, 0, nullptr, 0, 0, kStoreVirtual));
    StorageDesc s;
    ASSERT_TRUE(GetStorage(global, s));
    // Kind tells which member of Where to read: a global block is reached through a handle that
    // holds the address, a virtual one by the address itself. Either way it must lead to the
    // picture's own data.
    EXPECT_EQ(s.Kind, WBQ_STORAGE_HANDLE);
    EXPECT_EQ(s.Where.Handle->Address, global.DataBlock->Data);
    EXPECT_EQ(s.Size, global.DataBlock->Size);
    ASSERT_TRUE(GetStorage(virtual_, s));
    EXPECT_EQ(s.Kind, WBQ_STORAGE_ADDRESS);
    EXPECT_EQ(s.Where.Address, virtual_.DataBlock->Data);
    // A picture that was never created has no block to describe, so the call must return false.
    ZIsm none;
    EXPECT_FALSE(GetStorage(none, s));
}

}  // namespace
