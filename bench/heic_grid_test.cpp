// The grid writer's files as libheif reads them: one picture of the grid's size (the
// tiles hidden behind it), each tile in its place, the right and bottom tiles cropped.
#include <libheif/heif.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "heic_grid.h"
#include "temp_folder_test.h"

namespace {

// Each tile-sized square of its own flat colour, so that a tile out of place shows.
std::vector<uint8_t> Squares(int w, int h, int tile) {
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int n = (y / tile) * 7 + x / tile;
            uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(40 + 50 * (n % 4)), p[1] = uint8_t(30 + 60 * (n / 4 % 4)), p[2] = uint8_t(n & 1 ? 220 : 30);
        }
    return bgr;
}

using HeicGridTest = TempFolderTest;

TEST_F(HeicGridTest, LibheifReadsTheGridWithEveryTileInItsPlace) {
    if (!heif_have_encoder_for_format(heif_compression_HEVC)) GTEST_SKIP() << "no HEVC encoder";
    struct Case {
        int Width, Height, Tile;
    };
    for (const Case c : {Case{64, 64, 64}, Case{100, 90, 64}, Case{200, 40, 64}}) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        const std::vector<uint8_t> bgr = Squares(c.Width, c.Height, c.Tile);
        const std::string path = dir + "grid.heic";
        heic_grid::Options options;
        options.Tile = c.Tile, options.Quality = 95, options.Threads = 2;
        ASSERT_EQ(heic_grid::Write(path, bgr, c.Width, c.Height, options), "");

        heif_context* context = heif_context_alloc();
        ASSERT_EQ(heif_context_read_from_file(context, path.c_str(), nullptr).code, heif_error_Ok);
        EXPECT_EQ(heif_context_get_number_of_top_level_images(context), 1);
        heif_image_handle* handle = nullptr;
        ASSERT_EQ(heif_context_get_primary_image_handle(context, &handle).code, heif_error_Ok);
        EXPECT_EQ(heif_image_handle_get_width(handle), c.Width);
        EXPECT_EQ(heif_image_handle_get_height(handle), c.Height);
        heif_image* image = nullptr;
        ASSERT_EQ(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code,
                  heif_error_Ok);
        int stride = 0;
        const uint8_t* plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        // Each pixel near its source (lossy coding, chroma at half size at the squares' edges).
        long far = 0;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                for (int k = 0; k < 3; ++k)
                    far += std::abs(int(plane[y * stride + x * 3 + k]) - int(bgr[(size_t(y) * c.Width + x) * 3 + 2 - k])) > 24;
        EXPECT_LT(far, long(c.Width) * c.Height * 3 / 50);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_context_free(context);
    }
}

TEST(HeicGrid, RefusesPixelsThatDoNotMatchTheSize) {
    EXPECT_NE(heic_grid::Write("unused.heic", std::vector<uint8_t>(10), 4, 4), "");
}

}  // namespace
