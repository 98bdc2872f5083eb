// The slide change as the show lives it, through ShowCore over a platform that paints
// nothing: LoadNext's whole work (read, true colour, view size, frame) for a 24-megapixel
// JPEG album on a 1920 x 1080 screen, reduced and full decodes against TurboJPEG's full
// decode of the same file; and the show's resident memory across a hundred slides.
//
// BRISU_BENCH_PHOTO names the photo to use (a real one, say); without it a 6000 x 4000
// picture of smooth shapes and grain is written for the run.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_photo.h"
#include "jpeg_eighth.h"
#include "picture_files.h"
#include "show/quiet_platform.h"
#include "show_core.h"
#include "slide_list.h"

namespace {

// Paints nothing, waits for nothing; the timer is fired by the bench.
class BenchPlatform : public QuietPlatform {
public:
    BenchPlatform() { Answer = MessageAnswer::No; }
    double NowMs() override { return Now += 1; }
    void WaitUntil(double ms) override { Now = std::max(Now, ms); }
    void ShowWindow() override {
        if (Core) Core->OnFirstShow({0, 0, 1919, 1079});
    }
    int ScreenHeight() override { return 1080; }
    ShowCore* Core = nullptr;
    double Now = 0;
};

struct Folder {
    std::string Path;
    Folder() {
        char pattern[] = "/tmp/brisu-show-bench-XXXXXX";
        Path = std::string(mkdtemp(pattern)) + "/";
    }
    ~Folder() { std::system(("rm -rf " + Path).c_str()); }
};

const Folder& Work() {
    static const Folder folder;
    return folder;
}


// A show of `slides` slides of the photo, view size 1, started.
struct Show {
    BenchPlatform Platform;
    std::unique_ptr<SlideList> Slides;
    std::unique_ptr<ShowCore> Core;
    explicit Show(int slides, const std::string& effects = "") {
        const std::string& dir = Work().Path;
        std::ofstream list(dir + "album.lst");
        for (int i = 0; i < slides; ++i) list << "!" << PhotoPath() << "\n";
        list.close();
        std::ofstream(dir + "Brisu.ini") << "[Mode]\nViewSize=1\n" << effects;
        Slides = std::make_unique<SlideList>(dir, "Brisu", Platform);
        Slides->LoadList(dir + "album.lst");
        Core = std::make_unique<ShowCore>(*Slides, Platform, dir + "Brisu.ini", ExecutableFolder());
        Platform.Core = Core.get();
        Slides->CreateShowWindow([&](SlideList&, const std::string&, const std::string&) { return Core.get(); });
    }
};

// The baselines: TurboJPEG decoding the file, already in memory, into a plain buffer, at
// full size (argument 8) and at 1/8 (argument 1), the least any decoder of it can do.
void BM_TurboJpegDecode(benchmark::State& state) {
    std::ifstream in(PhotoPath(), std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    tjhandle tj = tjInitDecompress();
    int w, h, sub, space;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
    const int eighths = int(state.range(0));
    w = (w * eighths + 7) / 8, h = (h * eighths + 7) / 8;
    std::vector<uint8_t> out(size_t(w) * 3 * h);
    for (auto _ : state) {
        tjDecompress2(tj, jpeg.data(), jpeg.size(), out.data(), w, w * 3, h, TJPF_BGR, 0);
        benchmark::DoNotOptimize(out.data());
    }
    tjDestroy(tj);
}
BENCHMARK(BM_TurboJpegDecode)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our 1/8 decoder on the same bytes, its entropy data cut into as many pieces as the
// argument (0: one per core).
void BM_EighthDecode(benchmark::State& state) {
    std::ifstream in(PhotoPath(), std::ios::binary);
    const std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        decoders::EighthPicture picture;
        if (!decoders::DecodeEighth(jpeg.data(), jpeg.size(), true, picture, int(state.range(0))))
            state.SkipWithError("the photo was refused");
        benchmark::DoNotOptimize(picture.Pixels.data());
    }
}
BENCHMARK(BM_EighthDecode)->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// What blocks the show at a slide change: LoadNext, the next slide read and prepared.
// Argument 0: as the show reads (reduced decode); 1: every picture decoded whole.
void BM_LoadNext(benchmark::State& state) {
    Show show(3);
    show.Core->FullDecode = state.range(0) == 1;
    show.Slides->CurrentIndex = 0;
    for (auto _ : state) {
        if (!show.Core->LoadNext()) state.SkipWithError("the photo cannot be read");
        benchmark::DoNotOptimize(show.Core->NextPicture->DataBlock);
    }
    state.counters["width"] = show.Core->NextPicture->Width();
    state.counters["height"] = show.Core->NextPicture->Height;
}
BENCHMARK(BM_LoadNext)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A hundred slides shown one after the other (the timer fired by hand, effects at their
// fastest): resident memory after the 10th and after the 100th, and the growth between.
void BM_ShowMemoryAcrossSlides(benchmark::State& state) {
    for (auto _ : state) {
        Show show(101, "[Effect]\nEffectSpeed=2\nInEffect=3\nInDirection=8\nOutEffect=4\nOutDirection=2\n");
        show.Slides->StartShow();
        long atTen = 0;
        for (int slide = 1; slide <= 100; ++slide) {
            show.Core->OnTimer(kAdvanceTimer);
            if (slide == 10) atTen = ResidentKb();
        }
        const long atHundred = ResidentKb();
        state.counters["rss_kb_at_10"] = double(atTen);
        state.counters["rss_kb_at_100"] = double(atHundred);
        state.counters["growth_kb"] = double(atHundred - atTen);
    }
}
BENCHMARK(BM_ShowMemoryAcrossSlides)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
