// The two HEVC decoders alone on a HEIC's coded pictures, in one process: libde265 (with its
// worker threads) against libavcodec (on slice threads), decoding the streams libheif hands
// its decoder (caught by a decoder plug-in registered above libheif's own), and whether
// their planes are the same byte for byte. A single picture is decoded by one decoder on T
// threads; a grid's tiles side by side on T threads, one decoder of one thread each (as the
// HEIF decoder runs them). The decoders take turns run by run; medians in ms.
//
//   brisu_hevc_decoders_bench FILE.heic [RUNS] [THREADS...]   (threads: 1 2 and the cores)
#include <libde265/de265.h>
#include <libheif/heif.h>
#include <libheif/heif_plugin.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::vector<uint8_t>> streams;  // each coded picture: NAL units after their lengths
std::mutex streamsLock;

const heif_error kOk = {heif_error_Ok, heif_suberror_Unspecified, "Success"};

// libde265's planes of the stream's last picture, row by row; "" when it gives none.
std::string De265Planes(const std::vector<uint8_t>& s, int workers, int* width = nullptr, int* height = nullptr) {
    de265_decoder_context* context = de265_new_decoder();
    de265_start_worker_threads(context, workers);
    for (size_t at = 0; at + 4 <= s.size();) {
        const uint32_t length = uint32_t(s[at]) << 24 | uint32_t(s[at + 1]) << 16 | uint32_t(s[at + 2]) << 8 | s[at + 3];
        at += 4;
        if (length > s.size() - at) break;
        de265_push_NAL(context, s.data() + at, int(length), 0, nullptr);
        at += length;
    }
    de265_flush_data(context);
    std::string planes;
    int more = 0;
    do {
        more = 0;
        if (de265_decode(context, &more) != DE265_OK) break;
        const de265_image* picture = de265_get_next_picture(context);
        if (!picture) continue;
        planes.clear();
        const int count = de265_get_chroma_format(picture) == de265_chroma_mono ? 1 : 3;
        for (int c = 0; c < count; ++c) {
            int stride = 0;
            const uint8_t* plane = de265_get_image_plane(picture, c, &stride);
            const int w = de265_get_image_width(picture, c), h = de265_get_image_height(picture, c);
            const int bytes = (de265_get_bits_per_pixel(picture, c) + 7) / 8;
            if (c == 0 && width) *width = w, *height = h;
            for (int y = 0; y < h; ++y) planes.append(reinterpret_cast<const char*>(plane) + size_t(y) * stride, size_t(w) * bytes);
        }
        de265_release_next_picture(context);
    } while (more);
    de265_free_decoder(context);
    return planes;
}

// libavcodec's, the same way (the stream read as libheif hands it: an hvcC of lengths of
// four bytes and no parameter sets).
std::string AvcodecPlanes(const std::vector<uint8_t>& s, int threads) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = threads;
    context->thread_type = FF_THREAD_SLICE;
    context->flags |= AV_CODEC_FLAG_UNALIGNED;
    context->extradata = static_cast<uint8_t*>(av_mallocz(23 + AV_INPUT_BUFFER_PADDING_SIZE));
    context->extradata_size = 23;
    context->extradata[0] = 1;
    context->extradata[21] = 3;
    std::string planes;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return planes;
    }
    AVPacket* packet = av_packet_alloc();
    av_new_packet(packet, int(s.size()));
    std::memcpy(packet->data, s.data(), s.size());
    avcodec_send_packet(context, packet);
    avcodec_send_packet(context, nullptr);
    AVFrame* frame = av_frame_alloc();
    while (avcodec_receive_frame(context, frame) == 0) {
        planes.clear();
        const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
        const int bytes = format->comp[0].depth > 8 ? 2 : 1;
        for (int c = 0; c < format->nb_components; ++c) {
            const int w = c == 0 ? frame->width : AV_CEIL_RSHIFT(frame->width, format->log2_chroma_w);
            const int h = c == 0 ? frame->height : AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h);
            for (int y = 0; y < h; ++y)
                planes.append(reinterpret_cast<const char*>(frame->data[c]) + size_t(y) * frame->linesize[c], size_t(w) * bytes);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return planes;
}

// The catching decoder: keeps each stream, and gives libheif a picture of the right size
// (decoded by libde265 on one thread) so that it goes on to the next tile.
struct Caught {
    std::vector<uint8_t> Data;
};
const char* Name() { return "catches the streams"; }
void Init() {}
void Deinit() {}
int Supports(heif_compression_format format) { return format == heif_compression_HEVC ? 1000 : 0; }
heif_error New(void** out) {
    *out = new Caught;
    return kOk;
}
void Free(void* d) { delete static_cast<Caught*>(d); }
void Strict(void*, int) {}
heif_error Push(void* d, const void* data, size_t size) {
    auto& bytes = static_cast<Caught*>(d)->Data;
    bytes.insert(bytes.end(), static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return kOk;
}
heif_error Decode(void* d, heif_image** out) {
    const auto& bytes = static_cast<Caught*>(d)->Data;
    {
        const std::lock_guard<std::mutex> hold(streamsLock);
        streams.push_back(bytes);
    }
    int w = 0, h = 0;
    De265Planes(bytes, 1, &w, &h);
    if (w <= 0 || h <= 0) return {heif_error_Decoder_plugin_error, heif_suberror_Unspecified, ""};
    heif_image_create(w, h, heif_colorspace_YCbCr, heif_chroma_420, out);
    heif_image_add_plane(*out, heif_channel_Y, w, h, 8);
    heif_image_add_plane(*out, heif_channel_Cb, (w + 1) / 2, (h + 1) / 2, 8);
    heif_image_add_plane(*out, heif_channel_Cr, (w + 1) / 2, (h + 1) / 2, 8);
    return kOk;
}
const heif_decoder_plugin kCatcher = {3, Name, Init, Deinit, Supports, New, Free, Push, Decode, Strict, "catcher"};

double Now() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every stream decoded: one decoder on `threads` threads for a single picture, else the
// tiles on `threads` threads, one decoder of one thread each. The time in ms.
template <typename Fn>
double DecodeAll(const Fn& decode, int threads, std::vector<std::string>* planes = nullptr) {
    const double start = Now();
    if (planes) planes->assign(streams.size(), {});
    if (streams.size() == 1) {
        std::string p = decode(streams[0], threads);
        if (planes) (*planes)[0] = std::move(p);
        return Now() - start;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back([&] {
            for (size_t k; (k = next++) < streams.size();) {
                std::string p = decode(streams[k], 1);
                if (planes) (*planes)[k] = std::move(p);
            }
        });
    for (auto& thread : pool) thread.join();
    return Now() - start;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.heic [RUNS] [THREADS...]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<int> threadCounts;
    for (int i = 3; i < argc; ++i) threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    if (threadCounts.empty()) threadCounts = {1, 2, int(std::max(1u, std::thread::hardware_concurrency()))};

    heif_register_decoder_plugin(&kCatcher);
    heif_context* context = heif_context_alloc();
    heif_context_set_max_decoding_threads(context, 0);  // the tiles in their order
    heif_image_handle* primary = nullptr;
    heif_image* image = nullptr;
    if (heif_context_read_from_file(context, argv[1], nullptr).code != heif_error_Ok ||
        heif_context_get_primary_image_handle(context, &primary).code != heif_error_Ok ||
        heif_decode_image(primary, &image, heif_colorspace_undefined, heif_chroma_undefined, nullptr).code != heif_error_Ok) {
        std::fprintf(stderr, "%s: libheif cannot decode it\n", argv[1]);
        return 1;
    }
    size_t bytes = 0;
    for (const auto& s : streams) bytes += s.size();

    auto de265 = [](const std::vector<uint8_t>& s, int threads) { return De265Planes(s, threads); };
    auto avcodec = [](const std::vector<uint8_t>& s, int threads) { return AvcodecPlanes(s, threads); };
    std::vector<std::string> theirs, ours;
    DecodeAll(de265, 1, &theirs);
    DecodeAll(avcodec, 1, &ours);
    size_t same = 0;
    for (size_t i = 0; i < theirs.size(); ++i) same += !theirs[i].empty() && theirs[i] == ours[i];
    std::printf("%s: %zu coded picture%s, %.1f MB; planes the same byte for byte: %zu of %zu\n\n", argv[1], streams.size(),
                streams.size() == 1 ? "" : "s", double(bytes) / 1e6, same, streams.size());
    std::printf("| threads | libde265 ms | libavcodec ms | libavcodec / libde265 |\n|---:|---:|---:|---:|\n");
    for (int threads : threadCounts) {
        std::vector<double> a, b;
        for (int r = 0; r < runs; ++r) {
            if (r % 2 == 0) {
                a.push_back(DecodeAll(de265, threads));
                b.push_back(DecodeAll(avcodec, threads));
            } else {
                b.push_back(DecodeAll(avcodec, threads));
                a.push_back(DecodeAll(de265, threads));
            }
        }
        std::printf("| %d | %.0f | %.0f | %.2f |\n", threads, Median(a), Median(b), Median(b) / Median(a));
    }
    heif_image_release(image);
    heif_image_handle_release(primary);
    heif_context_free(context);
    return same == streams.size() ? 0 : 1;
}
