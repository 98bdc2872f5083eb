// One HEVC coded picture decoded by libavcodec (see heif_hevc_avcodec.h).
#include "heif_hevc_avcodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

#include "heif_hevc_picture.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

static_assert(kAvcodecPadding >= AV_INPUT_BUFFER_PADDING_SIZE);

// The caller's stream, lent to libavcodec for the decoding: nothing to free.
void Lent(void*, uint8_t*) {}

struct FreeContext {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FreePacket {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// An "hvcC" record with no parameter sets in it, saying that every NAL unit comes after its
// length in four bytes: libavcodec then reads libheif's data as it is, parameter sets and
// all, with no start codes put in.
constexpr uint8_t kLengthsOfFourBytes[23] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0};

// The planes of a decoded frame as libheif's own decoder gives them: YCbCr (or monochrome)
// at the coded chroma format and depth. libavcodec names a 4:4:4 picture coded with the
// identity matrix GBR, its planes still in coded order (green as Y, blue as Cb, red as Cr).
bool ToHeifImage(const AVFrame& frame, bool strict, bool inBands, heif_image** out) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!format || frame.width <= 0 || frame.height <= 0 ||
        (format->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM |
                          AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_ALPHA)) ||
        (format->nb_components != 1 && format->nb_components != 3))
        return false;
    const bool mono = format->nb_components == 1;
    const int bits = format->comp[0].depth;
    for (int c = 0; c < format->nb_components; ++c)
        if (format->comp[c].depth != bits || format->comp[c].shift != 0 || format->comp[c].offset != 0 ||
            format->comp[c].step != (bits > 8 ? 2 : 1))
            return false;
    heif_chroma chroma = heif_chroma_monochrome;
    if (!mono) {
        const int w = format->log2_chroma_w, h = format->log2_chroma_h;
        if (w == 1 && h == 1) chroma = heif_chroma_420;
        else if (w == 1 && h == 0) chroma = heif_chroma_422;
        else if (w == 0 && h == 0) chroma = heif_chroma_444;
        else return false;
    }
    heif_image* image = nullptr;
    if (heif_image_create(frame.width, frame.height, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma,
                          &image)
            .code != heif_error_Ok)
        return false;
    static constexpr heif_channel kPlanes[3] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
    for (int c = 0; c < (mono ? 1 : 3); ++c) {
        const int width = c == 0 ? frame.width : AV_CEIL_RSHIFT(frame.width, format->log2_chroma_w);
        const int height = c == 0 ? frame.height : AV_CEIL_RSHIFT(frame.height, format->log2_chroma_h);
        if (!frame.data[c] || frame.linesize[c] <= 0 ||
            heif_image_add_plane(image, kPlanes[c], width, height, bits).code != heif_error_Ok) {
            heif_image_release(image);
            return false;
        }
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, kPlanes[c], &stride);
        const size_t rowBytes = size_t(width) * (bits > 8 ? 2 : 1);
        const uint8_t* in = frame.data[c];
        const size_t from = size_t(frame.linesize[c]), to = size_t(stride);
        auto copy = [&](int first, int end) {
            for (int y = first; y < end; ++y) std::memcpy(plane + size_t(y) * to, in + size_t(y) * from, rowBytes);
        };
        // A picture decoded across the cores is copied across them too (its planes are
        // fresh pages: some 20 ms of one core for 12 megapixels); a tile, on its own thread.
        if (inBands) ParallelRows(height, 64, copy);
        else copy(0, height);
    }
    // libavcodec keeps the stream's code points, and reads one it does not know as
    // "unspecified", as libheif does.
    const HevcColours colours{int(frame.color_primaries), int(frame.color_trc), int(frame.colorspace),
                              frame.color_range == AVCOL_RANGE_JPEG};
    if (SetHevcColours(colours, strict, image).code != heif_error_Ok) {
        heif_image_release(image);
        return false;
    }
    *out = image;
    return true;
}

}  // namespace

bool DecodeHevcWithAvcodec(const uint8_t* nals, size_t size, int threads, bool strict, heif_image** out) {
    *out = nullptr;
    if (!nals || size == 0 || size > size_t(INT32_MAX) - kAvcodecPadding) return false;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    if (!codec) return false;
    std::unique_ptr<AVCodecContext, FreeContext> context(avcodec_alloc_context3(codec));
    if (!context) return false;
    // A still picture: slice threads, which decode its wavefront rows side by side.
    context->thread_count = std::clamp(threads, 1, 16);
    context->thread_type = FF_THREAD_SLICE;
    // The conformance window cropped exactly, at any offset.
    context->flags |= AV_CODEC_FLAG_UNALIGNED;
    // Any fault in the stream ends the decoding (then libde265 has its turn), quietly: a
    // damaged file is the show's to report.
    context->err_recognition |= AV_EF_EXPLODE;
    context->log_level_offset = AV_LOG_TRACE;
    context->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kLengthsOfFourBytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) return false;
    std::memcpy(context->extradata, kLengthsOfFourBytes, sizeof kLengthsOfFourBytes);
    context->extradata_size = int(sizeof kLengthsOfFourBytes);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return false;

    // The packet refers to the caller's bytes (a reference counted buffer, so libavcodec
    // takes no copy of its own); every reference to it is gone when the context is freed,
    // before this returns.
    std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc()), last(av_frame_alloc());
    if (!packet || !frame || !last) return false;
    packet->buf = av_buffer_create(const_cast<uint8_t*>(nals), size + kAvcodecPadding, Lent, nullptr,
                                   AV_BUFFER_FLAG_READONLY);
    if (!packet->buf) return false;
    packet->data = packet->buf->data;
    packet->size = int(size);
    if (avcodec_send_packet(context.get(), packet.get()) < 0 || avcodec_send_packet(context.get(), nullptr) < 0)
        return false;
    bool any = false;
    for (;;) {
        const int answer = avcodec_receive_frame(context.get(), frame.get());
        if (answer == AVERROR_EOF) break;
        if (answer < 0) return false;
        if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) return false;
        // The last picture of the stream is the image (a still image has one).
        av_frame_unref(last.get());
        av_frame_move_ref(last.get(), frame.get());
        any = true;
    }
    return any && ToHeifImage(*last, strict, context->thread_count > 1, out);
}

}  // namespace decoders
