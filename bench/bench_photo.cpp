/*
 * Gives the benchmarks the path of one photograph, decided on the first call and kept for the
 * process: the file named in the environment if there is one, otherwise a JPEG made and compressed
 * here.
 */
#include "bench_photo.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// The photo is written once per run and removed when the run ends.
struct TemporaryFile {
    std::string Path;
    // Runs when the static in MadePhotoPath is destroyed at normal exit, so a killed process
    // leaves its file behind.
    ~TemporaryFile() {
        if (!Path.empty()) std::remove(Path.c_str());
    }
};

const std::string& MadePhotoPath() {
    static const TemporaryFile photo{[] {
        const int w = 6000, h = 4000;
        std::vector<uint8_t> bgr(size_t(w) * h * 3);
        // The fixed seed gives the same pixels on each run, which keeps timings comparable.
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
        // A null buffer and size 0 let TurboJPEG allocate the output, hence tjFree below.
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

}  // namespace

const std::string& PhotoPath() {
    // A photograph named by the user never reaches TemporaryFile, so it is not deleted at exit.
    static const std::string path = [] {
        const char* given = std::getenv("BRISU_BENCH_PHOTO");
        return given ? std::string(given) : MadePhotoPath();
    }();
    return path;
}
