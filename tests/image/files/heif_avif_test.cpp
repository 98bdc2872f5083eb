// Our AV1 decoder for libheif (dav1d, the picture converted to RGB in bands) against
// libheif's own: the conversion gives libheif's samples for every YCbCr value of every
// matrix and range it takes over, and the rows the HEIF decoder delivers for AVIF files of
// every kind are those of libheif's own decoder and conversion, byte for byte.
#include <fcntl.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"
#include "heif_avif.h"
#include "heif_colour.h"
#include "heif_rows.h"
#include "parallel_rows.h"
#include "temp_folder_test.h"

namespace {

// ---- The conversion against libheif's, through a decoder that hands libheif given planes ----

// The planes the test decoder gives libheif: 4:4:4, 8 bits, with the stream colours set.
struct Given {
    int Width = 0, Height = 0;
    int ShiftX = 0, ShiftY = 0;
    std::vector<uint8_t> Planes[3];
    decoders::YcbcrCoding Coding;
} given;

int GivenChromaWidth() { return (given.Width + (1 << given.ShiftX) - 1) >> given.ShiftX; }
int GivenChromaHeight() { return (given.Height + (1 << given.ShiftY) - 1) >> given.ShiftY; }

heif_error TestDecode(void*, heif_image** out) {
    const heif_chroma chroma = given.ShiftY ? heif_chroma_420 : given.ShiftX ? heif_chroma_422 : heif_chroma_444;
    heif_image* image = nullptr;
    heif_image_create(given.Width, given.Height, heif_colorspace_YCbCr, chroma, &image);
    const heif_channel channels[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < 3; ++c) {
        const int w = c ? GivenChromaWidth() : given.Width, h = c ? GivenChromaHeight() : given.Height;
        heif_image_add_plane(image, channels[c], w, h, 8);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, channels[c], &stride);
        for (int y = 0; y < h; ++y) std::memcpy(plane + y * stride, given.Planes[c].data() + size_t(y) * w, size_t(w));
    }
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    heif_nclx_color_profile_set_matrix_coefficients(nclx, uint16_t(given.Coding.Matrix));
    heif_nclx_color_profile_set_color_primaries(nclx, uint16_t(given.Coding.Primaries));
    nclx->full_range_flag = given.Coding.FullRange;
    heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);
    *out = image;
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

bool testDecoderOn = false;
const heif_decoder_plugin kTestDecoder = {
    3,
    [] { return "given planes"; },
    [] {},
    [] {},
    [](heif_compression_format format) { return format == heif_compression_AV1 && testDecoderOn ? 300 : 0; },
    [](void** decoder) {
        *decoder = &given;
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    },
    [](void*) {},
    [](void*, const void*, size_t) { return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""}; },
    TestDecode,
    [](void*, int) {},
    "brisu-test-given-planes",
};

// What writing one AVIF takes (libheif's context, its AV1 encoder and encoding options, the
// picture and its colour box), released together; Ok while every step has gone well.
struct AvifWriting {
    heif_context* Context = heif_context_alloc();
    heif_encoder* Encoder = nullptr;
    heif_image* Image = nullptr;
    heif_encoding_options* Options = heif_encoding_options_alloc();
    heif_color_profile_nclx* Nclx = heif_nclx_color_profile_alloc();
    bool Ok = heif_context_get_encoder_for_format(Context, heif_compression_AV1, &Encoder).code == heif_error_Ok;

    AvifWriting() = default;
    AvifWriting(const AvifWriting&) = delete;
    AvifWriting& operator=(const AvifWriting&) = delete;
    ~AvifWriting() {
        heif_nclx_color_profile_free(Nclx);
        heif_encoding_options_free(Options);
        if (Image) heif_image_release(Image);
        if (Encoder) heif_encoder_release(Encoder);
        heif_context_free(Context);
    }

    // Encodes the picture and writes the file at `path`, when every step before has gone well.
    bool Write(const std::string& path) {
        return Ok = Ok && heif_context_encode_image(Context, Image, Encoder, Options, nullptr).code == heif_error_Ok &&
                    heif_context_write_to_file(Context, path.c_str()).code == heif_error_Ok;
    }
};

// An AVIF of one small picture (only its container counts: the test decoder ignores its
// data) whose colour box says `coding`, which libheif then converts with.
bool WriteCarrier(const std::string& path, const decoders::YcbcrCoding& coding) {
    AvifWriting w;
    bool& ok = w.Ok;
    ok = ok && heif_image_create(64, 64, heif_colorspace_RGB, heif_chroma_444, &w.Image).code == heif_error_Ok;
    for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B}) {
        if (!ok) break;
        ok = heif_image_add_plane(w.Image, channel, 64, 64, 8).code == heif_error_Ok;
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(w.Image, channel, &stride);
        for (int y = 0; ok && y < 64; ++y) std::memset(plane + y * stride, 100, 64);
    }
    heif_nclx_color_profile_set_matrix_coefficients(w.Nclx, uint16_t(coding.Matrix));
    heif_nclx_color_profile_set_color_primaries(w.Nclx, uint16_t(coding.Primaries));
    w.Nclx->full_range_flag = coding.FullRange;
    w.Options->output_nclx_profile = w.Nclx;
    if (ok) heif_image_set_nclx_color_profile(w.Image, w.Nclx);
    return w.Write(path);
}

// libheif's conversion of the given planes: its red, green and blue planes, one after another.
std::vector<uint8_t> LibheifRgb(const std::string& carrier) {
    testDecoderOn = true;
    heif_context* context = heif_context_alloc();
    heif_image_handle* primary = nullptr;
    heif_image* image = nullptr;
    std::vector<uint8_t> rgb;
    if (heif_context_read_from_file(context, carrier.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok &&
        heif_decode_image(primary, &image, heif_colorspace_RGB, heif_chroma_444, nullptr).code == heif_error_Ok) {
        for (heif_channel channel : {heif_channel_R, heif_channel_G, heif_channel_B}) {
            int stride = 0;
            const uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
            if (!plane || heif_image_get_width(image, channel) != given.Width) return {};
            for (int y = 0; y < given.Height; ++y) rgb.insert(rgb.end(), plane + y * stride, plane + y * stride + given.Width);
        }
    }
    if (image) heif_image_release(image);
    if (primary) heif_image_handle_release(primary);
    heif_context_free(context);
    testDecoderOn = false;
    return rgb;
}

// Ours of the same planes, in `bands` bands.
std::vector<uint8_t> OurRgb(int bands) {
    std::vector<uint8_t> rgb(size_t(given.Width) * given.Height * 3);
    decoders::YcbcrPlanes in;
    decoders::RgbPlanes out;
    for (int c = 0; c < 3; ++c) {
        in.Planes[c] = given.Planes[c].data();
        in.Strides[c] = c ? GivenChromaWidth() : given.Width;
        out.Planes[c] = rgb.data() + size_t(c) * given.Width * given.Height;
        out.Strides[c] = given.Width;
    }
    in.Width = given.Width, in.Height = given.Height, in.ShiftX = given.ShiftX, in.ShiftY = given.ShiftY;
    for (int b = 0; b < bands; ++b)
        decoders::YcbcrRowsToRgb(in, given.Coding, out, given.Height * b / bands, given.Height * (b + 1) / bands);
    return rgb;
}

class Av1Decoder : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        if (!heif_have_encoder_for_format(heif_compression_AV1)) GTEST_SKIP() << "libheif here has no AV1 encoder";
        static const bool registered = heif_register_decoder_plugin(&kTestDecoder).code == heif_error_Ok;
        ASSERT_TRUE(registered);
    }
    void TearDown() override {
        decoders::UseOwnAv1Decoder(true);
        ForceParallelBands(0);
        TempFolderTest::TearDown();
    }
};

// Every triple of Y, Cb and Cr, for every matrix and range we convert.
TEST_F(Av1Decoder, ConvertsEveryValueAsLibheif) {
    const std::string carrier = dir + "carrier.avif";
    given.Width = given.Height = 4096;
    given.ShiftX = given.ShiftY = 0;
    for (int c = 0; c < 3; ++c) given.Planes[c].resize(size_t(4096) * 4096);
    for (size_t i = 0; i < size_t(4096) * 4096; ++i)
        given.Planes[0][i] = uint8_t(i), given.Planes[1][i] = uint8_t(i >> 8), given.Planes[2][i] = uint8_t(i >> 16);
    const struct {
        int Matrix;
        int Primaries;
    } matrices[] = {{1, 1}, {2, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {9, 9}};
    for (const auto& m : matrices)
        for (bool full : {true, false}) {
            SCOPED_TRACE("matrix " + std::to_string(m.Matrix) + (full ? ", full range" : ", limited range"));
            given.Coding = {m.Matrix, full, m.Primaries};
            ASSERT_TRUE(decoders::ConvertsLikeLibheif(given.Coding));
            ASSERT_TRUE(WriteCarrier(carrier, given.Coding));
            const std::vector<uint8_t> theirs = LibheifRgb(carrier);
            ASSERT_EQ(theirs.size(), size_t(4096) * 4096 * 3);
            const std::vector<uint8_t> ours = OurRgb(1);
            size_t differ = 0;
            for (size_t i = 0; i < ours.size(); ++i) differ += ours[i] != theirs[i];
            EXPECT_EQ(differ, 0u);
        }
    // The matrices libheif converts in ways of its own stay its own.
    for (int matrix : {0, 8, 10, 11, 12, 13, 14}) EXPECT_FALSE(decoders::ConvertsLikeLibheif({matrix, true, 1})) << matrix;
}

// Chroma at half the width, or half both ways, on odd sides; cut into bands anywhere.
TEST_F(Av1Decoder, TakesSubsampledChromaAsLibheif) {
    const std::string carrier = dir + "carrier.avif";
    ASSERT_TRUE(WriteCarrier(carrier, {6, true, 1}));
    const struct {
        int Width, Height, ShiftX, ShiftY;
    } shapes[] = {{333, 251, 1, 1}, {334, 250, 1, 1}, {333, 251, 1, 0}, {1, 1, 1, 1}, {17, 3, 0, 0}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.Width) + "x" + std::to_string(s.Height) + " shift " + std::to_string(s.ShiftX) +
                     std::to_string(s.ShiftY));
        given.Width = s.Width, given.Height = s.Height, given.ShiftX = s.ShiftX, given.ShiftY = s.ShiftY;
        given.Coding = {6, true, 1};
        unsigned seed = 12345;
        for (int c = 0; c < 3; ++c) {
            given.Planes[c].resize(size_t(c ? GivenChromaWidth() * GivenChromaHeight() : s.Width * s.Height));
            for (uint8_t& v : given.Planes[c]) v = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        }
        const std::vector<uint8_t> theirs = LibheifRgb(carrier);
        ASSERT_FALSE(theirs.empty());
        EXPECT_TRUE(OurRgb(1) == theirs);
        EXPECT_TRUE(OurRgb(std::min(7, s.Height)) == theirs);
    }
}

// ---- Whole files: the rows the HEIF decoder delivers, with our decoder and with libheif's ----

struct File {
    const char* Name;
    int Width, Height;
    const char* Chroma;  // aom's chroma: "420", "422", "444"
    int Matrix;          // the nclx box's; -1 for none (the stream's colours count)
    bool FullRange;
    heif_orientation Orientation;
    bool Alpha;
    // How often our decoder converts it: once (straight into the rows, or as planes for
    // libheif to turn), twice when libheif then mirrors the stand-in of a picture written
    // straight into the rows (converted again as planes), never when libheif does (alpha).
    int Conversions;
};

bool WriteAvif(const std::string& path, const File& f) {
    AvifWriting w;
    bool& ok = w.Ok;
    auto fill = [&](heif_channel channel, int c) {
        ok = ok && heif_image_add_plane(w.Image, channel, f.Width, f.Height, 8).code == heif_error_Ok;
        if (!ok) return;
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(w.Image, channel, &stride);
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(c) * 977u) >> 26;
                plane[y * stride + x] = uint8_t(unsigned(x * (c + 1) * 3 + y * (3 - c) * 2) + noise);
            }
    };
    ok = ok && heif_image_create(f.Width, f.Height, heif_colorspace_RGB, heif_chroma_444, &w.Image).code == heif_error_Ok;
    fill(heif_channel_R, 0), fill(heif_channel_G, 1), fill(heif_channel_B, 2);
    if (ok) heif_encoder_set_parameter_string(w.Encoder, "chroma", f.Chroma);
    if (f.Alpha) fill(heif_channel_Alpha, 3);
    if (f.Matrix >= 0) {
        heif_nclx_color_profile_set_matrix_coefficients(w.Nclx, uint16_t(f.Matrix));
        w.Nclx->full_range_flag = f.FullRange;
        w.Options->output_nclx_profile = w.Nclx;
        if (ok) heif_image_set_nclx_color_profile(w.Image, w.Nclx);
    } else {
        w.Options->macOS_compatibility_workaround_no_nclx_profile = 1;
    }
    w.Options->image_orientation = f.Orientation;
    if (ok) {
        heif_encoder_set_lossy_quality(w.Encoder, 60);
        heif_encoder_set_parameter_integer(w.Encoder, "speed", 9);
    }
    return w.Write(path);
}

std::vector<uint8_t> DecodeRows(const std::string& path, bool own) {
    decoders::UseOwnAv1Decoder(own);
    return HeifDecoderRows(path);
}

TEST_F(Av1Decoder, DeliversTheRowsOfLibheifsOwnDecoder) {
    const File files[] = {
        {"4:2:0, BT.601 full range", 333, 251, "420", 6, true, heif_orientation_normal, false, 1},
        {"4:2:0, BT.709 limited range", 320, 240, "420", 1, false, heif_orientation_normal, false, 1},
        {"4:2:2, BT.2020", 333, 250, "422", 9, true, heif_orientation_normal, false, 1},
        {"4:4:4, BT.601 limited range", 161, 97, "444", 5, false, heif_orientation_normal, false, 1},
        {"no colour box: the stream's colours", 200, 150, "420", -1, true, heif_orientation_normal, false, 1},
        {"turned a quarter", 333, 251, "420", 6, true, heif_orientation_rotate_90_cw, false, 1},
        {"mirrored", 334, 251, "420", 6, true, heif_orientation_flip_horizontally, false, 2},
        {"turned a half", 333, 251, "420", 6, true, heif_orientation_rotate_180, false, 2},
        {"mirrored upside down", 200, 151, "444", 1, false, heif_orientation_flip_vertically, false, 2},
        {"with alpha: libheif's", 200, 150, "420", 6, true, heif_orientation_normal, true, 0},
    };
    for (const File& f : files) {
        SCOPED_TRACE(f.Name);
        const std::string path = dir + "picture.avif";
        ASSERT_TRUE(WriteAvif(path, f));
        const std::vector<uint8_t> theirs = DecodeRows(path, false);
        ASSERT_FALSE(theirs.empty());
        const int before = decoders::RgbAv1Conversions();
        EXPECT_TRUE(DecodeRows(path, true) == theirs);
        EXPECT_EQ(decoders::RgbAv1Conversions() - before, f.Conversions);
        ForceParallelBands(7);
        EXPECT_TRUE(DecodeRows(path, true) == theirs);
        ForceParallelBands(0);
    }
}

}  // namespace
