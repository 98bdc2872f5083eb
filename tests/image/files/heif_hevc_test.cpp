// Our HEVC decoder for libheif (libavcodec on slice threads, libde265 with worker threads
// after it) against libheif's own: the pictures each of its two decoders hands libheif, and
// the pixels the HEIF decoder delivers from them (in bands across the cores), are the same
// byte for byte, for the chroma formats, depths and layouts HEIC files carry; AVIF's rows
// are libheif's own RGB too.
#include <fcntl.h>
#include <libheif/heif.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode.h"
#include "heif_hevc.h"
#include "heif_hevc_rgb.h"
#include "heif_rows.h"
#include "parallel_rows.h"
#include "temp_folder_test.h"

namespace {

struct Picture {
    int Width, Height;
    int Bits;          // 8 or 10
    bool Mono;         // a grey picture, coded as 4:0:0
    const char* Chroma;  // x265's chroma format for colour pictures: "420", "422", "444"
    bool Alpha;        // an alpha picture beside it (a second HEVC stream)
    int Matrix = 2;    // the stream's matrix coefficients: 2 (unspecified), 0 (none: 4:4:4 coded as GBR), 1 (BT.709)
    bool Limited = false;  // limited range (16-235) in the stream, not full
};

// Which HEVC decoder libheif is to use.
enum class Route { Libheifs, OursAvcodec, OursLibde265 };

void Choose(Route route) {
    decoders::UseOwnHevcDecoder(route != Route::Libheifs);
    decoders::UseAvcodecForHevc(route == Route::OursAvcodec);
}

// Smooth ramps with a little noise, so that every kind of block and filter comes into play.
int Sample(int x, int y, int c, int top) {
    const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u ^ unsigned(c) * 977u) >> 27;
    return int((unsigned(x * (c + 1) * 3 + y * (3 - c) * 2) + noise) % unsigned(top + 1));
}

bool Write(const std::string& path, const Picture& p, heif_compression_format format = heif_compression_HEVC) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, format, &encoder).code == heif_error_Ok;
    const int top = (1 << p.Bits) - 1;
    auto fill = [&](heif_channel channel, int c) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) {
                const int v = c < 0 ? (x + y) * top / (p.Width + p.Height) : Sample(x, y, c, top);
                if (p.Bits == 8) plane[y * stride + x] = uint8_t(v);
                else std::memcpy(plane + y * stride + 2 * x, &v, 2);  // little endian, as x86 stores it
            }
    };
    if (p.Mono) {
        ok = ok && heif_image_create(p.Width, p.Height, heif_colorspace_monochrome, heif_chroma_monochrome, &image).code ==
                       heif_error_Ok;
        ok = ok && heif_image_add_plane(image, heif_channel_Y, p.Width, p.Height, p.Bits).code == heif_error_Ok;
        if (ok) fill(heif_channel_Y, 0);
    } else {
        ok = ok && heif_image_create(p.Width, p.Height, heif_colorspace_RGB, heif_chroma_444, &image).code == heif_error_Ok;
        const heif_channel channels[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
        for (int c = 0; c < 3 && ok; ++c) {
            ok = heif_image_add_plane(image, channels[c], p.Width, p.Height, p.Bits).code == heif_error_Ok;
            if (ok) fill(channels[c], c);
        }
        if (format == heif_compression_HEVC) heif_encoder_set_parameter_string(encoder, "chroma", p.Chroma);
    }
    if (ok && p.Alpha) {
        ok = heif_image_add_plane(image, heif_channel_Alpha, p.Width, p.Height, p.Bits).code == heif_error_Ok;
        if (ok) fill(heif_channel_Alpha, -1);
    }
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 70);
        // The matrix goes into the stream's VUI through x265's own option.
        if (p.Matrix != 2)
            ok = heif_encoder_set_parameter_string(encoder, "x265:colormatrix", p.Matrix == 0 ? "gbr" : "bt709").code ==
                 heif_error_Ok;
        if (p.Limited) ok = ok && heif_encoder_set_parameter_string(encoder, "x265:range", "limited").code == heif_error_Ok;
        ok = ok && heif_context_encode_image(context, image, encoder, nullptr, nullptr).code == heif_error_Ok &&
             heif_context_write_to_file(context, path.c_str()).code == heif_error_Ok;
    }
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    return ok;
}

// What libheif's chosen HEVC decoder made of the primary image: every plane's size, depth
// and rows, and the colour values it took from the stream.
struct Decoded {
    heif_colorspace Space = heif_colorspace_undefined;
    heif_chroma Chroma = heif_chroma_undefined;
    std::vector<std::string> Planes;
    std::string Nclx;
};

Decoded DecodePlanes(const std::string& path, Route route, const Picture& p) {
    Decoded out;
    Choose(route);
    const char* decoder = route == Route::Libheifs ? "libde265" : "brisu-hevc";
    const heif_decoder_descriptor* chosen = nullptr;
    EXPECT_EQ(heif_get_decoder_descriptors(heif_compression_HEVC, &chosen, 1), 1);
    if (chosen) {
        EXPECT_STREQ(heif_decoder_descriptor_get_id_name(chosen), decoder);
    }
    heif_context* context = heif_context_alloc();
    heif_image_handle* primary = nullptr;
    heif_image* image = nullptr;
    EXPECT_EQ(heif_context_read_from_file(context, path.c_str(), nullptr).code, heif_error_Ok);
    EXPECT_EQ(heif_context_get_primary_image_handle(context, &primary).code, heif_error_Ok);
    {
        const decoders::HevcThreadsHere workers(8);
        // Asked for in the coded chroma format. (libheif 1.15 may still take the planes
        // through RGB and back on the way; it does the same to both decoders' pictures, and a
        // plane swapped or changed in ours shows.)
        const heif_chroma chroma = p.Mono                                ? heif_chroma_monochrome
                                   : std::strcmp(p.Chroma, "444") == 0 ? heif_chroma_444
                                   : std::strcmp(p.Chroma, "422") == 0 ? heif_chroma_422
                                                                       : heif_chroma_420;
        EXPECT_EQ(heif_decode_image(primary, &image, p.Mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma,
                                    nullptr).code,
                  heif_error_Ok);
    }
    if (image) {
        out.Space = heif_image_get_colorspace(image);
        out.Chroma = heif_image_get_chroma_format(image);
        for (heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr, heif_channel_Alpha}) {
            if (!heif_image_has_channel(image, channel)) continue;
            const int w = heif_image_get_width(image, channel), h = heif_image_get_height(image, channel);
            const int bits = heif_image_get_bits_per_pixel_range(image, channel);
            std::string plane = std::to_string(channel) + ":" + std::to_string(w) + "x" + std::to_string(h) + "x" +
                                std::to_string(bits) + ":";
            int stride = 0;
            const uint8_t* rows = heif_image_get_plane_readonly(image, channel, &stride);
            for (int y = 0; y < h; ++y)
                plane.append(reinterpret_cast<const char*>(rows) + size_t(y) * stride, size_t(w) * ((bits + 7) / 8));
            out.Planes.push_back(std::move(plane));
        }
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_get_nclx_color_profile(image, &nclx).code == heif_error_Ok && nclx)
            out.Nclx = std::to_string(nclx->color_primaries) + "/" + std::to_string(nclx->transfer_characteristics) +
                       "/" + std::to_string(nclx->matrix_coefficients) + "/" + std::to_string(nclx->full_range_flag);
        if (nclx) heif_nclx_color_profile_free(nclx);
        heif_image_release(image);
    }
    if (primary) heif_image_handle_release(primary);
    heif_context_free(context);
    return out;
}

// The 24-bit rows the HEIF decoder delivers for the file.
std::vector<uint8_t> DecodeRows(const std::string& path, Route route) {
    Choose(route);
    return HeifDecoderRows(path);
}

// libheif's interleaved RGB of the file, as 24-bit rows of the decoders' target.
std::vector<uint8_t> LibheifRows(const std::string& path) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* primary = nullptr;
    heif_image* image = nullptr;
    std::vector<uint8_t> rows;
    if (heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok &&
        heif_decode_image(primary, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok) {
        const int w = heif_image_get_width(image, heif_channel_interleaved);
        const int h = heif_image_get_height(image, heif_channel_interleaved);
        const int64_t rowBytes = (int64_t(w) * 3 + 3) / 4 * 4;
        rows.assign(size_t(rowBytes * h), 0);
        int stride = 0;
        const uint8_t* in = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) rows[size_t((h - 1 - y) * rowBytes + 3 * x + c)] = in[y * stride + 3 * x + 2 - c];
    }
    if (image) heif_image_release(image);
    if (primary) heif_image_handle_release(primary);
    heif_context_free(context);
    return rows;
}

class HevcDecoder : public TempFolderTest {
protected:
    void TearDown() override {
        Choose(Route::OursAvcodec);
        TempFolderTest::TearDown();
    }
};

TEST_F(HevcDecoder, GivesLibheifThePicturesOfItsOwnDecoder) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "libheif here has no HEVC encoder";
    decoders::RegisterHevcDecoder();
    decoders::RegisterHevcDecoder();  // once is enough, twice is harmless
    const struct {
        const char* Name;
        Picture Shape;
    } cases[] = {
        {"4:2:0, 8 bits", {640, 480, 8, false, "420", false}},
        {"4:2:0, 8 bits, odd sides", {333, 251, 8, false, "420", false}},
        {"4:2:0, 10 bits", {640, 480, 10, false, "420", false}},
        {"4:4:4, 8 bits", {320, 240, 8, false, "444", false}},
        {"4:2:2, 8 bits", {320, 240, 8, false, "422", false}},
        {"grey (4:0:0)", {320, 240, 8, true, "", false}},
        {"with alpha", {320, 240, 8, false, "420", true}},
        {"4:4:4 coded as GBR", {320, 240, 8, false, "444", false, 0}},
        {"4:4:4, 10 bits, odd sides", {161, 97, 10, false, "444", false}},
        {"4:2:0, BT.709, limited range", {320, 240, 8, false, "420", false, 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "picture.heic";
        ASSERT_TRUE(Write(path, c.Shape));
        const Decoded theirs = DecodePlanes(path, Route::Libheifs, c.Shape);
        ASSERT_EQ(theirs.Planes.size(), c.Shape.Mono ? 1u + c.Shape.Alpha : 3u + c.Shape.Alpha);
        const std::vector<uint8_t> theirRows = DecodeRows(path, Route::Libheifs);
        EXPECT_FALSE(theirRows.empty());
        for (const Route route : {Route::OursAvcodec, Route::OursLibde265}) {
            SCOPED_TRACE(route == Route::OursAvcodec ? "libavcodec" : "libde265");
            const decoders::HevcPictureCounts before = decoders::HevcPicturesDecoded();
            const Decoded ours = DecodePlanes(path, route, c.Shape);
            // Every picture (the image, its alpha) came from the decoder chosen, none from the
            // other one.
            const decoders::HevcPictureCounts after = decoders::HevcPicturesDecoded();
            const long long pictures = c.Shape.Alpha ? 2 : 1;
            EXPECT_EQ(after.Avcodec - before.Avcodec, route == Route::OursAvcodec ? pictures : 0);
            EXPECT_EQ(after.Libde265 - before.Libde265, route == Route::OursLibde265 ? pictures : 0);
            EXPECT_EQ(ours.Space, theirs.Space);
            EXPECT_EQ(ours.Chroma, theirs.Chroma);
            EXPECT_EQ(ours.Nclx, theirs.Nclx);
            ASSERT_EQ(ours.Planes.size(), theirs.Planes.size());
            for (size_t i = 0; i < ours.Planes.size(); ++i) EXPECT_TRUE(ours.Planes[i] == theirs.Planes[i]) << "plane " << i;
            // libavcodec's 8-bit colour pictures of the colours heif_colour converts come to
            // libheif already RGB (those of odd sides are coded a row and a column larger than
            // the file says, and cut by libheif: they are left to it).
            const int converted = decoders::RgbHevcConversions();
            EXPECT_TRUE(DecodeRows(path, route) == theirRows);
            const bool rgb = route == Route::OursAvcodec && !c.Shape.Alpha && !c.Shape.Mono && c.Shape.Bits == 8 &&
                             c.Shape.Matrix != 0 && c.Shape.Width % 2 == 0 && c.Shape.Height % 2 == 0;
            EXPECT_EQ(decoders::RgbHevcConversions() - converted, rgb ? 1 : 0);
            // The rows go into the picture in bands; cut anywhere, they are the same.
            ForceParallelBands(7);
            EXPECT_TRUE(DecodeRows(path, route) == theirRows);
            ForceParallelBands(0);
        }
        // Without transparency and at 8 bits, the rows are libheif's own RGB conversion, in
        // blue-green-red order, bottom row first.
        if (!c.Shape.Alpha && c.Shape.Bits == 8) {
            EXPECT_TRUE(LibheifRows(path) == theirRows);
        }
    }
}

// AV1 pictures (dav1d, libheif's own decoder) come the same way: libheif's own RGB.
TEST_F(HevcDecoder, AvifRowsAreLibheifsOwnRgb) {
    if (!heif_have_encoder_for_format(heif_compression_AV1)) GTEST_SKIP() << "libheif here has no AV1 encoder";
    const std::string path = dir + "picture.avif";
    ASSERT_TRUE(Write(path, {333, 251, 8, false, "420", false}, heif_compression_AV1));
    const std::vector<uint8_t> rows = DecodeRows(path, Route::OursAvcodec);
    EXPECT_FALSE(rows.empty());
    EXPECT_TRUE(rows == LibheifRows(path));
}

// The HEIF decoder keeps the file it read last for the program's next call on it (header,
// reduced header, pixels, colours); a file that has changed since, or another file under
// the same descriptor number, is read again.
TEST_F(HevcDecoder, KeptFileIsReadAgainOnceItChanges) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "libheif here has no HEVC encoder";
    const std::string first = dir + "first.heic", second = dir + "second.heic";
    ASSERT_TRUE(Write(first, {96, 64, 8, false, "420", false}));
    ASSERT_TRUE(Write(second, {48, 80, 8, false, "420", false}));
    const std::vector<uint8_t> secondRows = DecodeRows(second, Route::OursAvcodec);
    auto header = [](int fd) {
        struct stat st {};
        EXPECT_EQ(fstat(fd, &st), 0);
        decoders::Info info;
        EXPECT_TRUE(decoders::HeifFormat().ReadHeader(decoders::Source{fd, int64_t(st.st_size)}, info));
        return std::to_string(info.Width) + "x" + std::to_string(info.Height);
    };
    const struct {
        const char* Name;
        bool SameDescriptor;  // the second file read through the first one's descriptor, rewritten in place
    } cases[] = {{"another file, the same descriptor number", false}, {"the file rewritten in place", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir + "picture.heic";
        ASSERT_EQ(std::system(("cp " + first + " " + path).c_str()), 0);
        int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(header(fd), "96x64");
        if (c.SameDescriptor) {
            // The same inode and descriptor, other bytes (and size) written over it.
            ASSERT_EQ(std::system(("cat " + second + " > " + path).c_str()), 0);
        } else {
            close(fd);
            fd = open(second.c_str(), O_RDONLY);  // the lowest free number: the one just closed
            ASSERT_GE(fd, 0);
        }
        EXPECT_EQ(header(fd), "48x80");
        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        const decoders::Source source{fd, int64_t(st.st_size)};
        const int64_t rowBytes = (48 * 3 + 3) / 4 * 4;
        std::vector<uint8_t> rows(size_t(rowBytes * 80), 0);
        EXPECT_TRUE(decoders::HeifFormat().ReadPixels(source, {rows.data(), 48, 80, 24, rowBytes, true}));
        EXPECT_TRUE(rows == secondRows);
        close(fd);
    }
}

}  // namespace
