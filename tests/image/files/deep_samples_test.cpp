// Samples past 8 bits and colour spaces: a lossy JPEG XL of an 8-bit SDR picture comes
// out within 2 levels of what the format's own decoder (djxl) gives, however its colour
// space is recorded, while an HDR one is still tone-mapped; 16-bit samples of PNG, TIFF
// and JPEG XL files become the nearest 8-bit level (v * 255 / 65535, rounded), not their
// high byte; 10-bit HEIC samples likewise.
#include <jxl/decode.h>
#include <libheif/heif.h>
#include <jxl/encode.h>
#include <png.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/pixel_model.h"
#include "picture_files.h"
#include "temp_folder_test.h"

namespace {

enum class Curve { Srgb, Gamma22, Pq };

// Writes w x h RGB pixels (8 or 16 bits a sample, 16-bit ones in native order) as JPEG XL:
// lossless when distance is 0, the colour space recorded with `curve`.
bool WriteJxl(const std::string& path, const void* rgb, int w, int h, int bits, Curve curve, float distance) {
    JxlEncoder* encoder = JxlEncoderCreate(nullptr);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(w), info.ysize = uint32_t(h);
    info.bits_per_sample = uint32_t(bits);
    info.num_color_channels = 3;
    info.uses_original_profile = distance == 0 ? JXL_TRUE : JXL_FALSE;
    if (curve == Curve::Pq) info.intensity_target = 10000;
    bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS;
    JxlColorEncoding colour;
    JxlColorEncodingSetToSRGB(&colour, JXL_FALSE);
    if (curve == Curve::Gamma22) colour.transfer_function = JXL_TRANSFER_FUNCTION_GAMMA, colour.gamma = 1 / 2.2;
    if (curve == Curve::Pq) colour.transfer_function = JXL_TRANSFER_FUNCTION_PQ;
    ok = ok && JxlEncoderSetColorEncoding(encoder, &colour) == JXL_ENC_SUCCESS;
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(encoder, nullptr);
    if (distance == 0) ok = ok && JxlEncoderSetFrameLossless(settings, JXL_TRUE) == JXL_ENC_SUCCESS;
    else ok = ok && JxlEncoderSetFrameDistance(settings, distance) == JXL_ENC_SUCCESS;
    const JxlPixelFormat format{3, bits > 8 ? JXL_TYPE_UINT16 : JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    ok = ok && JxlEncoderAddImageFrame(settings, &format, rgb, size_t(w) * h * 3 * (bits > 8 ? 2 : 1)) == JXL_ENC_SUCCESS;
    JxlEncoderCloseInput(encoder);
    std::vector<uint8_t> out(1 << 16);
    uint8_t* next = out.data();
    size_t room = out.size();
    JxlEncoderStatus status;
    while (ok && (status = JxlEncoderProcessOutput(encoder, &next, &room)) == JXL_ENC_NEED_MORE_OUTPUT) {
        const size_t used = size_t(next - out.data());
        out.resize(out.size() * 2);
        next = out.data() + used, room = out.size() - used;
    }
    ok = ok && status == JXL_ENC_SUCCESS;
    JxlEncoderDestroy(encoder);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), next - out.data());
    return ok;
}

bool WritePng16(const std::string& path, const std::vector<uint16_t>& rgb, int w, int h) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pi = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &pi);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, pi, png_uint_32(w), png_uint_32(h), 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, pi);
    std::vector<uint8_t> row(size_t(w) * 6);
    for (int y = 0; y < h; ++y) {
        for (size_t i = 0; i < size_t(w) * 3; ++i) {
            const uint16_t v = rgb[size_t(y) * w * 3 + i];
            row[2 * i] = uint8_t(v >> 8), row[2 * i + 1] = uint8_t(v);  // big-endian in the file
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, pi);
    png_destroy_write_struct(&png, &pi);
    return std::fclose(file) == 0;
}

bool WriteTiff16(const std::string& path, const std::vector<uint16_t>& rgb, int w, int h) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(h));
    bool ok = true;
    for (int y = 0; y < h && ok; ++y)
        ok = TIFFWriteScanline(tiff, const_cast<uint16_t*>(&rgb[size_t(y) * w * 3]), uint32_t(y), 0) == 1;
    TIFFClose(tiff);
    return ok;
}

// An 8-bit binary PPM, as djxl writes it: w x h RGB pixels.
bool ReadPpm(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255) return false;
    in.get();
    rgb.resize(size_t(w) * h * 3);
    return bool(in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())));
}

// A photo-like 8-bit picture: smooth shading from dark to light with fine detail.
std::vector<uint8_t> Photo(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            const double t = double(x) / (w - 1), s = double(y) / (h - 1);
            p[0] = uint8_t(std::lround(255 * t * (0.6 + 0.4 * s)));
            p[1] = uint8_t(std::lround(30 + 200 * s * s + 20 * std::sin(x * 0.7) * std::cos(y * 0.5)));
            p[2] = uint8_t(std::lround(255 * (1 - t) * s));
        }
    return rgb;
}

// The largest difference between the picture's pixels and `rgb`.
int LargestDifference(const ZIsm& picture, const std::vector<uint8_t>& rgb, int w, int h) {
    int largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint64_t bgr = ModelGet(picture, x, y);  // blue in the low byte
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(int((bgr >> (8 * (2 - c))) & 0xFF) - int(p[c])));
        }
    return largest;
}

using DeepSamples = TempFolderTest;

TEST_F(DeepSamples, JpegXlOfAnSdrPictureMatchesTheFormatsOwnDecoder) {
    if (std::system("djxl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no djxl (libjxl-tools, in scripts/setup)";
    struct Case {
        const char* Name;
        Curve Recorded;
        float Distance;
        int Within;
    };
    // Tools that write sRGB photos with a 1/2.2 gamma chunk (ImageMagick, many cameras'
    // software) make cjxl record a pure 2.2 curve: the picture's values are still sRGB's.
    const Case cases[] = {
        {"sRGB, lossy", Curve::Srgb, 1, 2},        {"gamma 2.2, lossy", Curve::Gamma22, 1, 2},
        {"gamma 2.2, very lossy", Curve::Gamma22, 4, 2}, {"gamma 2.2, lossless", Curve::Gamma22, 0, 0},
        {"sRGB, lossless", Curve::Srgb, 0, 0},
    };
    const int w = 160, h = 120;
    const std::vector<uint8_t> photo = Photo(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir + "photo.jxl";
        ASSERT_TRUE(WriteJxl(file, photo.data(), w, h, 8, c.Recorded, c.Distance));
        ASSERT_EQ(std::system(("djxl " + file + " " + dir + "djxl.ppm >/dev/null 2>&1").c_str()), 0);
        int rw = 0, rh = 0;
        std::vector<uint8_t> reference;
        ASSERT_TRUE(ReadPpm(dir + "djxl.ppm", rw, rh, reference));
        ASSERT_EQ(rw, w);
        ZIsm picture;
        ASSERT_TRUE(LoadWithCommonDecoder(picture, file));
        EXPECT_LE(LargestDifference(picture, reference, w, h), c.Within);
        if (c.Distance == 0) {
            EXPECT_EQ(LargestDifference(picture, photo, w, h), 0);
        }
    }
}

// libjxl's own decode of a file to 8-bit RGB: as stored, or converted to sRGB for a
// 255-nit screen.
std::vector<uint8_t> DecodeJxl(const std::string& path, bool toSdrScreen) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    JxlDecoder* dec = JxlDecoderCreate(nullptr);
    JxlDecoderSubscribeEvents(dec, JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(dec, bytes.data(), bytes.size());
    JxlDecoderCloseInput(dec);
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<uint8_t> rgb;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(dec);
        if (status == JXL_DEC_COLOR_ENCODING && toSdrScreen) {
            JxlColorEncoding srgb;
            JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
            JxlDecoderSetPreferredColorProfile(dec, &srgb);
            JxlDecoderSetDesiredIntensityTarget(dec, 255.0f);
        } else if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t size = 0;
            JxlDecoderImageOutBufferSize(dec, &format, &size);
            rgb.resize(size);
            JxlDecoderSetImageOutBuffer(dec, &format, rgb.data(), size);
        } else if (status != JXL_DEC_COLOR_ENCODING) {
            break;
        }
    }
    JxlDecoderDestroy(dec);
    return rgb;
}

// An HDR file (the PQ curve, up to 10000 nits) is still converted and tone-mapped for an
// SDR screen, not shown as its code values.
TEST_F(DeepSamples, AnHdrJpegXlIsStillToneMapped) {
    const int w = 64, h = 4;
    std::vector<uint16_t> ramp(size_t(w) * h * 3);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint16_t((i / 3 % w) * 65535 / (w - 1));
    const std::string file = dir + "hdr.jxl";
    ASSERT_TRUE(WriteJxl(file, ramp.data(), w, h, 16, Curve::Pq, 1));  // lossy: libjxl converts only those
    ZIsm picture;
    ASSERT_TRUE(LoadWithCommonDecoder(picture, file));
    const std::vector<uint8_t> toned = DecodeJxl(file, true), stored = DecodeJxl(file, false);
    ASSERT_EQ(toned.size(), size_t(w) * h * 3);
    EXPECT_LE(LargestDifference(picture, toned, w, h), 1);
    EXPECT_GT(LargestDifference(picture, stored, w, h), 20);
}

TEST_F(DeepSamples, SixteenBitSamplesBecomeTheNearestLevel) {
    // Values where the nearest level and the high byte differ (129, 255, 511, 65152 + 127)
    // and where they agree.
    const std::vector<uint16_t> values = {0, 128, 129, 255, 511, 32767, 32896, 33023, 65279, 65407, 65535};
    const int w = int(values.size()), h = 2;
    std::vector<uint16_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) rgb[(size_t(y) * w + x) * 3 + c] = values[size_t(x)];
    struct Case {
        const char* Name;
        std::string File;
        bool (*Write)(const std::string&, const std::vector<uint16_t>&, int, int);
    };
    const Case cases[] = {
        {"PNG", "deep.png", WritePng16},
        {"TIFF", "deep.tif", WriteTiff16},
        {"JPEG XL", "deep.jxl",
         [](const std::string& path, const std::vector<uint16_t>& s, int cw, int ch) {
             return WriteJxl(path, s.data(), cw, ch, 16, Curve::Srgb, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(c.Write(dir + c.File, rgb, w, h));
        ZIsm picture;
        ASSERT_TRUE(LoadWithCommonDecoder(picture, dir + c.File));
        ASSERT_EQ(picture.Width(), w);
        for (int x = 0; x < w; ++x) {
            const int nearest = int(std::lround(values[size_t(x)] / 257.0));
            const uint64_t bgr = ModelGet(picture, x, 1);
            EXPECT_EQ(int(bgr & 0xFF), nearest) << values[size_t(x)];
            EXPECT_EQ(int((bgr >> 16) & 0xFF), nearest) << values[size_t(x)];
        }
    }
}

// A 10-bit HEIC (lossless, so the stored values are known) of greys: each becomes the
// nearest 8-bit level, v * 255 / 1023 rounded, where libheif's own reduction to 8 bits
// drops the low bits (7 would be 1, not 2). AVIF goes the same way through libheif.
TEST_F(DeepSamples, TenBitHeifSamplesBecomeTheNearestLevel) {
    const std::vector<uint16_t> values = {0, 1, 2, 3, 7, 511, 515, 1021, 1022, 1023};
    const int w = int(values.size()) * 8, h = 8;
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        GTEST_SKIP() << "libheif here has no HEVC encoder";
    }
    heif_image* image = nullptr;
    ASSERT_EQ(heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &image).code, heif_error_Ok);
    ASSERT_EQ(heif_image_add_plane(image, heif_channel_interleaved, w, h, 10).code, heif_error_Ok);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            const uint16_t v = values[size_t(x / 3 / 8)];
            plane[y * stride + 2 * x] = uint8_t(v), plane[y * stride + 2 * x + 1] = uint8_t(v >> 8);
        }
    heif_encoder_set_lossless(encoder, 1);
    heif_encoder_set_lossy_quality(encoder, 100);
    const std::string file = dir + "deep.heic";
    const bool written = heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
                         heif_context_write_to_file(context, file.c_str()).code == heif_error_Ok;
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    ASSERT_TRUE(written);
    ZIsm picture;
    ASSERT_TRUE(LoadWithCommonDecoder(picture, file));
    ASSERT_EQ(picture.Width(), w);
    for (size_t i = 0; i < values.size(); ++i) {
        const int nearest = int(std::lround(values[i] * 255 / 1023.0));
        const uint64_t bgr = ModelGet(picture, int(i) * 8 + 4, 4);
        EXPECT_EQ(int(bgr & 0xFF), nearest) << values[i];
        EXPECT_EQ(int((bgr >> 8) & 0xFF), nearest) << values[i];
    }
}

}  // namespace
