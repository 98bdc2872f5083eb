// The show window's presentation on the offscreen platform: one composition put into the
// window's frame and on to its backing store (at 1080p and 2160p, against a memcpy of the
// frame), and one whole effect step at 2160p including its presentation; each also with
// its passes held to the calling thread, the baseline for their bands across the cores.
// Times are wall-clock: the bands run on other threads.
#include <benchmark/benchmark.h>

#include <turbojpeg.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "effect_codes.h"
#include "motion_path.h"
#include "parallel_rows.h"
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

// The passes over the frame run in bands across the cores; the one-thread forms are the
// same work on the calling thread alone, the baseline the banding is read against.
struct ThreadLimit {
    explicit ThreadLimit(int threads) { LimitParallelThreads(threads); }
    ~ThreadLimit() { LimitParallelThreads(0); }
};

void BM_PresentFrame(benchmark::State& state) {
    Presenter p(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) p.Present();
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * state.range(1) * 4);
}
void BM_PresentFrameOneThread(benchmark::State& state) {
    const ThreadLimit one(1);
    BM_PresentFrame(state);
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
void BM_EffectStepPresentedOneThread(benchmark::State& state) {
    const ThreadLimit one(1);
    BM_EffectStepPresented(state);
}

// Arguments: screen width and height, fitted picture width and height, Motion (1 or 2).
// One frame of a photo's pan and zoom as the show draws it at a display refresh: the view
// resampled from the photo read for its closest view, the white frame, and the frame
// presented; the progress runs through the motion so that every scale is met.
void MotionFramesPresented(benchmark::State& state, bool intoFrame) {
    Presenter p(int(state.range(0)), int(state.range(1)), int(state.range(2)), int(state.range(3)));
    p.window->MotionIntoFrame = intoFrame;
    ShowCore& core = p.window->Core();
    core.Settings.Motion = int(state.range(4));
    const MotionSize grown = GrownSize(int(state.range(2)), int(state.range(3)), MotionZoom(core.Settings.Motion));
    core.CurrentMotionSource = Picture(grown.Width, grown.Height, 4);
    core.CurrentMotion = PickMotionPlan(7, true);
    core.StartMotion();
    int i = 0;
    for (auto _ : state) {
        // The moment is set for each frame: the benchmark's own clock would end the motion.
        core.MotionElapsedMs = core.MotionDurationMs() * ((i++ * 37) % 100) / 100.0;
        core.MotionShown = -1;
        core.OnFrame();
    }
    core.EndMotion();
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(2) * state.range(3) * 4);
}
// Straight into the window's frame, as the show draws it; and through the composition
// and its conversion into the frame, as an effect step is drawn (the way before).
void BM_MotionFramePresented(benchmark::State& state) { MotionFramesPresented(state, true); }
void BM_MotionFrameThroughComposition(benchmark::State& state) { MotionFramesPresented(state, false); }
void BM_MotionFramePresentedOneThread(benchmark::State& state) {
    const ThreadLimit one(1);
    MotionFramesPresented(state, true);
}
void BM_MotionFrameThroughCompositionOneThread(benchmark::State& state) {
    const ThreadLimit one(1);
    MotionFramesPresented(state, false);
}

// A 24-megapixel photograph-like JPEG (6000 x 4000, smooth shades with grain), made once.
const std::string& BigJpeg() {
    static QTemporaryDir dir;
    static const std::string path = [] {
        const int w = 6000, h = 4000;
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        std::mt19937 random(5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                const int grain = int(random() % 16);
                p[0] = uint8_t(x * 255 / w / 2 + grain), p[1] = uint8_t(y * 255 / h / 2 + grain), p[2] = uint8_t((x + y) % 256 / 2 + grain);
            }
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long size = 0;
        tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
        const std::string file = dir.path().toStdString() + "/big.jpg";
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(size));
        tjFree(out);
        tjDestroy(tj);
        return file;
    }();
    return path;
}

// From an empty program to the first picture on the screen: the album read, the window
// made and shown, the picture read, scaled and presented (no enter effect).
void BM_StartToFirstPicture(benchmark::State& state) {
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    std::ofstream(folder + "album.lst") << "!" << BigJpeg() << "\n@Grande\n";
    std::ofstream(folder + "Brisu.ini") << "[Background]\nSoundPath=\n[Effect]\nInEffect=0\nOutEffect=0\n";
    for (auto _ : state) {
        NoMessages messages;
        SlideList slides(folder, "Brisu", messages);
        std::unique_ptr<CShowWnd> window;
        slides.LoadList(folder + "album.lst");
        slides.CreateShowWindow([&](SlideList& s, const std::string&, const std::string&) -> ShowHost* {
            window = std::make_unique<CShowWnd>(s, folder + "Brisu.ini", ExecutableFolder());
            return &window->Core();
        });
        if (!window->StartShow()) state.SkipWithError("the show did not start");
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// vipsthumbnail making a 720-pixel picture of the same file, as a process of its own.
void BM_VipsThumbnail720(benchmark::State& state) {
    const QString in = QString::fromStdString(BigJpeg());
    const QString out = QDir::tempPath() + QStringLiteral("/brisu_bench_thumb.jpg");
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("vipsthumbnail"), {in, QStringLiteral("-s"), QStringLiteral("720"),
                                                                 QStringLiteral("-o"), out}) != 0)
            state.SkipWithError("vipsthumbnail failed");
    }
    QFile::remove(out);
}

BENCHMARK(BM_MemcpyFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresentFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PresentFrameOneThread)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EffectStepPresented)
    // The picture over the whole screen, and at the default view size (two thirds of
    // the screen's height, 4:3).
    ->Args({EffectDissolve, 3840, 2160, 3840, 2160})
    ->Args({EffectWipe, 3840, 2160, 3840, 2160})
    ->Args({EffectGrid, 3840, 2160, 3840, 2160})
    ->Args({EffectDissolve, 3840, 2160, 1920, 1440})
    ->Args({EffectWipe, 3840, 2160, 1920, 1440})
    // The largest picture view sizes 0-2 make on a 4K screen: "Ingrandita", a 4:3 photo.
    ->Args({EffectDissolve, 3840, 2160, 1944, 1458})
    ->Args({EffectWipe, 3840, 2160, 1944, 1458})
    ->Args({EffectGrid, 3840, 2160, 1944, 1458})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_EffectStepPresentedOneThread)
    ->Args({EffectDissolve, 3840, 2160, 3840, 2160})
    ->Args({EffectWipe, 3840, 2160, 3840, 2160})
    ->Args({EffectGrid, 3840, 2160, 3840, 2160})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MotionFramePresented)
    // The photo over the whole screen; the largest of view sizes 0-2 on a 4K screen (a
    // 4:3 photo at "Ingrandita"); the default view size; each strong (25 %), the largest
    // also gentle (10 %).
    ->Args({3840, 2160, 3840, 2160, 2})
    ->Args({3840, 2160, 1944, 1458, 2})
    ->Args({3840, 2160, 1944, 1458, 1})
    ->Args({3840, 2160, 1920, 1440, 2})
    ->Args({1920, 1080, 1920, 1080, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MotionFrameThroughComposition)
    ->Args({3840, 2160, 3840, 2160, 2})
    ->Args({3840, 2160, 1944, 1458, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MotionFramePresentedOneThread)
    ->Args({3840, 2160, 3840, 2160, 2})
    ->Args({3840, 2160, 1944, 1458, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MotionFrameThroughCompositionOneThread)
    ->Args({3840, 2160, 3840, 2160, 2})
    ->Args({3840, 2160, 1944, 1458, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_StartToFirstPicture)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsThumbnail720)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
