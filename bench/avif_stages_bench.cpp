// Where an AVIF's read goes, in one process, the stages taking turns run by run:
//
//   brisu_avif_stages_bench FILE.avif [--runs N]
//   brisu_avif_stages_bench FILE.avif --dav1d-once THREADS
//
// "dav1d alone": the primary image's AV1 data (as libheif hands it to a decoder) decoded by
// dav1d with nothing around it, on one thread and on dav1d's default threads (one per core
// the process may use), no frames in flight; "our read": the HEIF decoder's whole read into
// 24-bit rows (libheif, our dav1d decoder, the RGB conversion in bands, the interleaving);
// "libheif's own": the same read with libheif's own AV1 decoder and conversion. Medians in
// ms. Run under taskset for fewer cores: dav1d's one-thread time is the floor no route over
// dav1d goes under on one core. With --dav1d-once, one decode by dav1d alone on THREADS
// threads (0: its default), its seconds printed (for bench/avif_prepare_compare.sh).
#include <dav1d/dav1d.h>
#include <fcntl.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "decode.h"
#include "heif_avif.h"

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A decoder that only keeps what libheif pushes.
std::vector<uint8_t> captured;
bool capturing = false;
const heif_decoder_plugin kCapture = {
    3,
    [] { return "capture"; },
    [] {},
    [] {},
    [](heif_compression_format format) { return format == heif_compression_AV1 && capturing ? 400 : 0; },
    [](void** decoder) {
        *decoder = &captured;
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    },
    [](void*) {},
    [](void*, const void* data, size_t size) {
        captured.insert(captured.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
    },
    [](void*, heif_image** out) {
        *out = nullptr;
        return heif_error{heif_error_Decoder_plugin_error, heif_suberror_Unspecified, "captured"};
    },
    [](void*, int) {},
    "brisu-bench-capture",
};

// One decode of the captured data by dav1d; false when it gives no picture.
bool Dav1dOnce(int threads) {
    Dav1dSettings settings;
    dav1d_default_settings(&settings);
    settings.n_threads = threads;
    settings.max_frame_delay = 1;
    settings.all_layers = 0;
    Dav1dContext* context = nullptr;
    if (dav1d_open(&context, &settings) < 0) return false;
    Dav1dData data{};
    dav1d_data_wrap(&data, captured.data(), captured.size(), [](const uint8_t*, void*) {}, nullptr);
    Dav1dPicture picture{};
    bool got = false, drained = false;
    for (;;) {
        const int sent = dav1d_send_data(context, &data);
        if (sent < 0 && sent != DAV1D_ERR(EAGAIN)) break;
        const int asked = dav1d_get_picture(context, &picture);
        if ((got = asked == 0)) break;
        if (asked != DAV1D_ERR(EAGAIN) || drained) break;
        drained = data.sz == 0;
    }
    if (got) dav1d_picture_unref(&picture);
    dav1d_data_unref(&data);
    dav1d_close(&context);
    return got;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9, once = -1;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--dav1d-once") == 0 && i + 1 < argc) once = std::max(0, std::atoi(argv[++i]));
        else file = argv[i];
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: brisu_avif_stages_bench FILE.avif [--runs N]\n");
        return 2;
    }
    const int fd = open(file.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return 1;
    const decoders::Source source{fd, int64_t(st.st_size)};
    decoders::Info info;
    if (!decoders::HeifFormat().ReadHeader(source, info)) {
        std::fprintf(stderr, "%s: not a picture the HEIF decoder reads\n", file.c_str());
        return 1;
    }
    // What libheif hands the AV1 decoder for the primary image.
    heif_register_decoder_plugin(&kCapture);
    capturing = true;
    {
        heif_context* context = heif_context_alloc();
        heif_image_handle* primary = nullptr;
        heif_image* image = nullptr;
        if (heif_context_read_from_file(context, file.c_str(), nullptr).code == heif_error_Ok &&
            heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok)
            heif_decode_image(primary, &image, heif_colorspace_undefined, heif_chroma_undefined, nullptr);
        if (image) heif_image_release(image);
        if (primary) heif_image_handle_release(primary);
        heif_context_free(context);
    }
    capturing = false;
    if (captured.empty() || !Dav1dOnce(1)) {
        std::fprintf(stderr, "%s: no AV1 picture\n", file.c_str());
        return 1;
    }
    if (once >= 0) {
        const auto start = std::chrono::steady_clock::now();
        Dav1dOnce(once);
        std::printf("%.4f\n", Ms(start) / 1000);
        return 0;
    }
    const int64_t rowBytes = (int64_t(info.Width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> rows(size_t(rowBytes * info.Height), 1);  // touched, as the show's is
    const decoders::Target target{rows.data(), info.Width, info.Height, 24, rowBytes, true};
    std::vector<double> alone1, aloneAll, ours, theirs;
    for (int run = 0; run <= runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        Dav1dOnce(1);
        const double a1 = Ms(start);
        start = std::chrono::steady_clock::now();
        Dav1dOnce(0);
        const double aAll = Ms(start);
        decoders::UseOwnAv1Decoder(true);
        start = std::chrono::steady_clock::now();
        decoders::HeifFormat().ReadPixels(source, target);
        const double o = Ms(start);
        decoders::UseOwnAv1Decoder(false);
        start = std::chrono::steady_clock::now();
        decoders::HeifFormat().ReadPixels(source, target);
        const double t = Ms(start);
        if (run == 0) continue;  // the warm-up
        alone1.push_back(a1), aloneAll.push_back(aAll), ours.push_back(o), theirs.push_back(t);
    }
    close(fd);
    std::printf("| file | dav1d alone, 1 thread | dav1d alone, its threads | our read | libheif's own | ours / libheif's |\n"
                "|---|---:|---:|---:|---:|---:|\n");
    std::printf("| %s (%d x %d) | %.0f | %.0f | %.0f | %.0f | %.2f |\n", file.c_str(), info.Width, info.Height, Median(alone1),
                Median(aloneAll), Median(ours), Median(theirs), Median(ours) / Median(theirs));
    return 0;
}
