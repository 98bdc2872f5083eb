// Loading a 6000 x 4000 JPEG (quality 90) through the plug-ins, and preparing it for a
// 720-pixel view, against TurboJPEG decoding the same file into a plain buffer.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "picture_files.h"
#include "picture_prep.h"
#include "row_bytes.h"

namespace {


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
