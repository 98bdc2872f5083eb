// HEIC, AVIF, JPEG XL and camera RAW (DNG) through the plug-ins: through the common
// decoder, which recognises them by their first bytes, and through their own plug-ins;
// every orientation; transparency over black; the RAW preview rule; damaged and
// oversized files refused.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <turbojpeg.h>

#include "hostile_jpegs.h"
#include "temp_folder_test.h"
#include "image/fixtures.h"
#include "image/format_fixtures.h"
#include "image/pixel_model.h"
#include "picture_files.h"

namespace {

using namespace fixtures;

class Formats : public TempFolderTest {
protected:
};

struct Decompressor {
    tjhandle Handle = tjInitDecompress();
    ~Decompressor() { tjDestroy(Handle); }
};

// Solid 8 x 8 blocks, each of its own colour, so that a lossy codec keeps every block's
// centre and a turned picture shows where each block went.
std::vector<uint8_t> Blocks(int width, int height) {
    std::vector<uint8_t> bgr(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &bgr[(size_t(y) * width + x) * 3];
            const int bx = x / 8, by = y / 8;
            p[0] = uint8_t(20 + 40 * bx), p[1] = uint8_t(20 + 60 * by), p[2] = uint8_t((bx + by) % 2 ? 210 : 40);
        }
    return bgr;
}

uint64_t Bgr(const std::vector<uint8_t>& bgr, int width, int x, int y) {
    const uint8_t* p = &bgr[(size_t(y) * width + x) * 3];
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16;
}

bool Near(uint64_t a, uint64_t b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int((a >> (8 * c)) & 255) - int((b >> (8 * c)) & 255)) > tolerance) return false;
    return true;
}

// Checks a loaded picture against the source turned by `orientation`, at the centre of
// every 8 x 8 block (all pixels when tolerance is 0).
void ExpectOriented(const ZIsm& im, const std::vector<uint8_t>& bgr, int w, int h, int orientation, int tolerance) {
    const bool swapped = orientation >= 5;
    ASSERT_EQ(im.ImageType, 1);
    ASSERT_EQ(im.Width(), swapped ? h : w);
    ASSERT_EQ(im.Height, swapped ? w : h);
    const int step = tolerance == 0 ? 1 : 8, start = tolerance == 0 ? 0 : 3;
    for (int y = start; y < im.Height; y += step)
        for (int x = start; x < im.Width(); x += step) {
            int sx, sy;
            SourceOf(orientation, w, h, x, y, sx, sy);
            ASSERT_TRUE(Near(ModelGet(im, x, y), Bgr(bgr, w, sx, sy), tolerance))
                << "at " << x << "," << y << ": " << std::hex << ModelGet(im, x, y) << " for " << Bgr(bgr, w, sx, sy);
        }
}

// The format decoder the common decoder reads a file with.
std::string DecoderName(const std::string& path) {
    void* all = dlopen((ExecutableFolder() + "wbqall32.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!all) return "no wbqall32";
    auto name = reinterpret_cast<AllReadDecoderNameFn>(dlsym(all, "AllReadDecoderName"));
    const char* text = name ? name(path.c_str()) : nullptr;
    std::string result = text ? text : "none";
    dlclose(all);
    return result;
}

struct HeifKind {
    bool Avif;
    const char* Extension;
};

TEST_F(Formats, HeicAndAvifInEveryOrientation) {
    const int w = 48, h = 32;
    const std::vector<uint8_t> bgr = Blocks(w, h);
    for (const HeifKind kind : {HeifKind{false, "heic"}, HeifKind{true, "avif"}}) {
        SCOPED_TRACE(kind.Extension);
        if (!CanWriteHeif(kind.Avif)) {
            std::printf("[  SKIPPED ] libheif has no %s encoder here\n", kind.Avif ? "AV1" : "HEVC");
            continue;
        }
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation);
            const std::string path = dir + "o" + std::to_string(orientation) + "." + kind.Extension;
            ASSERT_TRUE(WriteHeif(path, kind.Avif, bgr, w, h, orientation));
            ZIsm common, own, heif;
            ASSERT_TRUE(LoadWithCommonDecoder(common, path));
            ASSERT_TRUE(LoadFile(own, path));  // wbqheic32.so or wbqavif32.so by the extension
            ASSERT_TRUE(LoadWithDecoder(heif, path, "wbqheif32.so"));
            for (const ZIsm* im : {&common, &own, &heif}) ExpectOriented(*im, bgr, w, h, orientation, 24);
        }
        EXPECT_EQ(DecoderName(dir + "o1." + kind.Extension), "heif");
    }
}

TEST_F(Formats, JxlExactInEveryOrientation) {
    const int w = 21, h = 12;
    const std::vector<uint8_t> bgr = Pattern(w, h);
    for (const bool container : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation);
            const std::string path = dir + "o" + std::to_string(orientation) + (container ? "c" : "") + ".jxl";
            ASSERT_TRUE(WriteJxl(path, bgr, w, h, orientation, {}, container));
            ZIsm common, own;
            ASSERT_TRUE(LoadWithCommonDecoder(common, path)) << container;
            ASSERT_TRUE(LoadFile(own, path));
            for (const ZIsm* im : {&common, &own}) ExpectOriented(*im, bgr, w, h, orientation, 0);
        }
    }
    EXPECT_EQ(DecoderName(dir + "o1.jxl"), "jxl");
    EXPECT_EQ(DecoderName(dir + "o1c.jxl"), "jxl");
    // A lossy picture (libjxl's own colour space, converted back to sRGB on decoding).
    const std::vector<uint8_t> blocks = Blocks(48, 32);
    ASSERT_TRUE(WriteJxl(dir + "lossy.jxl", blocks, 48, 32, 6, {}, false, 0.5f));
    ZIsm lossy;
    ASSERT_TRUE(LoadWithCommonDecoder(lossy, dir + "lossy.jxl"));
    ExpectOriented(lossy, blocks, 48, 32, 6, 24);
}

TEST_F(Formats, TransparencyIsComposedOverBlack) {
    const int w = 32, h = 16;
    const std::vector<uint8_t> bgr(size_t(w) * h * 3, 200);
    std::vector<uint8_t> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = x < 8 ? 0 : x < 16 ? 128 : 255;
    std::vector<std::string> paths;
    ASSERT_TRUE(WriteJxl(dir + "a.jxl", bgr, w, h, 1, alpha));
    paths.push_back(dir + "a.jxl");
    for (const HeifKind kind : {HeifKind{false, "heic"}, HeifKind{true, "avif"}})
        if (CanWriteHeif(kind.Avif)) {
            ASSERT_TRUE(WriteHeif(dir + "a." + kind.Extension, kind.Avif, bgr, w, h, 1, alpha, 95));
            paths.push_back(dir + "a." + kind.Extension);
        }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, path));
        ASSERT_EQ(im.ImageType, 1);
        EXPECT_TRUE(Near(ModelGet(im, 3, 8), 0, 6));
        EXPECT_TRUE(Near(ModelGet(im, 11, 8), 0x646464, 8));  // 200 at half cover
        EXPECT_TRUE(Near(ModelGet(im, 27, 8), 0xC8C8C8, 6));
    }
}

// A sensor with a bright top-left quarter and a dim rest: where the bright quarter ends up
// shows the orientation of a demosaiced picture.
std::vector<uint16_t> Sensor(int width, int height) {
    std::vector<uint16_t> raw(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) raw[size_t(y) * width + x] = x < width / 2 && y < height / 2 ? 4000 : 100;
    return raw;
}

int Brightness(const ZIsm& im, int x, int y) {
    const uint64_t p = ModelGet(im, x, y);
    return int((p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255)) / 3;
}

TEST_F(Formats, DngPreviewWhenLargeEnoughInEveryOrientation) {
    // Sensor 64 x 48: the half-size picture is 32 x 24; a 32 x 24 preview is as large,
    // so it is shown, exactly.
    const std::vector<uint8_t> preview = Pattern(32, 24);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const std::string path = dir + "p" + std::to_string(orientation) + ".dng";
        ASSERT_TRUE(WriteDng(path, Sensor(64, 48), 64, 48, orientation, preview, 32, 24));
        ZIsm common, own;
        ASSERT_TRUE(LoadWithCommonDecoder(common, path));
        ASSERT_TRUE(LoadFile(own, path));  // wbqdng32.so
        for (const ZIsm* im : {&common, &own}) ExpectOriented(*im, preview, 32, 24, orientation, 0);
    }
    EXPECT_EQ(DecoderName(dir + "p1.dng"), "raw");
    // A JPEG preview, as cameras store theirs, larger than the half-size picture.
    const std::vector<uint8_t> blocks = Blocks(48, 32);
    for (const int orientation : {1, 3, 6, 8}) {
        SCOPED_TRACE(orientation);
        const std::string path = dir + "j" + std::to_string(orientation) + ".dng";
        ASSERT_TRUE(WriteDng(path, Sensor(64, 48), 64, 48, orientation, blocks, 48, 32, true));
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, path));
        ExpectOriented(im, blocks, 48, 32, orientation, 24);
    }
}

// The JPEG preview inside a DNG as libtiff wrote it: one strip, a whole JPEG of its own.
std::vector<uint8_t> JpegInside(const std::vector<uint8_t>& file) {
    for (size_t i = 0; i + 3 <= file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xD8 && file[i + 2] == 0xFF)
            for (size_t j = i + 2; j + 2 <= file.size(); ++j)
                if (file[j] == 0xFF && file[j + 1] == 0xD9) return {file.begin() + long(i), file.begin() + long(j + 2)};
    return {};
}

// The picture's pixels, top row first, blue, green, red.
std::vector<uint8_t> PixelsOf(const ZIsm& im) {
    std::vector<uint8_t> bgr;
    for (int y = 0; y < im.Height; ++y)
        for (int x = 0; x < im.Width(); ++x) {
            const uint64_t p = ModelGet(im, x, y);
            bgr.insert(bgr.end(), {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)});
        }
    return bgr;
}

// A JPEG preview is read by the JPEG route at the reduced size the view needs, and turned
// as the camera says (not as the preview's own EXIF block would): the very pixels the JPEG
// route gives for the preview as a file, read at the same scale. At full size they are
// TurboJPEG's decode of the preview, as the preview was always decoded. Other previews and
// the demosaic have no reduced sizes: they are read whole.
TEST_F(Formats, DngPreviewReadAtTheReducedSizeTheViewNeeds) {
    const int pw = 160, ph = 120;  // the preview's own size; the sensor's half size is 80 x 60
    const struct {
        const char* Name;
        bool Jpeg;
        int NeedLong;  // the least long side asked for (0: a full read)
        int Scale;     // what is read, in eighths
    } cases[] = {
        {"JPEG, 1/8", true, 20, 1}, {"JPEG, 1/4", true, 21, 2},  {"JPEG, 1/2", true, 80, 4},
        {"JPEG, whole", true, 81, 8}, {"JPEG, no reduced read", true, 0, 8}, {"RGB: whole", false, 20, 8},
    };
    Decompressor tj;
    for (const auto& c : cases)
        for (const int orientation : {1, 2, 3, 6, 8}) {
            SCOPED_TRACE(std::string(c.Name) + ", orientation " + std::to_string(orientation));
            const std::string path = dir + "r" + std::to_string(orientation) + ".dng";
            ASSERT_TRUE(WriteDng(path, Sensor(160, 120), 160, 120, orientation, Blocks(pw, ph), pw, ph, c.Jpeg));
            ReducedRead read;
            if (c.NeedLong > 0)
                read.AtLeast = [&](int w, int h, int& minWidth, int& minHeight) {
                    minWidth = w >= h ? c.NeedLong : 0, minHeight = w >= h ? 0 : c.NeedLong;
                };
            ZIsm im;
            ASSERT_TRUE(LoadWithCommonDecoder(im, path, read));
            EXPECT_EQ(read.Scale, c.Scale);
            const bool swapped = orientation >= 5;
            EXPECT_EQ(read.OwnWidth, swapped ? ph : pw);
            EXPECT_EQ(read.OwnHeight, swapped ? pw : ph);
            const int w = (pw * c.Scale + 7) / 8, h = (ph * c.Scale + 7) / 8;
            if (!c.Jpeg) {
                ExpectOriented(im, Blocks(pw, ph), pw, ph, orientation, 0);
                continue;
            }
            const std::vector<uint8_t> jpeg = JpegInside(ReadBytes(path));
            ASSERT_FALSE(jpeg.empty());
            std::vector<uint8_t> expected(size_t(w) * h * 3);
            if (c.Scale == 8) {
                ASSERT_EQ(tjDecompress2(tj.Handle, jpeg.data(), jpeg.size(), expected.data(), w, w * 3, h, TJPF_BGR, 0), 0);
            } else {
                ASSERT_TRUE(WriteBytes(dir + "preview.jpg", jpeg));
                ReducedRead same;
                same.AtLeast = [&](int, int, int& minWidth, int& minHeight) { minWidth = w, minHeight = h; };
                ZIsm file;
                ASSERT_TRUE(LoadWithCommonDecoder(file, dir + "preview.jpg", same));
                ASSERT_EQ(same.Scale, c.Scale);
                expected = PixelsOf(file);
            }
            ExpectOriented(im, expected, w, h, orientation, 0);
        }
    // The demosaic, asked for less, is read whole.
    ASSERT_TRUE(WriteDng(dir + "d.dng", Sensor(64, 48), 64, 48, 1));
    ReducedRead read;
    read.AtLeast = [](int, int, int& minWidth, int& minHeight) { minWidth = 4, minHeight = 3; };
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "d.dng", read));
    EXPECT_EQ(read.Scale, 8);
    EXPECT_EQ(im.Width(), 32);
}

// A preview's own EXIF orientation is not the camera's: the preview is turned as the
// camera says, once, at every scale.
TEST_F(Formats, DngPreviewTurnedAsTheCameraSaysNotAsItsOwnExif) {
    const int pw = 160, ph = 120;
    ASSERT_TRUE(WriteJpeg(dir + "own.jpg", Blocks(pw, ph), pw, ph, 95, 6));
    const std::vector<uint8_t> jpeg = ReadBytes(dir + "own.jpg");
    for (const int orientation : {1, 3, 8}) {
        SCOPED_TRACE(orientation);
        const std::string path = dir + "e" + std::to_string(orientation) + ".dng";
        ASSERT_TRUE(WriteDng(path, Sensor(160, 120), 160, 120, orientation, {}, pw, ph, true, jpeg));
        for (const int need : {0, 40}) {
            ReducedRead read;
            if (need) read.AtLeast = [&](int, int, int& minWidth, int& minHeight) { minWidth = minHeight = need; };
            ZIsm im;
            ASSERT_TRUE(LoadWithCommonDecoder(im, path, read));
            EXPECT_EQ(read.Scale, need ? 4 : 8);
            // The blocks at the size read (every other pixel at half size).
            const int step = need ? 2 : 1, w = pw / step, h = ph / step;
            const std::vector<uint8_t> blocks = Blocks(pw, ph);
            std::vector<uint8_t> expected;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    expected.insert(expected.end(), blocks.begin() + (long(y * step) * pw + x * step) * 3,
                                    blocks.begin() + (long(y * step) * pw + x * step) * 3 + 3);
            ExpectOriented(im, expected, w, h, orientation, 24);
        }
    }
}

// A preview that costs far more to decode than its bytes justify is not the preview the
// JPEG route takes: the sensor data is shown, demosaiced, at once.
TEST_F(Formats, DngWithAHostilePreviewShowsItsSensorData) {
    const struct {
        const char* Name;
        hostile::Bytes Jpeg;
        int Width, Height;
    } cases[] = {
        {"refinement scans", hostile::ScanBomb(8192, 131200), 8192, 8192},
        {"a header and no data", hostile::HeaderOnly(16384, 16384), 16384, 16384},
        {"comments around one empty scan", hostile::PaddedProgressive(), 16384, 16384},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "hostile.dng";
        ASSERT_TRUE(WriteDng(path, Sensor(64, 48), 64, 48, 1, {}, c.Width, c.Height, true, c.Jpeg));
        for (const bool reduced : {false, true}) {
            ReducedRead read;
            if (reduced) read.AtLeast = [](int, int, int& minWidth, int& minHeight) { minWidth = 4, minHeight = 3; };
            ZIsm im;
            ASSERT_TRUE(LoadWithCommonDecoder(im, path, read));
            EXPECT_EQ(read.Scale, 8);
            EXPECT_EQ(im.Width(), 32);
            EXPECT_EQ(im.Height, 24);
        }
    }
}

// A file rewritten in place between two reads is read as it is now, however soon after.
TEST_F(Formats, DngReadAsItIsNowAfterItWasRewritten) {
    const std::string path = dir + "a.dng";
    ZIsm im;
    for (const int width : {48, 64, 56}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(WriteDng(path, Sensor(64, 48), 64, 48, 1, Blocks(width, 32), width, 32, true));
        ASSERT_TRUE(LoadWithCommonDecoder(im, path));
        ExpectOriented(im, Blocks(width, 32), width, 32, 1, 24);
    }
    // The preview's first quantisation step changed: a file of the same size whose rows
    // decode otherwise.
    Decompressor tj;
    auto decoded = [&](const std::vector<uint8_t>& file) {
        const std::vector<uint8_t> jpeg = JpegInside(file);
        std::vector<uint8_t> bgr(56 * 32 * 3);
        EXPECT_EQ(tjDecompress2(tj.Handle, jpeg.data(), jpeg.size(), bgr.data(), 56, 56 * 3, 32, TJPF_BGR, 0), 0);
        return bgr;
    };
    std::vector<uint8_t> dng = ReadBytes(path);
    const std::vector<uint8_t> before = decoded(dng);
    ExpectOriented(im, before, 56, 32, 1, 0);
    const uint8_t table[2] = {0xFF, 0xDB};
    const auto at = std::search(dng.begin(), dng.end(), table, table + 2);
    ASSERT_LT(at + 5, dng.end());
    at[5] = uint8_t(at[5] + 5);
    ASSERT_TRUE(WriteBytes(path, dng));
    const std::vector<uint8_t> after = decoded(dng);
    ASSERT_NE(after, before);
    ASSERT_TRUE(LoadWithCommonDecoder(im, path));
    ExpectOriented(im, after, 56, 32, 1, 0);
}

TEST_F(Formats, DngDemosaicedAtHalfSizeInEveryOrientation) {
    // No preview, or one smaller than the half-size picture: the sensor data, demosaiced.
    for (const bool smallPreview : {false, true}) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(orientation);
            const std::string path = dir + "d" + std::to_string(orientation) + (smallPreview ? "s" : "") + ".dng";
            ASSERT_TRUE(smallPreview ? WriteDng(path, Sensor(64, 48), 64, 48, orientation, Pattern(16, 12), 16, 12)
                                     : WriteDng(path, Sensor(64, 48), 64, 48, orientation));
            ZIsm im;
            ASSERT_TRUE(LoadWithCommonDecoder(im, path));
            const bool swapped = orientation >= 5;
            ASSERT_EQ(im.ImageType, 1);
            ASSERT_EQ(im.Width(), swapped ? 24 : 32);
            ASSERT_EQ(im.Height, swapped ? 32 : 24);
            // The bright quarter's centre, (8, 6) of the 32 x 24 picture, and the opposite one.
            for (const bool bright : {true, false}) {
                const int sx = bright ? 8 : 24, sy = bright ? 6 : 18;
                // The target pixel whose source is (sx, sy).
                int tx = -1, ty = -1;
                for (int y = 0; y < im.Height; ++y)
                    for (int x = 0; x < im.Width(); ++x) {
                        int ax, ay;
                        SourceOf(orientation, 32, 24, x, y, ax, ay);
                        if (ax == sx && ay == sy) tx = x, ty = y;
                    }
                ASSERT_GE(tx, 0);
                if (bright) EXPECT_GT(Brightness(im, tx, ty), 150);
                else EXPECT_LT(Brightness(im, tx, ty), 60);
            }
        }
    }
}

TEST_F(Formats, DngDemosaicedAfterTheProgramRanParallelWork) {
    // The show's MIDI synthesiser runs OpenMP teams, also on the thread that reads the
    // pictures; libraw's demosaic runs its own team in a child process, which must not
    // wait for the parent's team threads that the fork left behind.
    int sum = 0;
#pragma omp parallel for num_threads(4) reduction(+ : sum)
    for (int i = 0; i < 1000; ++i) sum += i;
    ASSERT_EQ(sum, 499500);
    const std::string path = dir + "after.dng";
    ASSERT_TRUE(WriteDng(path, Sensor(64, 48), 64, 48, 1));
    const auto start = std::chrono::steady_clock::now();
    ZIsm im;
    EXPECT_TRUE(LoadWithCommonDecoder(im, path));
    EXPECT_EQ(im.Width(), 32);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

TEST_F(Formats, PlainTiffsStayWithLibtiff) {
    const std::vector<uint8_t> bgr = Pattern(21, 12);
    ASSERT_TRUE(WriteTiff(dir + "a.tif", bgr, 21, 12));
    EXPECT_EQ(DecoderName(dir + "a.tif"), "tiff");
    ZIsm im;
    ASSERT_TRUE(LoadWithCommonDecoder(im, dir + "a.tif"));
    ExpectOriented(im, bgr, 21, 12, 1, 0);
    EXPECT_FALSE(LoadWithDecoder(im, dir + "a.tif", "wbqnef32.so"));  // libraw: not a raw file
    ASSERT_TRUE(WriteJpeg(dir + "a.jpg", bgr, 21, 12, 90));
    EXPECT_EQ(DecoderName(dir + "a.jpg"), "jpeg");
    EXPECT_EQ(DecoderName(dir + "missing.jpg"), "none");
}

// Replaces the first `from` bytes sequence's following `bytes` bytes.
bool Patch(std::vector<uint8_t>& file, const std::string& after, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i + after.size() + bytes.size() <= file.size(); ++i)
        if (std::memcmp(file.data() + i, after.data(), after.size()) == 0) {
            std::memcpy(file.data() + i + after.size(), bytes.data(), bytes.size());
            return true;
        }
    return false;
}

// Every HEIF plug-in carries our HEVC decoder for libheif, and the process has one libheif:
// the decoder is registered once, and stays usable when the plug-in that registered it is
// let go.
TEST_F(Formats, OurHevcDecoderIsRegisteredOncePerProcess) {
    if (!CanWriteHeif(false)) GTEST_SKIP() << "libheif has no HEVC encoder here";
    const std::vector<uint8_t> bgr = Blocks(48, 32);
    const std::string path = dir + "a.heic";
    ASSERT_TRUE(WriteHeif(path, false, bgr, 48, 32));
    for (const char* plugin : {"wbqheic32.so", "wbqheif32.so", "wbqavif32.so"}) {
        ZIsm im;
        ASSERT_TRUE(LoadWithDecoder(im, path, plugin)) << plugin;  // loaded, read with, let go
    }
    ZIsm common;
    ASSERT_TRUE(LoadWithCommonDecoder(common, path));
    ExpectOriented(common, bgr, 48, 32, 1, 24);
    const heif_decoder_descriptor* decoders[32];
    const int count = heif_get_decoder_descriptors(heif_compression_HEVC, decoders, 32);
    int ours = 0;
    for (int i = 0; i < std::min(count, 32); ++i) {
        const char* id = heif_decoder_descriptor_get_id_name(decoders[i]);
        ours += id && std::strcmp(id, "brisu-hevc") == 0;
    }
    EXPECT_EQ(ours, 1);
}

// A HEIF file of the blocks with a thumbnail: a solid picture of `thumbWidth` x
// `thumbHeight` (its colour tells which picture a read gave), scaled by libheif to fit a
// square of `box` pixels. The picture has the coded primaries `primaries` when non-zero
// (libheif gives the thumbnail none).
bool WriteWithThumbnail(const std::string& path, bool avif, int w, int h, int thumbWidth, int thumbHeight, int box,
                        int primaries = 0) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                  &encoder).code == heif_error_Ok;
    auto picture = [](int width, int height, const std::vector<uint8_t>& bgr, uint32_t solid) {
        heif_image* image = nullptr;
        heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
        heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* out = plane + y * stride + 3 * x;
                const uint8_t* in = bgr.empty() ? nullptr : &bgr[(size_t(y) * width + x) * 3];
                out[0] = in ? in[2] : uint8_t(solid >> 16), out[1] = in ? in[1] : uint8_t(solid >> 8);
                out[2] = in ? in[0] : uint8_t(solid);
            }
        return image;
    };
    heif_image* primary = picture(w, h, Blocks(w, h), 0);
    heif_image* small = picture(thumbWidth, thumbHeight, {}, 0x2060E0);
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    heif_encoding_options* options = heif_encoding_options_alloc();
    if (primaries) {
        heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(primaries));
        heif_image_set_nclx_color_profile(primary, nclx);
        options->output_nclx_profile = nclx;
        options->macOS_compatibility_workaround_no_nclx_profile = 0;  // write the nclx box
    }
    heif_image_handle* handle = nullptr;
    heif_image_handle* thumbnail = nullptr;
    if (ok && avif) heif_encoder_set_parameter_integer(encoder, "speed", 8);
    ok = ok && heif_context_encode_image(context, primary, encoder, options, &handle).code == heif_error_Ok &&
         heif_context_encode_thumbnail(context, small, handle, encoder, nullptr, box, &thumbnail).code == heif_error_Ok &&
         thumbnail && heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    heif_encoding_options_free(options);
    heif_nclx_color_profile_free(nclx);
    if (thumbnail) heif_image_handle_release(thumbnail);
    if (handle) heif_image_handle_release(handle);
    heif_image_release(primary);
    heif_image_release(small);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// A stored thumbnail stands in for the picture when it has at least the pixels the caller
// needs and shows the same picture (shape, colours); else the picture is read whole.
TEST_F(Formats, HeifThumbnailIsTheReducedReadWhenLargeEnough) {
    const int w = 640, h = 480;
    const struct {
        const char* Name;
        bool Avif;
        int ThumbWidth, ThumbHeight, Box, Primaries;
        int NeedWidth, NeedHeight;
        int ReadWidth, ReadHeight;  // the thumbnail's size, or the picture's
    } cases[] = {
        {"smaller than the thumbnail", false, 640, 480, 160, 0, 100, 75, 160, 120},
        {"the thumbnail's size", false, 640, 480, 160, 0, 160, 120, 160, 120},
        {"AVIF", true, 640, 480, 160, 0, 100, 75, 160, 120},
        {"one pixel more than the thumbnail", false, 640, 480, 160, 0, 161, 120, w, h},
        {"the thumbnail of another shape", false, 480, 480, 160, 0, 100, 75, w, h},
        {"the picture in other colours", false, 640, 480, 160, 9, 100, 75, w, h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!CanWriteHeif(c.Avif)) continue;
        const std::string path = dir + (c.Avif ? "t.avif" : "t.heic");
        ASSERT_TRUE(WriteWithThumbnail(path, c.Avif, w, h, c.ThumbWidth, c.ThumbHeight, c.Box, c.Primaries));
        ReducedRead read;
        read.AtLeast = [&](int, int, int& minWidth, int& minHeight) { minWidth = c.NeedWidth, minHeight = c.NeedHeight; };
        read.ManageColour = false;  // the samples as stored, whatever the primaries
        ZIsm im;
        ASSERT_TRUE(LoadWithCommonDecoder(im, path, read));
        ASSERT_EQ(im.Width(), c.ReadWidth);
        ASSERT_EQ(im.Height, c.ReadHeight);
        EXPECT_EQ(read.OwnWidth, w);
        EXPECT_EQ(read.OwnHeight, h);
        EXPECT_EQ(read.Scale != 8, c.ReadWidth != w);
        if (c.ReadWidth == w) ExpectOriented(im, Blocks(w, h), w, h, 1, 24);
        else EXPECT_TRUE(Near(ModelGet(im, c.ReadWidth / 2, c.ReadHeight / 2), 0x2060E0, 8)) << std::hex << ModelGet(im, 5, 5);
        ZIsm whole;  // a full read as before
        ASSERT_TRUE(LoadWithCommonDecoder(whole, path));
        EXPECT_EQ(whole.Width(), w);
    }
}

// An HEIC whose primary image became an overlay ("iovl") declaring a canvas of nearly
// 32768 x 32768 under a 16 x 24 picture (632 bytes, found by fuzzing): libheif would fill
// gigabytes of canvas for it. It is read, or refused, in a few megabytes.
TEST_F(Formats, AnOverlayCannotDeclareAHugeCanvas) {
    const char* data = std::getenv("BRISU_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::string path = std::string(data) + "/heif/overlay-huge-canvas.heic";
    ASSERT_FALSE(ReadBytes(path).empty());
    // In a child of its own, its peak memory counted from the start of the read.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
        if (!clear || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) _exit(2);  // the peak starts again
        // What the child holds of the test's earlier work (much under the sanitizers) is
        // not the read's.
        auto statusKb = [](const char* field) {
            std::FILE* status = std::fopen("/proc/self/status", "r");
            char line[256];
            long kb = -1;
            while (status && std::fgets(line, sizeof line, status))
                if (std::strncmp(line, field, std::strlen(field)) == 0 && std::sscanf(line + std::strlen(field), "%ld", &kb) == 1)
                    break;
            if (status) std::fclose(status);
            return kb;
        };
        const long startKb = statusKb("VmRSS:");
        ZIsm im;
        LoadWithCommonDecoder(im, path);
        const long peakKb = statusKb("VmHWM:");
        _exit(peakKb < 0 || startKb < 0 ? 3 : peakKb - startKb > 400 * 1024 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(Formats, DamagedAndOversizedFilesAreRefused) {
    std::vector<std::string> names;
    ASSERT_TRUE(WriteJxl(dir + "a.jxl", Blocks(64, 64), 64, 64, 1, {}, false, 1.0f));
    names.push_back("a.jxl");
    ASSERT_TRUE(WriteDng(dir + "a.dng", Sensor(64, 48), 64, 48, 1, Pattern(32, 24), 32, 24));
    ASSERT_TRUE(WriteDng(dir + "b.dng", Sensor(64, 48), 64, 48, 6));
    names.push_back("a.dng"), names.push_back("b.dng");
    for (const HeifKind kind : {HeifKind{false, "heic"}, HeifKind{true, "avif"}})
        if (CanWriteHeif(kind.Avif)) {
            ASSERT_TRUE(WriteHeif(dir + "a." + kind.Extension, kind.Avif, Blocks(64, 64), 64, 64));
            names.push_back(std::string("a.") + kind.Extension);
        }
    std::mt19937 random(3);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> good = ReadBytes(dir + name);
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> bad = good;
            if (trial < 10) bad.resize(bad.size() * size_t(trial) / 10);  // cut short
            else for (int k = 0; k < 1 + trial % 8; ++k) bad[random() % bad.size()] = uint8_t(random());
            ASSERT_TRUE(WriteBytes(dir + "bad", bad));
            ZIsm im;
            LoadWithCommonDecoder(im, dir + "bad");  // whatever it says, it must not crash
            ReducedRead eighth;  // nor read at a reduced size
            eighth.AtLeast = [](int w, int h, int& minWidth, int& minHeight) { minWidth = w / 8, minHeight = h / 8; };
            LoadWithCommonDecoder(im, dir + "bad", eighth);
            const std::string own = dir + "bad." + name.substr(2);
            ASSERT_TRUE(WriteBytes(own, bad));
            LoadFile(im, own);
        }
    }
    // Sizes far beyond what the file's bytes can hold are refused before decoding.
    if (CanWriteHeif(false)) {
        std::vector<uint8_t> heic = ReadBytes(dir + "a.heic");
        ASSERT_TRUE(Patch(heic, "ispe", {0, 0, 0, 0, 0, 0, 0x1F, 0x40, 0, 0, 0x1F, 0x40}));  // 8000 x 8000
        ASSERT_TRUE(WriteBytes(dir + "huge.heic", heic));
        ZIsm im;
        EXPECT_FALSE(LoadWithCommonDecoder(im, dir + "huge.heic"));
        EXPECT_FALSE(LoadFile(im, dir + "huge.heic"));
    }
    std::vector<uint8_t> dng = ReadBytes(dir + "b.dng");
    // The sensor's width and length entries (SHORT, one value) made 20000.
    ASSERT_TRUE(Patch(dng, std::string("\x00\x01\x03\x00\x01\x00\x00\x00", 8), {0x20, 0x4E}));
    ASSERT_TRUE(Patch(dng, std::string("\x01\x01\x03\x00\x01\x00\x00\x00", 8), {0x20, 0x4E}));
    ASSERT_TRUE(WriteBytes(dir + "huge.dng", dng));
    ZIsm im;
    EXPECT_FALSE(LoadWithCommonDecoder(im, dir + "huge.dng"));
    EXPECT_FALSE(LoadFile(im, dir + "huge.dng"));
}

}  // namespace
