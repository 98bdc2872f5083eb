// The newer formats: a 12-megapixel (4000 x 3000) photo in HEIC, AVIF and JPEG XL, loaded
// through the common decoder and prepared for a 720-pixel view (view size 1 on a 1080-row
// screen), against vipsthumbnail making a 720-pixel thumbnail of the same file. Both are
// also timed as whole processes (brisu-render prepare, vipsthumbnail), start-up included.
// Camera RAW: a 12-megapixel DNG prepared through its embedded JPEG preview (2400 x 1800,
// what the decoder shows), against libraw's full demosaic of the sensor data and its
// half-size one (what the decoder shows without a large enough preview).
#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/format_fixtures.h"
#include "picture_files.h"
#include "picture_prep.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// Smooth shapes with some noise, closer to a photo than pure noise.
std::vector<uint8_t> Photo(int w, int h) {
    std::vector<uint8_t> bgr(size_t(w) * h * 3);
    std::mt19937 random(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
            const unsigned n = random() & 15;
            p[0] = uint8_t((x / 23 + n) & 255), p[1] = uint8_t((y / 17 + n) & 255), p[2] = uint8_t(((x + y) / 31) & 255);
        }
    return bgr;
}

// The files are written once per run (the encoders' quick settings) and removed at the end.
struct Files {
    std::string Heic, Avif, Jxl, Dng;
    Files() {
        const std::string base = "/tmp/brisu-bench-formats-" + std::to_string(getpid());
        const std::vector<uint8_t> photo = Photo(kWidth, kHeight);
        Heic = base + ".heic", Avif = base + ".avif", Jxl = base + ".jxl", Dng = base + ".dng";
        if (!fixtures::CanWriteHeif(false) || !fixtures::WriteHeif(Heic, false, photo, kWidth, kHeight, 1, {}, 85, true))
            Heic.clear();
        if (!fixtures::CanWriteHeif(true) || !fixtures::WriteHeif(Avif, true, photo, kWidth, kHeight, 1, {}, 85, true))
            Avif.clear();
        if (!fixtures::WriteJxl(Jxl, photo, kWidth, kHeight, 1, {}, false, 1.0f, true)) Jxl.clear();
        // The sensor: the photo's green, 12 bits, in an RGGB mosaic; a 2400 x 1800 JPEG preview.
        std::vector<uint16_t> raw(size_t(kWidth) * kHeight);
        for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint16_t(photo[3 * i + 1] << 4);
        const int pw = 2400, ph = 1800;
        const std::vector<uint8_t> preview = Photo(pw, ph);
        if (!fixtures::WriteDng(Dng, raw, kWidth, kHeight, 1, preview, pw, ph, true)) Dng.clear();
    }
    ~Files() {
        for (const std::string* f : {&Heic, &Avif, &Jxl, &Dng})
            if (!f->empty()) std::remove(f->c_str());
    }
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

const std::string& FileOf(int kind) {
    const Files& f = TheFiles();
    return kind == 0 ? f.Heic : kind == 1 ? f.Avif : kind == 2 ? f.Jxl : f.Dng;
}
const char* const kNames[] = {"heic", "avif", "jxl", "dng"};

void BM_Prepare(benchmark::State& state) {
    const std::string& path = FileOf(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    if (path.empty()) return state.SkipWithError("no encoder for this format here");
    ZIsm picture;
    for (auto _ : state) {
        if (!LoadWithCommonDecoder(picture, path) || !PreparePicture(picture, 1, 1080))
            return state.SkipWithError("cannot read the file");
        benchmark::DoNotOptimize(picture.DataBlock->Data);
    }
}
BENCHMARK(BM_Prepare)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole processes, start-up and writing the result included.
void Run(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return state.SkipWithError(("failed: " + command).c_str());
}

void BM_BrisuRenderPrepareProcess(benchmark::State& state) {
    const std::string& path = FileOf(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    if (path.empty()) return state.SkipWithError("no encoder for this format here");
    Run(state, ExecutableFolder() + "brisu-render prepare " + path + " /tmp/brisu-bench-out-" + std::to_string(getpid()) +
                   ".bmp --screen 1920x1080 --view-size 1");
}
BENCHMARK(BM_BrisuRenderPrepareProcess)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// vipsthumbnail reads HEIF through libheif and JPEG XL through libjxl; a DNG it reads as a
// TIFF (no libraw in Debian's libvips): the first directory, the preview.
void BM_VipsThumbnailProcess(benchmark::State& state) {
    const std::string& path = FileOf(int(state.range(0)));
    state.SetLabel(kNames[state.range(0)]);
    if (path.empty()) return state.SkipWithError("no encoder for this format here");
    Run(state, "vipsthumbnail " + path + " -s 720 -o /tmp/brisu-bench-vips-" + std::to_string(getpid()) + ".jpg");
}
BENCHMARK(BM_VipsThumbnailProcess)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// libraw on the DNG's sensor data, demosaiced at full size (AHD) or half size, 8-bit RGB.
void BM_RawDemosaic(benchmark::State& state) {
    const bool half = state.range(0) != 0;
    state.SetLabel(half ? "half size" : "full size");
    const std::string& path = TheFiles().Dng;
    if (path.empty()) return state.SkipWithError("no DNG");
    std::vector<char> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 0, SEEK_END);
        bytes.resize(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        std::fclose(f);
    }
    for (auto _ : state) {
        LibRaw raw;
        raw.imgdata.params.half_size = half;
        raw.imgdata.params.output_bps = 8;
        raw.imgdata.params.use_camera_wb = 1;
        libraw_processed_image_t* image = nullptr;
        if (raw.open_buffer(bytes.data(), bytes.size()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS ||
            raw.dcraw_process() != LIBRAW_SUCCESS || !(image = raw.dcraw_make_mem_image()))
            return state.SkipWithError("libraw cannot read the DNG");
        benchmark::DoNotOptimize(image->data);
        LibRaw::dcraw_clear_mem(image);
    }
}
BENCHMARK(BM_RawDemosaic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
