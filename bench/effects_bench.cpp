// One step of every effect at 1080p and 2160p, against one memcpy of such a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "effect_codes.h"
#include "transition.h"

namespace {

// Random bytes from a fixed seed: the same seed and size give the same frame in each run, and
// different seeds give two pictures that differ.
std::unique_ptr<ZIsm> Frame(int width, int height, uint32_t seed) {
    auto im = std::make_unique<ZIsm>();
    im->Create(1, width, height, 0, nullptr, 0, 0, kStoreAny);
    std::mt19937 random(seed);
    uint8_t* bits = im->DataBlock->Data + im->BitsOffset;
    // Each random number fills four bytes; the inner bound stops the last group at the end of the
    // rows.
    for (int64_t i = 0; i < int64_t(im->Height) * im->RowBytes; i += 4) {
        const uint32_t v = random();
        for (int b = 0; b < 4 && i + b < int64_t(im->Height) * im->RowBytes; ++b) bits[i + b] = uint8_t(v >> (8 * b));
    }
    return im;
}

// Arguments: type, direction, width, height. The step is the middle one of 30.
void BM_EffectStep(benchmark::State& state) {
    const int type = int(state.range(0)), direction = int(state.range(1));
    const int width = int(state.range(2)), height = int(state.range(3));
    auto picture = Frame(width, height, 1), next = Frame(width, height, 2);
    auto composition = std::make_unique<ZIsm>();
    // The composition starts as the old picture and is carried from one iteration to the next, not
    // reset.
    composition->CopyImage(*picture, kStoreAny);
    const ZRect rect{0, 0, width, height};
    int step = 15;
    for (auto _ : state) {
        RunTransitionStep(composition, picture.get(), next.get(), 30, step, type, direction, rect, rect, 0x00336699,
                          true);
        // Starting at 15, the step goes up to 29 and wraps to 1 (29 % 29 + 1), so steps 0 and 30
        // are not run.
        step = step % 29 + 1;
        benchmark::DoNotOptimize(composition->DataBlock->Data);
    }
}

void EffectArguments(benchmark::internal::Benchmark* b) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}})
        for (int type = 1; type <= 10; ++type) {
            // Types 3 to 5 are timed in each of their directions, the others in direction 0 alone.
            const int directions = type >= 3 && type <= 5 ? DirectionCount(type) : 1;
            for (int d = 0; d < directions; ++d) b->Args({type, d, w, h});
        }
}
BENCHMARK(BM_EffectStep)->Apply(EffectArguments)->ArgNames({"type", "dir", "w", "h"})->Unit(benchmark::kMillisecond);

}  // namespace
