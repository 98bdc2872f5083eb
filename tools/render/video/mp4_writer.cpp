/*
 * Turns a run of images and sound samples into the encoded packets of one MP4 file. The calls go
 * in the order Open, then AddFrame and AddAudio, then Finish. Images are converted into Picture
 * and sent as clones numbered by FramesSent, while samples gather in Pending until they fill an
 * encoder frame. Both kinds pass through Send, which puts the packets on the container's time
 * scale. Finish drains the encoders and gives the file its final name; Close, run by the
 * destructor, releases everything and removes the temporary file of a run that did not get that
 * far.
 */
#include "mp4_writer.h"

#include <QImage>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Keeps the slash, so a name can be appended directly: out/show.mp4 gives out/, and a bare
// show.mp4 gives ./ for the current folder.
std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// Maps quality linearly and backwards onto x264's scale, where lower is better: quality 50 gives
// 25.5, rounded to 26. The lower limit is 1 because 0 means lossless coding in x264, which the
// High profile set in OpenVideo does not cover.
int CrfForQuality(int quality) {
    const int q = std::clamp(quality, 0, 100);
    return std::clamp(int(std::lround(51.0 * (100 - q) / 100.0)), 1, 51);
}

Mp4Writer::~Mp4Writer() { Close(); }

// Works from whatever point Open reached: the free functions accept null pointers, and the members
// are null afterwards, so a second call does nothing. The file handle is closed before the context
// is freed, since avformat_free_context does not close it.
void Mp4Writer::Close() {
    if (Output) {
        if (Output->pb) avio_closep(&Output->pb);
        avformat_free_context(Output);
        Output = nullptr;
    }
    avcodec_free_context(&Video);
    avcodec_free_context(&Audio);
    av_frame_free(&Picture);
    av_frame_free(&Sound);
    av_packet_free(&Packet);
    sws_freeContext(Converter);
    Converter = nullptr;
    if (!Finished && !TempPath.empty()) unlink(TempPath.c_str());
    TempPath.clear();
}

bool Mp4Writer::Open(const std::string& path, const VideoFormat& format, std::string& error) {
    Format = format;
    FinalPath = path;
    // A hidden name beside the target: the rename at the end stays within one file system.
    std::string pattern = Folder(path) + "." + BaseName(path) + ".partXXXXXX";
    // mkstemp creates the file and replaces the six X in the string itself, so pattern then holds
    // the real name, such as out/.show.mp4.partaB3x9Z. The X must stand last, so the name has no
    // .mp4 ending, and the format is therefore named explicitly below.
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write in " + Folder(path);
        return false;
    }
    // The descriptor is not used; the empty file merely reserves the name until avio_open opens it
    // by path.
    close(fd);
    // Set as soon as the file exists, so that Close removes it if a later step of Open fails.
    TempPath = pattern;
    int rc = avformat_alloc_output_context2(&Output, nullptr, "mp4", TempPath.c_str());
    if (rc < 0 || !Output) {
        error = "no MP4 writer: " + AvError(rc);
        return false;
    }
    Packet = av_packet_alloc();
    if (!OpenVideo(error)) return false;
    // Both streams have to exist, with their encoder parameters filled in, before the header is
    // written.
    if (Format.Audio && !OpenAudio(error)) return false;
    if ((rc = avio_open(&Output->pb, TempPath.c_str(), AVIO_FLAG_WRITE)) < 0) {
        error = "cannot write " + TempPath + ": " + AvError(rc);
        return false;
    }
    AVDictionary* options = nullptr;
    // The index goes before the frames, so that players can start before the file is read.
    av_dict_set(&options, "movflags", "+faststart", 0);
    rc = avformat_write_header(Output, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot start the MP4 file: " + AvError(rc);
        return false;
    }
    HeaderWritten = true;
    return true;
}

bool Mp4Writer::OpenVideo(std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        std::fputs("brisu-render: no H.264 encoder (libx264) in this FFmpeg; writing MPEG-4 Part 2 video instead\n", stderr);
        codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    }
    if (!codec) {
        error = "no video encoder (neither libx264 nor mpeg4)";
        return false;
    }
    VideoEncoderName = codec->name;
    VideoStream = avformat_new_stream(Output, nullptr);
    Video = avcodec_alloc_context3(codec);
    Video->width = Format.Width;
    Video->height = Format.Height;
    Video->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one frame, so the frame number serves as time stamp: frame 90 at 60 frames a
    // second stands at 1.5 s.
    Video->time_base = AVRational{1, Format.Fps};
    Video->framerate = AVRational{Format.Fps, 1};
    Video->gop_size = Format.Fps * 2;  // a key frame every 2 s, for seeking
    // These tags only tell players how to read the colours. They must agree with the conversion
    // set up for Converter at the end of this method, or the picture is shown with shifted
    // colours.
    Video->color_range = AVCOL_RANGE_MPEG;
    Video->colorspace = AVCOL_SPC_BT709;
    Video->color_primaries = AVCOL_PRI_BT709;
    Video->color_trc = AVCOL_TRC_BT709;
    // hardware_concurrency may return 0 when the number is unknown, so it is raised to 1 first and
    // then limited to 6.
    Video->thread_count = int(std::min(6u, std::max(1u, std::thread::hardware_concurrency())));
    // MP4 keeps the codec's parameter sets in the file header, so the encoder must deliver them
    // apart from the frames. The flag has to be set before avcodec_open2.
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) Video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (VideoEncoderName == "libx264") {
        av_dict_set_int(&options, "crf", CrfForQuality(Format.Quality), 0);
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "profile", "high", 0);
    } else {
        // MPEG-4 Part 2: a fixed quantiser from 2 (best) to 31.
        Video->flags |= AV_CODEC_FLAG_QSCALE;
        // The division is in whole numbers: quality 100 gives 2, 65 gives 2 + 1015 / 100 = 12, and
        // 0 gives 31.
        Video->global_quality = FF_QP2LAMBDA * (2 + (29 * (100 - std::clamp(Format.Quality, 0, 100))) / 100);
    }
    const int rc = avcodec_open2(Video, codec, &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = "cannot open the video encoder " + VideoEncoderName + ": " + AvError(rc);
        return false;
    }
    // Must follow avcodec_open2, which produces the header data that is copied here.
    avcodec_parameters_from_context(VideoStream->codecpar, Video);
    VideoStream->time_base = Video->time_base;
    VideoStream->avg_frame_rate = Video->framerate;
    Picture = av_frame_alloc();
    Picture->format = AV_PIX_FMT_YUV420P;
    Picture->width = Format.Width;
    Picture->height = Format.Height;
    Picture->color_range = AVCOL_RANGE_MPEG;
    Picture->colorspace = AVCOL_SPC_BT709;
    if (av_frame_get_buffer(Picture, 0) < 0) {
        error = "out of memory for a frame";
        return false;
    }
    // Input and output have the same size, so only the pixel format changes; the colour planes of
    // yuv420p are half as wide and high, which is where the bilinear filter counts.
    Converter = sws_getContext(Format.Width, Format.Height, AV_PIX_FMT_BGRA, Format.Width, Format.Height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!Converter) {
        error = "no colour converter";
        return false;
    }
    // Full-range RGB in, BT.709 limited-range YUV out.
    sws_setColorspaceDetails(Converter, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    return true;
}

bool Mp4Writer::OpenAudio(std::string& error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        error = "no AAC encoder";
        return false;
    }
    AudioStream = avformat_new_stream(Output, nullptr);
    Audio = avcodec_alloc_context3(codec);
    Audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    Audio->sample_rate = 48000;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&Audio->ch_layout, &stereo);
    Audio->bit_rate = 160000;
    // Time stamps count samples per channel; SendAudioFrame relies on this.
    Audio->time_base = AVRational{1, 48000};
    if (Output->oformat->flags & AVFMT_GLOBALHEADER) Audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(Audio, codec, nullptr);
    if (rc < 0) {
        error = "cannot open the AAC encoder: " + AvError(rc);
        return false;
    }
    avcodec_parameters_from_context(AudioStream->codecpar, Audio);
    AudioStream->time_base = Audio->time_base;
    Sound = av_frame_alloc();
    Sound->format = AV_SAMPLE_FMT_FLTP;
    Sound->sample_rate = 48000;
    av_channel_layout_copy(&Sound->ch_layout, &stereo);
    // The encoder fixes its frame size when it is opened, so this buffer cannot be made earlier.
    Sound->nb_samples = Audio->frame_size;
    if (av_frame_get_buffer(Sound, 0) < 0) {
        error = "out of memory for sound";
        return false;
    }
    return true;
}

// Hands over one frame and writes every packet the encoder has ready. A null frame starts the
// flush: the encoder then gives up all the packets it still holds. The two streams share Packet,
// which is free again after each write.
bool Mp4Writer::Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error) {
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0 && rc != AVERROR_EOF) {
        error = "encoding failed: " + AvError(rc);
        return false;
    }
    // One frame does not mean one packet: the encoder may hold frames back and later release
    // several at once, so it is emptied each time.
    while ((rc = avcodec_receive_packet(codec, Packet)) >= 0) {
        // avformat_write_header may replace the time base asked for. If it chose 1/15360, frame 90
        // at 1/60 becomes 23040, still 1.5 s.
        av_packet_rescale_ts(Packet, codec->time_base, stream->time_base);
        Packet->stream_index = stream->index;
        if ((rc = av_interleaved_write_frame(Output, Packet)) < 0) {
            error = "cannot write the MP4 file: " + AvError(rc);
            return false;
        }
    }
    // EAGAIN means that the encoder wants more input and EOF that the flush is complete; both are
    // the normal ends of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        error = "encoding failed: " + AvError(rc);
        return false;
    }
    return true;
}

bool Mp4Writer::AddFrame(const QImage& image, bool changed, std::string& error) {
    // The first frame is converted whatever changed says, because Picture holds no pixels yet.
    if (changed || FramesSent == 0) {
        // The encoder may still hold the previous pixels: they are copied first if so.
        if (av_frame_make_writable(Picture) < 0) {
            error = "out of memory for a frame";
            return false;
        }
        const uint8_t* source[1] = {image.constBits()};
        const int stride[1] = {int(image.bytesPerLine())};
        // Reads Format.Height rows of the converter's width, so the image must be at least that
        // large. The stride is passed separately, which lets a wider image be cropped on the
        // right.
        sws_scale(Converter, source, stride, 0, Format.Height, Picture->data, Picture->linesize);
    }
    // The clone refers to the same pixels but has its own time stamp, so a repeated frame costs no
    // copy. That extra reference is also how av_frame_make_writable sees that the encoder still
    // uses the buffer.
    AVFrame* frame = av_frame_clone(Picture);
    frame->pts = FramesSent++;
    const bool sent = Send(Video, VideoStream, frame, error);
    av_frame_free(&frame);
    return sent;
}

// Needs at least samples pairs in Pending and no more than the encoder's frame size, which is what
// Sound has room for. The interleaved pairs are split because the encoder takes each channel in a
// plane of its own.
bool Mp4Writer::SendAudioFrame(int samples, std::string& error) {
    if (av_frame_make_writable(Sound) < 0) {
        error = "out of memory for sound";
        return false;
    }
    Sound->nb_samples = samples;
    float* left = reinterpret_cast<float*>(Sound->data[0]);
    float* right = reinterpret_cast<float*>(Sound->data[1]);
    for (int i = 0; i < samples; ++i) {
        left[i] = Pending[size_t(i) * 2];
        right[i] = Pending[size_t(i) * 2 + 1];
    }
    Pending.erase(Pending.begin(), Pending.begin() + ptrdiff_t(samples) * 2);
    // The stamp is the number of samples sent before this frame: with frames of 1024 they run 0,
    // 1024, 2048.
    Sound->pts = SamplesSent;
    SamplesSent += samples;
    return Send(Audio, AudioStream, Sound, error);
}

// count is per channel, so twice as many floats are read. Without a sound track the samples are
// dropped and the call succeeds, so a caller need not ask.
bool Mp4Writer::AddAudio(const float* samples, int64_t count, std::string& error) {
    if (!Audio) return true;
    Pending.insert(Pending.end(), samples, samples + count * 2);
    // With frames of 1024, 3000 waiting pairs give two frames and leave 952 for the next call or
    // for Finish.
    while (int64_t(Pending.size()) / 2 >= Audio->frame_size)
        if (!SendAudioFrame(Audio->frame_size, error)) return false;
    return true;
}

bool Mp4Writer::Finish(std::string& error) {
    if (!HeaderWritten) {
        error = "the file was not started";
        return false;
    }
    if (Audio) {
        const int rest = int(Pending.size() / 2);
        if (rest > 0) {
            // A short last frame where the encoder takes one; otherwise silence fills it.
            if (!(Audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) Pending.resize(size_t(Audio->frame_size) * 2, 0.0f);
            // The size is taken again because the line above may have padded it, for instance from
            // 952 to 1024 pairs.
            if (!SendAudioFrame(int(Pending.size() / 2), error)) return false;
        }
        if (!Send(Audio, AudioStream, nullptr, error)) return false;
    }
    if (!Send(Video, VideoStream, nullptr, error)) return false;
    // Only after both encoders are flushed, since the index written here must cover every packet.
    // With faststart this step also moves the index to the front.
    int rc = av_write_trailer(Output);
    if (rc < 0) {
        error = "cannot complete the MP4 file: " + AvError(rc);
        return false;
    }
    // Closing writes out what is still buffered, so a full disk may show only here. That is why it
    // is checked before the rename.
    rc = avio_closep(&Output->pb);
    if (rc < 0) {
        error = "cannot write the MP4 file: " + AvError(rc);
        return false;
    }
    // mkstemp made the file private; a video is as readable as any other file the user writes.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old value is put back at once.
    umask(mask);
    // With the usual mask 022 this gives 0644.
    chmod(TempPath.c_str(), 0666 & ~mask);
    // Replaces an existing file of that name in one step, so the old video stays in place until
    // the new one is complete.
    if (std::rename(TempPath.c_str(), FinalPath.c_str()) != 0) {
        error = "cannot rename " + TempPath + " to " + FinalPath;
        return false;
    }
    Finished = true;
    TempPath.clear();
    return true;
}
