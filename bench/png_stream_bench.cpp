// A PNG's rows read as one stream (libdeflate, rows unfiltered in bands) against the read
// through libpng alone, in one process, the two reads taking turns run by run:
//
//   brisu_png_stream_bench FILE.png... [--runs N]
//
// Prints each file's median milliseconds both ways and their ratio. The picture's memory
// is made once and touched before the runs, as the show's is (the previous photo's);
// run under taskset for fewer cores.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode.h"
#include "png_stream.h"

namespace {
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: brisu_png_stream_bench FILE.png... [--runs N]\n");
        return 2;
    }
    std::printf("| file | one stream ms | libpng ms | one stream / libpng |\n|---|---:|---:|---:|\n");
    for (const std::string& path : files) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return 1;
        const decoders::Source source{fd, int64_t(lseek(fd, 0, SEEK_END))};
        decoders::Info info;
        if (!decoders::PngFormat().ReadHeader(source, info)) return 1;
        const int bits = info.Type == ZISM_24BIT ? 24 : 8;
        const int64_t rowBytes = (int64_t(info.Width) * bits / 8 + 3) / 4 * 4;
        std::vector<uint8_t> bits8(size_t(rowBytes * info.Height), 0);
        const decoders::Target target{bits8.data(), info.Width, info.Height, bits, rowBytes, true};
        std::vector<double> times[2];
        for (int run = 0; run <= runs; ++run)
            for (int k = 0; k < 2; ++k) {
                const int way = (run + k) % 2;  // which goes first alternates
                decoders::PngWholeStream = way == 0;
                const auto start = std::chrono::steady_clock::now();
                const bool read = decoders::ReadEveryRow(decoders::PngFormat(), source, target, 8);
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                if (!read) return 1;
                if (run > 0) times[way].push_back(ms);  // the first round warms up
            }
        close(fd);
        const double fast = Median(times[0]), plain = Median(times[1]);
        std::printf("| %s | %.1f | %.1f | %.2f |\n", path.c_str(), fast, plain, fast / plain);
    }
    return 0;
}
