// What honouring a colour profile costs a slide change: the benchmarks' 6000 x 4000 JPEG
// and the same file with a Display P3 profile in an APP2 segment, each read and prepared
// for a 720-pixel view (view size 1 on a 1080-row screen) as the show does, the two
// alternating within every iteration; the counters give each one's time and their ratio.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "image/colour/colour_profiles.h"
#include "picture_files.h"
#include "picture_prep.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// The photo with a Display P3 profile after its start of image.
const std::string& TaggedPhotoPath() {
    static const std::string path = [] {
        const std::vector<uint8_t> photo = Bytes(PhotoPath()), profile = colour_fixtures::DisplayP3Profile();
        std::vector<uint8_t> out(photo.begin(), photo.begin() + 2);
        const size_t length = profile.size() + 16;
        const uint8_t head[] = {0xFF, 0xE2, uint8_t(length >> 8), uint8_t(length), 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F',
                                'I', 'L', 'E', 0, 1, 1};
        out.insert(out.end(), head, head + sizeof head);
        out.insert(out.end(), profile.begin(), profile.end());
        out.insert(out.end(), photo.begin() + 2, photo.end());
        const std::string file = "/tmp/brisu-bench-p3-" + std::to_string(getpid()) + ".jpg";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
        std::atexit([] { std::remove(TaggedPhotoPath().c_str()); });
        return file;
    }();
    return path;
}

double PrepareMs(const std::string& path, bool manage, bool later) {
    const auto start = std::chrono::steady_clock::now();
    ZIsm picture;
    ReducedRead read = ReadForView(1, 1080);
    read.ManageColour = manage;
    read.ColourLater = later;
    LoadWithCommonDecoder(picture, path, read);
    PreparePicture(picture, 1, 1080, {read.OwnWidth, read.OwnHeight}, PendingColour(read));
    benchmark::DoNotOptimize(picture.DataBlock->Data);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Plain file and P3 file alternating; with 0 the P3 file is read as stored, with 1 its
// colours are converted as the show does (on the scaled picture), with 2 on the
// picture as read.
void BM_PrepareSlideWithProfile(benchmark::State& state) {
    const bool manage = state.range(0) != 0, later = state.range(0) == 1;
    TaggedPhotoPath();
    double plain = 0, tagged = 0;
    for (auto _ : state) {
        plain += PrepareMs(PhotoPath(), manage, later);
        tagged += PrepareMs(TaggedPhotoPath(), manage, later);
    }
    const double n = double(state.iterations());
    state.counters["plain_ms"] = plain / n;
    state.counters["p3_ms"] = tagged / n;
    state.counters["ratio"] = tagged / plain;
}
BENCHMARK(BM_PrepareSlideWithProfile)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
