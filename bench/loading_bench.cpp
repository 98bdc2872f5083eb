// Loading a 6000 x 4000 JPEG (quality 90) through the plug-ins, and preparing it for a
// 720-pixel view, against TurboJPEG decoding the same file into a plain buffer.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "picture_files.h"
#include "picture_prep.h"
#include "row_bytes.h"

namespace {

// The photo is written once per run and removed when the run ends.
struct TemporaryFile {
    std::string Path;
    ~TemporaryFile() {
        if (!Path.empty()) std::remove(Path.c_str());
    }
};

const std::string& PhotoPath() {
    static const TemporaryFile photo{[] {
        const int w = 6000, h = 4000;
        std::vector<uint8_t> bgr(size_t(w) * h * 3);
        std::mt19937 random(5);
        // Smooth shapes with some noise, closer to a photo than pure noise.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
                const unsigned n = random() & 15;
                p[0] = uint8_t((x / 23 + n) & 255), p[1] = uint8_t((y / 17 + n) & 255), p[2] = uint8_t(((x + y) / 31) & 255);
            }
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, bgr.data(), w, w * 3, h, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90, 0);
        const std::string file = "/tmp/brisu-bench-photo-" + std::to_string(getpid()) + ".jpg";
        std::FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(jpeg, 1, size, f);
        std::fclose(f);
        tjFree(jpeg);
        tjDestroy(tj);
        return file;
    }()};
    return photo.Path;
}

std::vector<uint8_t> FileBytes() {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(PhotoPath().c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

void BM_TurboJpegDecode(benchmark::State& state) {
    const std::vector<uint8_t> jpeg = FileBytes();
    tjhandle tj = tjInitDecompress();
    int w, h, sub, space;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
    const int pitch = int(PackedRowBytes(24, w));
    std::vector<uint8_t> out(size_t(pitch) * h);
    for (auto _ : state) {
        tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, pitch, h, TJPF_BGR, TJFLAG_BOTTOMUP);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegDecode)->Unit(benchmark::kMillisecond);

void BM_LoadJpegFast(benchmark::State& state) {
    ZJpegIsm picture(true);
    PhotoPath();  // written before the timing starts
    for (auto _ : state) {
        picture.LoadJpegFast(PhotoPath());
        benchmark::DoNotOptimize(picture.DataBlock->Data);
    }
}
BENCHMARK(BM_LoadJpegFast)->Unit(benchmark::kMillisecond);

void BM_LoadWithCommonDecoder(benchmark::State& state) {
    ZIsm picture;
    PhotoPath();
    for (auto _ : state) {
        LoadWithCommonDecoder(picture, PhotoPath());
        benchmark::DoNotOptimize(picture.DataBlock->Data);
    }
}
BENCHMARK(BM_LoadWithCommonDecoder)->Unit(benchmark::kMillisecond);

// What a slide change costs: load, true colour, the 720-pixel view (view size 1 on a
// 1080-row screen), the frame.
void BM_PrepareSlide(benchmark::State& state) {
    ZIsm picture;
    PhotoPath();
    for (auto _ : state) {
        LoadWithCommonDecoder(picture, PhotoPath());
        PreparePicture(picture, 1, 1080);
        benchmark::DoNotOptimize(picture.DataBlock->Data);
    }
}
BENCHMARK(BM_PrepareSlide)->Unit(benchmark::kMillisecond);

}  // namespace
