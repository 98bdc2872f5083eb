// The part of a PNG's and an LZW TIFF's read that no number of cores shortens, against
// vipsthumbnail's whole run on the same file, taking turns run by run:
//
//   brisu_serial_decode_bench FILE.png FILE.tif [--runs N]
//
// PNG: the zlib stream of its IDAT chunks (joined beforehand) inflated at once by
// libdeflate into memory already touched, and by zlib for comparison. TIFF: every strip
// decoded by libtiff in order through one handle into one buffer (its LZW decoder and
// the predictor: one strip's decoding cannot be split). Run under taskset -c N for one
// core; vipsthumbnail then runs on the same core.
#include <fcntl.h>
#include <libdeflate.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {
double Ms(const std::function<bool()>& work) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

bool Vips(const std::string& file) {
    const std::string out = "/tmp/brisu-serial-decode-" + std::to_string(getpid()) + ".v";
    const char* argv[] = {"vipsthumbnail", file.c_str(), "--size", "720x720", "-o", out.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(out.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The joined IDAT data and the inflated size (from the header: 8-bit RGB or RGBA, or
// grey, not interlaced).
bool LoadPng(const std::string& path, std::vector<uint8_t>& stream, size_t& inflated) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> file;
    uint8_t piece[1 << 16];
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;) file.insert(file.end(), piece, piece + n);
    std::fclose(f);
    if (file.size() < 33 || std::memcmp(&file[12], "IHDR", 4) != 0) return false;
    const uint32_t width = BigEndian32(&file[16]), height = BigEndian32(&file[20]);
    const int colour = file[25], channels = colour == 2 ? 3 : colour == 6 ? 4 : colour == 4 ? 2 : 1;
    if (file[24] != 8 || file[28] != 0) return false;
    inflated = size_t(height) * (size_t(width) * channels + 1);
    for (size_t at = 8; at + 12 <= file.size();) {
        const size_t length = BigEndian32(&file[at]);
        if (length > file.size() - at - 12) break;
        if (std::memcmp(&file[at + 4], "IDAT", 4) == 0)
            stream.insert(stream.end(), file.begin() + long(at + 8), file.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return !stream.empty();
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.push_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: brisu_serial_decode_bench FILE.png FILE.tif [--runs N]\n");
        return 2;
    }
    std::vector<uint8_t> stream;
    size_t inflated = 0;
    if (!LoadPng(files[0], stream, inflated)) return 1;
    std::vector<uint8_t> rows(inflated, 1);  // touched
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    auto deflate = [&] {
        size_t made = 0;
        return libdeflate_zlib_decompress(d, stream.data(), stream.size(), rows.data(), rows.size(), &made) ==
                   LIBDEFLATE_SUCCESS && made == inflated;
    };
    auto zlib = [&] {
        uLongf made = uLongf(rows.size());
        return uncompress(rows.data(), &made, stream.data(), uLong(stream.size())) == Z_OK && made == inflated;
    };
    TIFFSetWarningHandler(nullptr);
    std::vector<uint8_t> strip;
    auto tiff = [&] {
        TIFF* t = TIFFOpen(files[1].c_str(), "r");
        if (!t) return false;
        strip.resize(size_t(TIFFStripSize(t)));
        bool ok = true;
        for (uint32_t s = 0; ok && s < TIFFNumberOfStrips(t); ++s)
            ok = TIFFReadEncodedStrip(t, s, strip.data(), tmsize_t(strip.size())) >= 0;
        TIFFClose(t);
        return ok;
    };
    struct Step {
        const char* Name;
        std::function<bool()> Work;
        std::vector<double> Times;
    } steps[] = {
        {"PNG: libdeflate inflates the stream", deflate, {}},
        {"PNG: zlib inflates the stream", zlib, {}},
        {"PNG: vipsthumbnail, the whole run", [&] { return Vips(files[0]); }, {}},
        {"TIFF: libtiff decodes every strip (LZW, predictor)", tiff, {}},
        {"TIFF: vipsthumbnail, the whole run", [&] { return Vips(files[1]); }, {}},
    };
    const int count = int(sizeof steps / sizeof steps[0]);
    for (int run = 0; run <= runs; ++run)
        for (int k = 0; k < count; ++k) {
            Step& step = steps[(run % 2) ? count - 1 - k : k];  // the order turns round each round
            const double ms = Ms(step.Work);
            if (ms < 0) return 1;
            if (run > 0) step.Times.push_back(ms);
        }
    libdeflate_free_decompressor(d);
    std::printf("| step | median ms | min ms |\n|---|---:|---:|\n");
    for (Step& step : steps)
        std::printf("| %s | %.1f | %.1f |\n", step.Name, Median(step.Times), *std::min_element(step.Times.begin(), step.Times.end()));
    return 0;
}
