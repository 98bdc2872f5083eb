// The show window's presentation on the offscreen platform: one composition put into the
// window's frame and on to its backing store (at 1080p and 2160p, against a memcpy of the
// frame), and one whole effect step at 2160p including its presentation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "effect_codes.h"
#include "show_window.h"
#include "slide_list.h"
#include "transition.h"

namespace {

std::unique_ptr<ZJpegIsm> Picture(int width, int height, uint32_t seed) {
    auto im = std::make_unique<ZJpegIsm>(false);
    im->Create(1, width, height, 0, nullptr, 0, 0, kStoreAny);
    std::mt19937 random(seed);
    uint8_t* bits = im->DataBlock->Data + im->BitsOffset;
    for (int64_t i = 0; i < int64_t(im->Height) * im->RowBytes; ++i) bits[i] = uint8_t(random());
    return im;
}

class NoMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
};

// A shown window of width x height whose core holds a composition of pictureWidth x
// pictureHeight (the whole window when not given), centred, and paints only it.
struct Presenter {
    Presenter(int width, int height, int pictureWidth = 0, int pictureHeight = 0)
        : slides("/nonexistent/", "Brisu", messages) {
        if (pictureWidth <= 0) pictureWidth = width, pictureHeight = height;
        window = std::make_unique<CShowWnd>(slides, "/nonexistent/Brisu.ini", "/nonexistent/");
        window->ShowOn(QRect(0, 0, width - 1, height - 1));
        ShowCore& core = window->Core();
        core.Composition = Picture(pictureWidth, pictureHeight, 1);
        core.CurrentPicture = Picture(pictureWidth, pictureHeight, 2);
        core.NextPicture = Picture(pictureWidth, pictureHeight, 3);
        core.Started = true;
        const int left = (width - pictureWidth) / 2, top = (height - pictureHeight) / 2;
        core.PictureRect = core.CentredRect = {left, top, left + pictureWidth, top + pictureHeight};
        core.AreaDirty = core.FullRepaint = core.SuspendPaint = false;
        QCoreApplication::processEvents();
    }
    void Present() {
        window->Invalidate(window->Core().PictureRect);
        window->UpdateWindow();
    }
    NoMessages messages;
    SlideList slides;
    std::unique_ptr<CShowWnd> window;
};

void BM_MemcpyFrame(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0)) * size_t(state.range(1)) * 4;
    std::vector<uint8_t> from(bytes, 7), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_PresentFrame(benchmark::State& state) {
    Presenter p(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) p.Present();
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}

// Arguments: effect type, screen width and height, picture width and height. Steps run
// through the middle of 30.
void BM_EffectStepPresented(benchmark::State& state) {
    const int type = int(state.range(0));
    Presenter p(int(state.range(1)), int(state.range(2)), int(state.range(3)), int(state.range(4)));
    ShowCore& core = p.window->Core();
    const ZRect rect = core.PictureRect;
    int step = 15;
    for (auto _ : state) {
        RunTransitionStep(core.Composition, core.CurrentPicture.get(), core.NextPicture.get(), 30, step, type, 8, rect,
                          core.ClientRect, 0x00336699, true);
        p.Present();
        step = step % 29 + 1;
    }
}

BENCHMARK(BM_MemcpyFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EffectStepPresented)
    // The picture over the whole screen, and at the default view size (two thirds of
    // the screen's height, 4:3).
    ->Args({EffectDissolve, 3840, 2160, 3840, 2160})
    ->Args({EffectWipe, 3840, 2160, 3840, 2160})
    ->Args({EffectGrid, 3840, 2160, 3840, 2160})
    ->Args({EffectDissolve, 3840, 2160, 1920, 1440})
    ->Args({EffectWipe, 3840, 2160, 1920, 1440})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
