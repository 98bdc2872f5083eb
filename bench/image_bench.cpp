// Pixel spans and whole-picture copies against plain memory copies of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "zism.h"

namespace {
// Shared by the row benchmarks: at 3 bytes a pixel a row is 1920 * 3 = 5760 bytes, so their times
// compare directly.
constexpr int kWidth = 1920;

// Needs a picture already created, since it writes straight into DataBlock. It starts at
// BitsOffset, leaving the bytes before it as Create set them, and the fixed seed gives the same
// noise on each run.
void FillNoise(ZIsm& im) {
    std::mt19937 random(7);
    for (int64_t i = im.BitsOffset; i < im.DataBlock->Size; ++i) im.DataBlock->Data[i] = uint8_t(random());
}

// The baseline for the span benchmarks. DoNotOptimize keeps the compiler from dropping a copy
// whose result is not read.
void BM_MemcpyRow(benchmark::State& state) {
    std::vector<uint8_t> from(kWidth * 3), to(kWidth * 3);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemcpyRow);

void BM_ReadSpanRGB(benchmark::State& state) {
    ZIsm im;
    im.Create(int(state.range(0)), kWidth, 4, 0, nullptr, 0, 0, kStoreAny);
    FillNoise(im);
    std::vector<uint8_t> row(kWidth * 3);
    for (auto _ : state) {
        im.ReadSpanRGB(0, kWidth - 1, 1, row.data());
        benchmark::DoNotOptimize(row.data());
    }
}
BENCHMARK(BM_ReadSpanRGB)->ArgName("type")->Arg(1)->Arg(3)->Arg(5)->Arg(7)->Arg(8);

// No noise is needed here: each pass overwrites the same row with the same bytes.
void BM_WriteSpanRGB(benchmark::State& state) {
    ZIsm im;
    im.Create(int(state.range(0)), kWidth, 4, 0, nullptr, 0, 0, kStoreAny);
    std::vector<uint8_t> row(kWidth * 3, 77);
    for (auto _ : state) {
        im.WriteSpanRGB(0, kWidth - 1, 1, row.data());
        benchmark::DoNotOptimize(im.DataBlock->Data);
    }
}
// Types 3 and 5-8: a palette picture refuses colour, so type 3 measures the refusal.
BENCHMARK(BM_WriteSpanRGB)->ArgName("type")->Arg(1)->Arg(3)->Arg(5)->Arg(7)->Arg(8);

// Filling both buffers touches their pages before timing starts. 1920 x 1080 gives 6,220,800 bytes
// a pass.
void BM_MemcpyFrame(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * state.range(1) * 3;
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyFrame)->Args({1920, 1080})->Args({3840, 2160});

void BM_CopyImage(benchmark::State& state) {
    ZIsm source;
    source.Create(1, int(state.range(0)), int(state.range(1)), 0, nullptr, 0, 0, kStoreAny);
    FillNoise(source);
    ZIsm copy;
    copy.CopyImage(source, kStoreAny);  // first touch of the pages outside the loop
    for (auto _ : state) {
        copy.CopyImage(source, kStoreAny);
        benchmark::DoNotOptimize(copy.DataBlock->Data);
    }
    // Counts the picture's own RowBytes, not width * 3 as BM_MemcpyFrame does, so compare the two
    // rates with that in mind.
    state.SetBytesProcessed(int64_t(state.iterations()) * source.Height * source.RowBytes);
}
BENCHMARK(BM_CopyImage)->Args({1920, 1080});
}  // namespace
