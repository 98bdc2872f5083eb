// libwebp alone on a WebP, in one process: the floor under any read of it. Prints, in ms,
//   whole    WebPDecode to BGR at full size on one thread (the decoder's own time)
//   scaled   WebPDecode to BGR at 1/4 with the decoder's second thread (the show's route
//            for a 720-pixel view of a 12-megapixel photo), from start to end
//   parse    the CPU time of the calling thread in that decode: libwebp reads the
//            macroblocks' modes and coefficients (one arithmetic-coded stream) there, in
//            order, while its second thread reconstructs, filters, converts and scales;
//            no number of cores makes the read shorter than this
//
//   brisu_webp_decode_bench FILE.webp [SCALE_EIGHTHS]
#include <webp/decode.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {
double Ms(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.webp [SCALE_EIGHTHS]\n", argv[0]);
        return 2;
    }
    const int scale = argc > 2 ? std::atoi(argv[2]) : 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WebPBitstreamFeatures features;
    if (data.empty() || WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK) return 1;
    const int w = features.width, h = features.height;
    std::vector<uint8_t> full(size_t(w) * h * 3, 1), small(size_t(w) * h * 3, 1);  // touched: no page faults in the decode
    auto decode = [&](bool threads, int eighths, std::vector<uint8_t>& out) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        config.options.use_threads = threads;
        const int ow = (w * eighths + 7) / 8, oh = (h * eighths + 7) / 8;
        if (eighths != 8) {
            config.options.use_scaling = 1;
            config.options.scaled_width = ow;
            config.options.scaled_height = oh;
        }
        config.output.colorspace = MODE_BGR;
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = out.data();
        config.output.u.RGBA.stride = ow * 3;
        config.output.u.RGBA.size = size_t(ow) * oh * 3;
        return WebPDecode(data.data(), data.size(), &config) == VP8_STATUS_OK;
    };
    const double t0 = Ms(CLOCK_MONOTONIC);
    if (!decode(false, 8, full)) return 1;
    const double t1 = Ms(CLOCK_MONOTONIC), c1 = Ms(CLOCK_THREAD_CPUTIME_ID);
    if (!decode(true, scale, small)) return 1;
    const double t2 = Ms(CLOCK_MONOTONIC), c2 = Ms(CLOCK_THREAD_CPUTIME_ID);
    std::printf("whole %.1f scaled %.1f parse %.1f\n", t1 - t0, t2 - t1, c2 - c1);
    return 0;
}
