// dng_from_photo: a camera-like DNG made from a photograph, for the benchmarks.
//
//   dng_from_photo IN.jpg OUT.dng
//
// The sensor: the photo's own size, an RGGB mosaic of its colours brought back to linear
// light, 12 bits in 16-bit samples, uncompressed; the first directory: a JPEG preview at
// half the size (as many cameras embed), which the show reads instead of demosaicing.
#include <turbojpeg.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "image/format_fixtures.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dng_from_photo IN.jpg OUT.dng\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colourspace = 0;
    if (!tj || file.empty() || tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &subsampling, &colourspace) ||
        w < 2 || h < 2 || w > 30000 || h > 30000) {
        std::fprintf(stderr, "dng_from_photo: %s is not a JPEG here\n", argv[1]);
        return 1;
    }
    const int pw = (w + 1) / 2, ph = (h + 1) / 2;
    std::vector<uint8_t> bgr(size_t(w) * h * 3), preview(size_t(pw) * ph * 3);
    if (tjDecompress2(tj, file.data(), file.size(), bgr.data(), w, w * 3, h, TJPF_BGR, 0) ||
        tjDecompress2(tj, file.data(), file.size(), preview.data(), pw, pw * 3, ph, TJPF_BGR, 0)) {
        std::fprintf(stderr, "dng_from_photo: cannot decode %s\n", argv[1]);
        return 1;
    }
    tjDestroy(tj);
    uint16_t linear[256];
    for (int v = 0; v < 256; ++v) {
        const double c = v / 255.0;
        linear[v] = uint16_t(std::lround(4095 * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4))));
    }
    std::vector<uint16_t> raw(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int channel = (y & 1) + (x & 1);  // RGGB: 0 red, 1 green, 2 blue
            raw[size_t(y) * w + x] = linear[bgr[(size_t(y) * w + x) * 3 + 2 - channel]];
        }
    if (!fixtures::WriteDng(argv[2], raw, w, h, 1, preview, pw, ph, true)) {
        std::fprintf(stderr, "dng_from_photo: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
