// Scaling and the frame operations against memcpy and memset of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "zism.h"

namespace {

// The generator's seed is fixed, so two calls with the same size give the same bytes, and each run
// of the benchmark works on the same noise.
std::unique_ptr<ZIsm> Photo(int width, int height) {
    auto im = std::make_unique<ZIsm>();
    im->Create(1, width, height, 0, nullptr, 0, 0, kStoreAny);
    std::mt19937 random(11);
    uint8_t* bits = im->DataBlock->Data + im->BitsOffset;
    // The product is taken in 64 bits so that a large picture can't overflow int. Whole rows of
    // RowBytes are filled, so bytes past a row's last pixel are written too.
    for (int64_t i = 0; i < int64_t(im->Height) * im->RowBytes; ++i) bits[i] = uint8_t(random());
    return im;
}

void BM_MemcpyBytes(benchmark::State& state) {
    // Three bytes a pixel with no row padding: 1920 x 1080 gives 6,220,800 bytes.
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 3;
    // Filling both buffers here touches their memory before the timing starts.
    std::vector<uint8_t> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemcpyBytes)->Args({6000, 4000})->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_MemsetBytes(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 3;
    std::vector<uint8_t> to(bytes, 2);
    for (auto _ : state) {
        std::memset(to.data(), 0x5A, bytes);
        benchmark::DoNotOptimize(to.data());
    }
}
BENCHMARK(BM_MemsetBytes)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The arguments are the source's width and height, then the target's. Both pictures are made once,
// outside the timed loop.
void BM_Scale(benchmark::State& state) {
    auto source = Photo(int(state.range(0)), int(state.range(1)));
    ZIsm target;
    target.Create(1, int(state.range(2)), int(state.range(3)), 0, nullptr, 0, 0, kStoreAny);
    for (auto _ : state) {
        target.Scale(source.get());
        benchmark::DoNotOptimize(target.DataBlock->Data);
    }
}
// The first two cases shrink each side, by about 8.3 and 5.6 times; the last doubles it.
BENCHMARK(BM_Scale)
    ->Args({6000, 4000, 720, 480})
    ->Args({6000, 4000, 1080, 720})
    ->Args({1920, 1080, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

void BM_Fill(benchmark::State& state) {
    auto frame = Photo(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        frame->Fill(0x00336699, 0);
        benchmark::DoNotOptimize(frame->DataBlock->Data);
    }
}
BENCHMARK(BM_Fill)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Source and frame start out byte for byte alike, so comparing them afterwards would not show that
// a copy took place.
void BM_CopyRect(benchmark::State& state) {
    auto source = Photo(int(state.range(0)), int(state.range(1)));
    auto frame = Photo(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        frame->CopyRect(source.get(), nullptr, nullptr);
        benchmark::DoNotOptimize(frame->DataBlock->Data);
    }
}
BENCHMARK(BM_CopyRect)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_BlendImage(benchmark::State& state) {
    auto source = Photo(int(state.range(0)), int(state.range(1)));
    auto frame = Photo(int(state.range(0)), int(state.range(1)));
    int weight = 1;
    for (auto _ : state) {
        BlendImage(frame.get(), source.get(), weight);
        // Steps through 1 to 254 and wraps (253 gives 254, 254 gives 1), so weights 0 and 255 are
        // never timed.
        weight = weight % 254 + 1;
        benchmark::DoNotOptimize(frame->DataBlock->Data);
    }
}
BENCHMARK(BM_BlendImage)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
