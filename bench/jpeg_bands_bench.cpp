// The JPEG decoder read at 1/2 or 1/4 in this process, from the file to the picture's
// rows, two ways in turn: in bands across the cores (the route the show takes) and through
// libjpeg-turbo's own decode of the whole picture at that scale (the same code path with
// the route turned off). Run it under taskset to give it fewer cores: the band threads
// follow the process's cores.
//
//   brisu_jpeg_bands_bench SCALE RUNS FILE...   (SCALE: 2 for 1/4, 4 for 1/2 - eighths)
//
// Prints, for each file, the median milliseconds of each way, their ratio, and whether
// the two gave the very same pixels.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode.h"
#include "jpeg_bands.h"
#include "parallel_rows.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One read at `scale` eighths into `rows`; the milliseconds it took, or -1 when it failed.
double ReadOnce(const decoders::Source& source, const decoders::Info& info, std::vector<uint8_t>& rows, int scale,
                bool bands) {
    decoders::JpegBandsRoute = bands;
    decoders::Target t;
    t.Width = info.Width, t.Height = info.Height, t.BitCount = info.Type == ZISM_24BIT ? 24 : 8;
    t.RowBytes = (int64_t(t.BitCount) * t.Width + 31) / 32 * 4;
    rows.assign(size_t(t.RowBytes) * size_t(t.Height), 0);
    t.Bits = rows.data();
    const auto start = std::chrono::steady_clock::now();
    const bool read = decoders::JpegFormat().ReadPixelsScaled(source, t, scale);
    const auto end = std::chrono::steady_clock::now();
    return read ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || (std::atoi(argv[1]) != 2 && std::atoi(argv[1]) != 4)) {
        std::fprintf(stderr, "usage: %s SCALE(2|4) RUNS FILE...\n", argv[0]);
        return 2;
    }
    const int scale = std::atoi(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));
    std::printf("| file | scale | threads | banded ms | libjpeg-turbo whole ms | banded / whole | same pixels |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|\n");
    for (int f = 3; f < argc; ++f) {
        const int fd = open(argv[f], O_RDONLY | O_CLOEXEC);
        struct stat st{};
        if (fd < 0 || fstat(fd, &st) != 0) {
            std::fprintf(stderr, "%s: cannot open\n", argv[f]);
            return 1;
        }
        const decoders::Source source{fd, int64_t(st.st_size)};
        decoders::Info info;
        if (!decoders::JpegFormat().ReadHeaderScaled(source, info, scale)) {
            std::fprintf(stderr, "%s: not a JPEG we read\n", argv[f]);
            return 1;
        }
        std::vector<uint8_t> ours, theirs;
        std::vector<double> oursMs, theirsMs;
        // One warm-up round, then the two ways in turn.
        for (int round = 0; round <= runs; ++round) {
            const double a = ReadOnce(source, info, ours, scale, true);
            const double b = ReadOnce(source, info, theirs, scale, false);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "%s: a read failed\n", argv[f]);
                return 1;
            }
            if (round > 0) oursMs.push_back(a), theirsMs.push_back(b);
        }
        close(fd);
        const double a = Median(oursMs), b = Median(theirsMs);
        std::printf("| %s | 1/%d | %d | %.1f | %.1f | %.2f | %s |\n", argv[f], 8 / scale, ParallelThreads(), a, b, a / b,
                    ours == theirs ? "yes" : "NO");
    }
    decoders::JpegBandsRoute = true;
    return 0;
}
