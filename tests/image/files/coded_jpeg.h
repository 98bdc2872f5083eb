// Photo-like JPEG fixtures coded by libjpeg with the sampling, tables, restart layout and
// coding asked for: the pictures the JPEG routes' tests compare with libjpeg-turbo's.
#pragma once

// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace fixtures {

struct JpegCoding {
    int LumaH = 2, LumaV = 2;  // sampling factors of the first component over 1 x 1 chroma
    bool Grey = false;
    int Quality = 90;
    int RestartMcus = 0;  // restart interval in MCUs
    int RestartRows = 0;  // or in rows of MCUs
    bool Optimised = false;  // Huffman tables made for the picture (categories left out)
    bool Progressive = false;
    bool Arithmetic = false;
    int Noise = 40;  // grain amplitude, for AC coefficients in every block
};

// A photo-like picture (smooth shades, edges and grain) coded with libjpeg as asked.
inline std::vector<uint8_t> EncodeJpeg(int width, int height, const JpegCoding& c, uint32_t seed = 1) {
    std::mt19937 random(seed);
    const int channels = c.Grey ? 1 : 3;
    std::vector<uint8_t> pixels(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < channels; ++k) {
                const int grain = c.Noise ? int(random() % unsigned(c.Noise)) - c.Noise / 2 : 0;
                const int edge = ((x / 37 + y / 23) % 2) * 60;
                const int v = (x * (k + 1) * 255 / std::max(1, width) + y * 128 / std::max(1, height) + edge + grain) % 256;
                pixels[(size_t(y) * width + x) * channels + k] = uint8_t(v);
            }
    jpeg_compress_struct j;
    jpeg_error_mgr err;
    j.err = jpeg_std_error(&err);
    jpeg_create_compress(&j);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&j, &out, &size);
    j.image_width = JDIMENSION(width), j.image_height = JDIMENSION(height);
    j.input_components = channels;
    j.in_color_space = c.Grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&j);
    jpeg_set_quality(&j, c.Quality, TRUE);
    if (!c.Grey) j.comp_info[0].h_samp_factor = c.LumaH, j.comp_info[0].v_samp_factor = c.LumaV;
    j.restart_interval = unsigned(c.RestartMcus);
    j.restart_in_rows = c.RestartRows;
    j.optimize_coding = c.Optimised ? TRUE : FALSE;
    j.arith_code = c.Arithmetic ? TRUE : FALSE;
    if (c.Progressive) jpeg_simple_progression(&j);
    jpeg_start_compress(&j, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = &pixels[size_t(y) * width * channels];
        jpeg_write_scanlines(&j, &row, 1);
    }
    jpeg_finish_compress(&j);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&j);
    free(out);
    return bytes;
}

}  // namespace fixtures
