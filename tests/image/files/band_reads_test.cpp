// Decoders that read a picture in bands on the row-band threads: the pixels (and, for a
// damaged file, what is left of them) are those of the same read done in order on one
// thread, whatever order the bands run in and however many run at once.
#include <fcntl.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"
#include "image/fixtures.h"
#include "image/format_fixtures.h"
#include "parallel_rows.h"
#include "temp_folder_test.h"

namespace {

// A band runner that runs every band on a thread of its own, the last band started first,
// and counts the calls that were cut into more than one band.
std::atomic<int> bandedCalls{0};
// Stands in for the host's band runner. It returns only after joining its threads, so the context
// that the caller passes needs to live no longer than this call.
void EveryBandItsThread(int rows, int minRowsPerBand, parallel_rows_detail::BandCall call, const void* context) {
    // The inner max keeps a minimum of zero from dividing by zero, and the clamp gives one band
    // even for no rows. 90 rows with a minimum of 16 make 5 bands: 0-18, 18-36, 36-54, 54-72 and
    // 72-90.
    const int bands = std::clamp(rows / std::max(minRowsPerBand, 1), 1, 6);
    if (bands > 1) ++bandedCalls;
    std::vector<std::thread> threads;
    // The lambda copies i, since the loop changes it while earlier threads are still running. A
    // band's end is computed by the same formula as the next one's start, so the bands meet
    // without gap or overlap, and the 64-bit product keeps rows * i from overflowing.
    for (int i = bands - 1; i >= 0; --i)
        threads.emplace_back([=] { call(context, int(int64_t(rows) * i / bands), int(int64_t(rows) * (i + 1) / bands)); });
    for (std::thread& t : threads) t.join();
}

// What one read gave: the two flags are the decoder's own answers, and Bits stays empty when the
// header was refused.
struct Read {
    bool Header = false, Pixels = false;
    decoders::Info Info;
    std::vector<uint8_t> Bits;
};

// The header and pixels of a file through `format`, into a bottom-up picture whose rows
// start filled with `fill`.
Read ReadFile(const decoders::Format& format, const std::string& path, uint8_t fill = 0) {
    Read r;
    const int fd = open(path.c_str(), O_RDONLY);
    // Seeking to the end gives the size, and also leaves the file offset there, so a decoder
    // cannot count on finding it at the start.
    const decoders::Source source{fd, fd >= 0 ? int64_t(lseek(fd, 0, SEEK_END)) : 0};
    r.Header = format.ReadHeader(source, r.Info);
    if (r.Header) {
        const int bits = r.Info.Type == ZISM_24BIT ? 24 : 8;
        // Rounds the row up to four bytes: 101 pixels of 24 bits are 303 bytes, stored in 304.
        const int64_t rowBytes = (int64_t(r.Info.Width) * bits / 8 + 3) / 4 * 4;
        // Filling happens before the pixels are read, so bytes that the decoder leaves alone keep
        // the fill value and can be told from written ones.
        r.Bits.assign(size_t(rowBytes * r.Info.Height), fill);
        const decoders::Target target{r.Bits.data(), r.Info.Width, r.Info.Height, bits, rowBytes, true};
        r.Pixels = format.ReadPixels(source, target);
    }
    close(fd);
    return r;
}

// A picture of `samples` samples of `bits` bits, with a pattern that every compression
// keeps apart from its neighbours.
struct TiffKind {
    const char* Name;
    uint16_t Compression = COMPRESSION_LZW;
    uint16_t Predictor = 1;
    uint16_t Bits = 8, Samples = 3;
    uint16_t Photometric = PHOTOMETRIC_RGB;
    uint16_t Planar = PLANARCONFIG_CONTIG;
    uint32_t RowsPerStrip = 16;  // 0: tiles of 32 x 32
    uint16_t Orientation = ORIENTATION_TOPLEFT;
    bool Alpha = false;
    int DamagedStrip = -1;  // a strip or tile whose bytes are spoilt after writing
};

// Writes a TIFF of the given kind from a computed pattern, then, if asked, spoils one strip or
// tile in the closed file. Returns false when a step whose result is kept fails.
bool WriteTiff(const std::string& path, const TiffKind& k, int width, int height) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, k.Bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, k.Samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, k.Photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, k.Planar);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, k.Compression);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, k.Orientation);
    // The predictor tag belongs to the LZW and Deflate codecs, so libtiff knows it only once the
    // compression has been set above. Codecs without it are left at 1 and never asked.
    if (k.Predictor != 1) TIFFSetField(tif, TIFFTAG_PREDICTOR, k.Predictor);
    if (k.Alpha) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (k.Photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red(256), green(256), blue(256);
        // Colour map entries have 16 bits, and 257 stretches a byte over that range exactly: 255 *
        // 257 = 65535. The product i * 7 is taken before the & 255.
        for (int i = 0; i < 256; ++i) red[i] = uint16_t(i * 257), green[i] = uint16_t((255 - i) * 257), blue[i] = uint16_t((i * 7 & 255) * 257);
        TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    // Separate planes are written as several passes of one sample per pixel, interleaved ones as a
    // single pass of all samples. One of p and s is therefore always zero below, and p + s is the
    // sample's number in both layouts.
    const int planes = k.Planar == PLANARCONFIG_SEPARATE ? k.Samples : 1;
    const int perPixel = k.Planar == PLANARCONFIG_SEPARATE ? 1 : k.Samples;
    // The value depends only on the place in the picture, so strips and tiles hold the same image.
    // For x = 1, y = 2, s = 1 it is 5 + 6 + 71 + 2 * 9 = 100, which becomes 61300 at 16 bits.
    auto sample = [&](int x, int y, int s) -> uint32_t {
        const uint32_t v = uint32_t(x * 5 + y * 3 + s * 71 + ((x * y) % 13) * 9);
        return k.Bits == 16 ? (v * 613) & 0xFFFF : v & 0xFF;
    };
    auto put = [&](uint8_t* at, uint32_t v) {
        if (k.Bits == 16) {
            const uint16_t w = uint16_t(v);
            // The sample goes in with the machine's own byte order, which is what libtiff expects
            // in the buffers it is given. Copying avoids writing 16 bits through a byte pointer.
            std::memcpy(at, &w, 2);
        } else {
            *at = uint8_t(v);
        }
    };
    const int bytes = k.Bits / 8;
    bool ok = true;
    if (k.RowsPerStrip) {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, k.RowsPerStrip);
        std::vector<uint8_t> row(size_t(width) * perPixel * bytes);
        for (int p = 0; p < planes && ok; ++p)
            for (int y = 0; y < height && ok; ++y) {
                for (int x = 0; x < width; ++x)
                    for (int s = 0; s < perPixel; ++s) put(&row[(size_t(x) * perPixel + s) * bytes], sample(x, y, p + s));
                // Compressed strips can only be written with their rows in order, which is why the
                // plane is the outer loop and y runs upwards.
                ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), uint16_t(p)) == 1;
            }
    } else {
        const int side = 32;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(side));
        TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(side));
        std::vector<uint8_t> tile(size_t(side) * side * perPixel * bytes);
        for (int p = 0; p < planes && ok; ++p)
            for (int ty = 0; ty < height && ok; ty += side)
                for (int tx = 0; tx < width && ok; tx += side) {
                    // Tiles are filled to their full 32 x 32 even past the picture's edge. At 100
                    // pixels wide the fourth column of tiles covers 96 to 127, and only its first
                    // four pixels belong to the picture.
                    for (int y = 0; y < side; ++y)
                        for (int x = 0; x < side; ++x)
                            for (int s = 0; s < perPixel; ++s)
                                put(&tile[((size_t(y) * side + x) * perPixel + s) * bytes], sample(tx + x, ty + y, p + s));
                    ok = TIFFWriteTile(tif, tile.data(), uint32_t(tx), uint32_t(ty), 0, uint16_t(p)) > 0;
                }
    }
    uint64_t damageAt = 0, damageBytes = 0;
    if (ok && k.DamagedStrip >= 0) {
        // Writing the directory flushes the last strip and settles the offsets; it also leaves the
        // file at a new, empty directory, so the first is selected again before its strip is
        // looked up.
        TIFFWriteDirectory(tif);
        TIFFSetDirectory(tif, 0);
        damageAt = TIFFGetStrileOffset(tif, uint32_t(k.DamagedStrip));
        damageBytes = TIFFGetStrileByteCount(tif, uint32_t(k.DamagedStrip));
    }
    TIFFClose(tif);
    if (ok && damageBytes > 0) {
        // The strip's bytes past its first few become junk that no decoder takes.
        const int fd = open(path.c_str(), O_WRONLY);
        // The first four bytes of the strip are kept and the junk ends where the strip ends, so
        // the neighbouring strips and the file's length are untouched. In an uncompressed file the
        // junk is simply white samples.
        const std::vector<uint8_t> junk(size_t(damageBytes - 4), 0xFF);
        ok = fd >= 0 && pwrite(fd, junk.data(), junk.size(), off_t(damageAt + 4)) == ssize_t(junk.size());
        if (fd >= 0) close(fd);
    }
    return ok;
}

class BandReads : public TempFolderTest {
protected:
    // The runner and the thread limit are shared by the whole process, so they are put back here
    // even when a fatal check has ended a test early.
    void TearDown() override {
        UseHostBandRunner(nullptr);
        LimitParallelThreads(0);
        TempFolderTest::TearDown();
    }
    // The read on one thread, in order, and the read on the banded runner.
    std::pair<Read, Read> BothWays(const decoders::Format& format, const std::string& path, uint8_t fill = 0) {
        UseHostBandRunner(nullptr);
        LimitParallelThreads(1);
        Read inOrder = ReadFile(format, path, fill);
        LimitParallelThreads(0);
        UseHostBandRunner(EveryBandItsThread);
        // Reset between the two reads, so that what a test finds in the counter afterwards comes
        // from the banded read alone.
        bandedCalls = 0;
        Read banded = ReadFile(format, path, fill);
        UseHostBandRunner(nullptr);
        return {std::move(inOrder), std::move(banded)};
    }
};

TEST_F(BandReads, TiffStripsAndTilesReadInBandsGiveThePixelsOfAReadInOrder) {
    const TiffKind kinds[] = {
        {"RGB in strips, LZW with the horizontal predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
        {"RGB in tiles, Deflate", COMPRESSION_ADOBE_DEFLATE, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0},
        {"RGB in strips, uncompressed", COMPRESSION_NONE},
        {"RGB in strips, PackBits", COMPRESSION_PACKBITS},
        {"RGB in strips, JPEG", COMPRESSION_JPEG},
        {"RGB in tiles, JPEG", COMPRESSION_JPEG, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 0},
        {"16-bit RGB in strips, Deflate with the predictor", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL, 16},
        {"RGBA in strips, LZW", COMPRESSION_LZW, 1, 8, 4, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_TOPLEFT, true},
        {"RGB in separate planes", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE},
        {"grey in strips", COMPRESSION_LZW, 1, 8, 1, PHOTOMETRIC_MINISBLACK},
        {"grey in tiles", COMPRESSION_LZW, 1, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 0},
        {"palette in strips", COMPRESSION_ADOBE_DEFLATE, 1, 8, 1, PHOTOMETRIC_PALETTE},
        {"RGB in strips, turned (orientation 6)", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_RIGHTTOP},
        {"RGB in strips, one strip spoilt", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_TOPLEFT, false, 2},
        {"grey in strips, one strip spoilt", COMPRESSION_LZW, 1, 8, 1, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_TOPLEFT, false, 1},
    };
    for (const TiffKind& k : kinds) {
        SCOPED_TRACE(k.Name);
        const std::string path = dir + "kind.tif";
        ASSERT_TRUE(WriteTiff(path, k, 100, 90));
        const auto [inOrder, banded] = BothWays(decoders::TiffFormat(), path);
        // Without this the test could compare two reads done in order and pass while proving
        // nothing about bands.
        EXPECT_GT(bandedCalls.load(), 0) << "the strips were not read in bands";
        ASSERT_TRUE(inOrder.Header);
        ASSERT_TRUE(banded.Header);
        // Both reads must report a spoilt strip as a failure, yet still leave the same bytes
        // behind, which the comparison of Bits checks.
        EXPECT_EQ(inOrder.Pixels, k.DamagedStrip < 0);
        EXPECT_EQ(banded.Pixels, inOrder.Pixels);
        EXPECT_EQ(banded.Info.Type, inOrder.Info.Type);
        EXPECT_TRUE(banded.Bits == inOrder.Bits) << "the pixels differ";
        // A whole picture, or one black from the spoilt strip on.
        const int64_t zeros = std::count(inOrder.Bits.begin(), inOrder.Bits.end(), 0);
        if (k.DamagedStrip < 0) EXPECT_LT(zeros, int64_t(inOrder.Bits.size() / 4));
        else EXPECT_GT(zeros, int64_t(inOrder.Bits.size() / 2));
    }
}

// 8-bit RGB strips decoded straight into the rows give what libtiff's RGBA reader gives
// of them, damaged strips and files cut short among them, on one thread and in bands.
TEST_F(BandReads, TiffRgbStripsReadStraightGiveTheRgbaReadersPixels) {
    const TiffKind kinds[] = {
        {"LZW with the horizontal predictor", COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
        {"uncompressed", COMPRESSION_NONE},
        {"PackBits", COMPRESSION_PACKBITS},
        {"Deflate with the predictor", COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
        {"turned (orientation 6)", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_RIGHTTOP},
        {"upside down (orientation 3)", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_BOTRIGHT},
        {"one strip spoilt", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16, ORIENTATION_TOPLEFT,
         false, 2},
        {"one strip spoilt, uncompressed", COMPRESSION_NONE, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 16,
         ORIENTATION_TOPLEFT, false, 3},
        {"the last strip short", COMPRESSION_LZW, 1, 8, 3, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, 20},
    };
    for (const TiffKind& k : kinds) {
        SCOPED_TRACE(k.Name);
        const std::string path = dir + "rgb.tif";
        ASSERT_TRUE(WriteTiff(path, k, 100, 90));
        // The switch is global and picks the reader for the two reads that follow. No check that
        // could leave the test stands before it is set to true again.
        decoders::TiffPlainRgb = false;
        // The fill of 0x5A tells rows that a reader left alone from rows it made black; with a
        // fill of zero the two would look alike in the damaged files.
        const auto [rgbaInOrder, rgbaBanded] = BothWays(decoders::TiffFormat(), path, 0x5A);
        decoders::TiffPlainRgb = true;
        const auto [inOrder, banded] = BothWays(decoders::TiffFormat(), path, 0x5A);
        ASSERT_TRUE(rgbaInOrder.Header);
        EXPECT_EQ(inOrder.Pixels, rgbaInOrder.Pixels);
        // The RGBA reader on one thread is the measure for both straight reads, so a mistake
        // common to the ordered and the banded straight read is still caught.
        EXPECT_EQ(banded.Pixels, rgbaInOrder.Pixels);
        EXPECT_TRUE(inOrder.Bits == rgbaInOrder.Bits) << "the pixels differ from the RGBA reader's";
        EXPECT_TRUE(banded.Bits == rgbaInOrder.Bits) << "the pixels read in bands differ from the RGBA reader's";
    }
}

TEST_F(BandReads, JpegXlWorkRunsOnTheBandThreadsWithThePixelsOfOneThread) {
    // Three groups across and two down, six in all, give the decoder work to share out.
    const int w = 600, h = 420;  // several groups of 256 x 256
    const std::vector<uint8_t> bgr = fixtures::Pattern(w, h);
    std::vector<uint8_t> alpha(size_t(w) * h);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i * 7 % 256);
    struct Case {
        const char* Name;
        std::vector<uint8_t> Alpha;
        float Distance;
        int Orientation;
    } cases[] = {
        {"lossy", {}, 1.0f, 1},
        {"lossless", {}, 0, 1},
        {"lossy with transparency", alpha, 1.0f, 1},
        {"lossy, turned (orientation 6)", {}, 1.0f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "p.jxl";
        ASSERT_TRUE(fixtures::WriteJxl(path, bgr, w, h, c.Orientation, c.Alpha, false, c.Distance, true));
        const auto [inOrder, banded] = BothWays(decoders::JxlFormat(), path);
        // (On one core libjxl runs without a runner.)
        if (ParallelThreads() > 1) {
            EXPECT_GT(bandedCalls.load(), 0) << "libjxl ran on threads of its own";
        }
        // Two failed reads could also hold equal bytes, so the ordered read must succeed before
        // the comparison means anything.
        ASSERT_TRUE(inOrder.Pixels);
        EXPECT_TRUE(banded.Pixels);
        EXPECT_TRUE(banded.Bits == inOrder.Bits) << "the pixels differ";
    }
    // A file cut short is no picture, not the rows decoded before the cut.
    std::vector<uint8_t> file;
    {
        const std::string path = dir + "p.jxl";
        ASSERT_TRUE(fixtures::WriteJxl(path, bgr, w, h, 1, {}, false, 1.0f, true));
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        // Makes room for 1 MiB and then shrinks to the number of bytes really read, so the written
        // file has to be smaller than that to be taken whole.
        file.resize(1 << 20);
        file.resize(std::fread(file.data(), 1, file.size(), f));
        std::fclose(f);
    }
    const std::string cut = dir + "cut.jxl";
    FILE* f = std::fopen(cut.c_str(), "wb");
    ASSERT_TRUE(f);
    // Two thirds of the file still contain the header, so the read gets as far as the pixels and
    // must fail there.
    std::fwrite(file.data(), 1, file.size() * 2 / 3, f);
    std::fclose(f);
    const auto [inOrder, banded] = BothWays(decoders::JxlFormat(), cut);
    ASSERT_TRUE(inOrder.Header);
    EXPECT_FALSE(inOrder.Pixels);
    EXPECT_FALSE(banded.Pixels);
    // The buffer started out as zeros, so this holds whether the decoder never wrote to it or
    // cleared it again; any row left from before the cut would break it.
    EXPECT_EQ(std::count(banded.Bits.begin(), banded.Bits.end(), 0), int64_t(banded.Bits.size()));
}

}  // namespace
