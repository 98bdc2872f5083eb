// A list of a million missing pictures and one photo: the list read into the album, and
// the background read's pass over the missing ones (in a folder that is there, and in one
// that is gone), against the baseline of counting the list's lines with memchr.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "list_file.h"
#include "message_box.h"
#include "slide_list.h"
#include "slide_read.h"

namespace {
constexpr int kMissing = 1000000;

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/brisu-list-benchXXXXXX";
        const std::string made = mkdtemp(pattern);
        mkdir((made + "/there").c_str(), 0755);
        return made + "/";
    }();
    static const bool removed = [] {
        std::atexit([] { std::system(("rm -rf '" + folder + "'").c_str()); });
        return true;
    }();
    (void)removed;
    return folder;
}

// The list's path; written once. `there`: the missing files' folder exists.
std::string ListPath(bool there) {
    const std::string path = Folder() + (there ? "there.lst" : "gone.lst");
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) return path;
    std::ofstream out(path, std::ios::binary);
    char line[128];
    for (int i = 0; i < kMissing; ++i) {
        std::snprintf(line, sizeof line, "!%s%s/IMG_%07d.jpg\n", Folder().c_str(), there ? "there" : "gone", i);
        out << line;
    }
    out << "!" << Folder() << "photo.jpg\n@La foto\n";
    return path;
}

std::string ListText(bool there) { return *ReadListText(ListPath(there)); }

class NoMessages : public MessageBoxHost {
public:
    MessageAnswer ShowMessage(const std::string&, const std::string&, MessageButtons, MessageIcon) override {
        return MessageAnswer::Ok;
    }
};

void BM_CountLinesBaseline(benchmark::State& state) {
    const std::string text = ListText(true);
    for (auto _ : state) {
        size_t lines = 0;
        for (const char* p = text.data(), *end = p + text.size(); (p = static_cast<const char*>(
                                                                       std::memchr(p, '\n', size_t(end - p))));
             ++p)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_CountLinesBaseline)->Unit(benchmark::kMillisecond);

void BM_LoadMillionList(benchmark::State& state) {
    const std::string path = ListPath(true);
    NoMessages messages;
    for (auto _ : state) {
        SlideList list(Folder(), "Brisu", messages);
        list.LoadList(path);
        benchmark::DoNotOptimize(list.LastIndex);
    }
}
BENCHMARK(BM_LoadMillionList)->Unit(benchmark::kMillisecond);

// The read's pass over the missing files (the photo is a fake read: only the pass counts).
bool FakeRead(ZJpegIsm&, const std::string& path, const SlideReadParams&, ZSize&, std::unique_ptr<ZIsm>*) {
    return path.size() >= 9 && path.compare(path.size() - 9, 9, "photo.jpg") == 0;
}

void BM_SkipMillionMissing(benchmark::State& state) {
    const bool there = state.range(0) != 0;
    SlideReadRequest request;
    for (const SlideItem& slide : ParseList(ListText(there))) request.Paths.push_back(slide.Path);
    ZJpegIsm picture(false);
    ZSize size;
    for (auto _ : state) {
        // Each file of the list is opened as the decoder opens it, when it is opened at all.
        const int index = ReadFirstReadable(
            picture, request, size, nullptr,
            [](ZJpegIsm& p, const std::string& path, const SlideReadParams& params, ZSize& s,
               std::unique_ptr<ZIsm>* m) {
                if (access(path.c_str(), R_OK) != 0 && path.find("photo.jpg") == std::string::npos) return false;
                return FakeRead(p, path, params, s, m);
            });
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_SkipMillionMissing)->Arg(1)->Arg(0)->ArgName("folder_there")->Unit(benchmark::kMillisecond);

// The parts of BM_LoadMillionList: the file read, and its text made into slides.
void BM_ReadListText(benchmark::State& state) {
    const std::string path = ListPath(true);
    for (auto _ : state) benchmark::DoNotOptimize(ReadListText(path)->size());
}
BENCHMARK(BM_ReadListText)->Unit(benchmark::kMillisecond);
void BM_ParseListInto(benchmark::State& state) {
    const std::string text = ListText(true);
    for (auto _ : state) {
        std::vector<std::unique_ptr<SlideItem>> items;
        ParseListInto(text, items);
        benchmark::DoNotOptimize(items.size());
        state.PauseTiming();
        items.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParseListInto)->Unit(benchmark::kMillisecond);
}  // namespace
