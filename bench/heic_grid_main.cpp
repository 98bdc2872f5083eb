// heic_grid: writes a picture as a HEIC grid of HEVC tiles, the layout phones use.
//
//   heic_grid IN OUT.heic [--tile N] [--quality Q] [--fast] [--threads T]
//
// IN is a JPEG or a binary PPM (P6, 8 bits). --tile: tile width and height (512, as
// phones write); --quality: x265's quality through libheif (85); --fast: x265's
// ultrafast preset; --threads: tiles encoded at once (4).
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "heic_grid.h"

namespace {

bool ReadPpm(const std::vector<unsigned char>& file, std::vector<uint8_t>& bgr, int& w, int& h) {
    std::istringstream in(std::string(file.begin(), file.end()));
    std::string magic;
    int maxValue = 0;
    // Comments are not expected from the tools that write these (convert, pnmtools).
    if (!(in >> magic >> w >> h >> maxValue) || magic != "P6" || maxValue != 255 || w < 1 || h < 1 ||
        w > 65535 || h > 65535)
        return false;
    in.get();
    const size_t start = size_t(in.tellg()), size = size_t(w) * size_t(h) * 3;
    if (file.size() < start || file.size() - start < size) return false;
    bgr.resize(size);
    for (size_t i = 0; i < size; i += 3)
        bgr[i] = file[start + i + 2], bgr[i + 1] = file[start + i + 1], bgr[i + 2] = file[start + i];
    return true;
}

bool ReadJpeg(std::vector<unsigned char>& file, std::vector<uint8_t>& bgr, int& w, int& h) {
    tjhandle tj = tjInitDecompress();
    int subsampling = 0, colourspace = 0;
    bool ok = tj && tjDecompressHeader3(tj, file.data(), file.size(), &w, &h, &subsampling, &colourspace) == 0 &&
              w > 0 && h > 0 && w <= 65535 && h <= 65535;
    if (ok) {
        bgr.resize(size_t(w) * size_t(h) * 3);
        ok = tjDecompress2(tj, file.data(), file.size(), bgr.data(), w, w * 3, h, TJPF_BGR, 0) == 0;
    }
    if (tj) tjDestroy(tj);
    return ok;
}

int Usage() {
    std::fprintf(stderr, "usage: heic_grid IN.jpg|IN.ppm OUT.heic [--tile N] [--quality Q] [--fast] [--threads T]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    heic_grid::Options options;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--fast") options.Fast = true;
        else if (i + 1 < argc && a == "--tile") options.Tile = std::atoi(argv[++i]);
        else if (i + 1 < argc && a == "--quality") options.Quality = std::atoi(argv[++i]);
        else if (i + 1 < argc && a == "--threads") options.Threads = std::atoi(argv[++i]);
        else return Usage();
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> bgr;
    int w = 0, h = 0;
    const bool read = file.size() > 2 && file[0] == 'P' && file[1] == '6' ? ReadPpm(file, bgr, w, h)
                                                                         : ReadJpeg(file, bgr, w, h);
    if (!read) {
        std::fprintf(stderr, "heic_grid: cannot read %s (a JPEG or a P6 PPM of 8 bits)\n", argv[1]);
        return 1;
    }
    const std::string error = heic_grid::Write(argv[2], bgr, w, h, options);
    if (!error.empty()) {
        std::fprintf(stderr, "heic_grid: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
