// The HEVC decoding module (see heif_hevc_module.h): libavcodec's HEVC decoder on slice
// threads, which decode a picture's wavefront rows side by side.
#include "heif_hevc_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

static_assert(AV_INPUT_BUFFER_PADDING_SIZE <= 64);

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

// The frame's planes as they were coded: YCbCr or monochrome, every sample of one depth.
// libavcodec names a 4:4:4 picture coded with the identity matrix GBR, its planes still in
// coded order (green as Y, blue as Cb, red as Cr).
bool Describe(const AVFrame& frame, BrisuHevcPicture& picture) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (!format || frame.width <= 0 || frame.height <= 0 ||
        (format->flags & (AV_PIX_FMT_FLAG_BE | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM |
                          AV_PIX_FMT_FLAG_FLOAT | AV_PIX_FMT_FLAG_ALPHA)) ||
        (format->nb_components != 1 && format->nb_components != 3))
        return false;
    const int bits = format->comp[0].depth;
    for (int c = 0; c < format->nb_components; ++c)
        if (format->comp[c].depth != bits || format->comp[c].shift != 0 || format->comp[c].offset != 0 ||
            format->comp[c].step != (bits > 8 ? 2 : 1))
            return false;
    int chroma = 0;
    if (format->nb_components == 3) {
        const int w = format->log2_chroma_w, h = format->log2_chroma_h;
        if (w == 1 && h == 1) chroma = 1;
        else if (w == 1 && h == 0) chroma = 2;
        else if (w == 0 && h == 0) chroma = 3;
        else return false;
    }
    picture = {};
    picture.Width = frame.width, picture.Height = frame.height;
    picture.Bits = bits;
    picture.Chroma = chroma;
    for (int c = 0; c < format->nb_components; ++c) {
        if (!frame.data[c] || frame.linesize[c] <= 0) return false;
        picture.Planes[c] = frame.data[c];
        picture.Strides[c] = frame.linesize[c];
    }
    // libavcodec keeps the stream's code points, and reads one it does not know as
    // "unspecified".
    picture.Primaries = int(frame.color_primaries);
    picture.Transfer = int(frame.color_trc);
    picture.Matrix = int(frame.colorspace);
    picture.FullRange = frame.color_range == AVCOL_RANGE_JPEG;
    return true;
}

int Decode(const uint8_t* nals, size_t size, int threads, BrisuHevcTake take, void* user) {
    if (!nals || size == 0 || size > size_t(INT32_MAX) - 64 || !take) return 0;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    if (!codec) return 0;
    std::unique_ptr<AVCodecContext, FreeContext> context(avcodec_alloc_context3(codec));
    if (!context) return 0;
    // A still picture: slice threads, which decode its wavefront rows side by side.
    context->thread_count = std::clamp(threads, 1, 16);
    context->thread_type = FF_THREAD_SLICE;
    // The conformance window cropped exactly, at any offset.
    context->flags |= AV_CODEC_FLAG_UNALIGNED;
    // Any fault in the stream ends the decoding (the caller then has libde265 try),
    // quietly: a damaged file is the show's to report.
    context->err_recognition |= AV_EF_EXPLODE;
    context->log_level_offset = AV_LOG_TRACE;
    context->extradata = static_cast<uint8_t*>(av_mallocz(sizeof kLengthsOfFourBytes + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) return 0;
    std::memcpy(context->extradata, kLengthsOfFourBytes, sizeof kLengthsOfFourBytes);
    context->extradata_size = int(sizeof kLengthsOfFourBytes);
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return 0;

    // The packet refers to the caller's bytes (a reference counted buffer, so libavcodec
    // takes no copy of its own); every reference to it is gone when the context is freed,
    // before this returns.
    std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FreeFrame> frame(av_frame_alloc()), last(av_frame_alloc());
    if (!packet || !frame || !last) return 0;
    packet->buf = av_buffer_create(const_cast<uint8_t*>(nals), size + 64, Lent, nullptr, AV_BUFFER_FLAG_READONLY);
    if (!packet->buf) return 0;
    packet->data = packet->buf->data;
    packet->size = int(size);
    if (avcodec_send_packet(context.get(), packet.get()) < 0 || avcodec_send_packet(context.get(), nullptr) < 0) return 0;
    bool any = false;
    for (;;) {
        const int answer = avcodec_receive_frame(context.get(), frame.get());
        if (answer == AVERROR_EOF) break;
        if (answer < 0) return 0;
        if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags) return 0;
        // The last picture of the stream is the image (a still image has one).
        av_frame_unref(last.get());
        av_frame_move_ref(last.get(), frame.get());
        any = true;
    }
    BrisuHevcPicture picture;
    return any && Describe(*last, picture) ? take(user, &picture) : 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int BrisuDecodeHevc(const uint8_t* nals, size_t size, int threads,
                                                                      BrisuHevcTake take, void* context) {
    static_assert(std::is_same_v<decltype(&BrisuDecodeHevc), BrisuDecodeHevcFn>);
    return Decode(nals, size, threads, take, context);
}
