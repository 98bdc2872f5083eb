// Writes a show's frames and sound as an MP4 file that players and televisions read:
// H.264 (libx264; the built-in MPEG-4 Part 2 encoder when libx264 is missing) in yuv420p
// with BT.709 colours, and an AAC track. The file is written under a temporary name in the
// target's folder and renamed at the end, so no half-written file is ever left at OUT.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QImage;
struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

struct VideoFormat {
    int Width = 1920, Height = 1080;  // even
    int Fps = 60;
    int Quality = 65;  // 0-100: higher is better and larger
    bool Audio = false;
};

// The H.264 constant rate factor for a quality of 0-100: 100 gives 1 (near lossless),
// 65 gives 18 (indistinguishable on a television), 0 gives 51.
int CrfForQuality(int quality);

class Mp4Writer {
public:
    Mp4Writer() = default;
    ~Mp4Writer();  // an unfinished file is removed
    Mp4Writer(const Mp4Writer&) = delete;
    Mp4Writer& operator=(const Mp4Writer&) = delete;

    bool Open(const std::string& path, const VideoFormat& format, std::string& error);
    // The next frame: the top-left Width x Height of an RGB32 image. `changed` false
    // repeats the previous frame's pixels without converting them again.
    bool AddFrame(const QImage& image, bool changed, std::string& error);
    // Interleaved stereo float samples at 48 kHz, appended to the sound track.
    bool AddAudio(const float* samples, int64_t count, std::string& error);
    // Flushes both encoders, completes the file and renames it to the path of Open.
    bool Finish(std::string& error);

    std::string VideoEncoderName;  // "libx264" or "mpeg4"
    // The temporary file being written, for removal when the program is interrupted.
    const std::string& TemporaryPath() const { return TempPath; }

private:
    bool OpenVideo(std::string& error);
    bool OpenAudio(std::string& error);
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string& error);
    bool SendAudioFrame(int samples, std::string& error);
    void Close();

    VideoFormat Format;
    std::string FinalPath, TempPath;
    AVFormatContext* Output = nullptr;
    AVCodecContext* Video = nullptr;
    AVCodecContext* Audio = nullptr;
    AVStream* VideoStream = nullptr;
    AVStream* AudioStream = nullptr;
    AVFrame* Picture = nullptr;  // the frame in yuv420p, repeated while unchanged
    AVFrame* Sound = nullptr;
    AVPacket* Packet = nullptr;
    SwsContext* Converter = nullptr;
    int64_t FramesSent = 0, SamplesSent = 0;
    std::vector<float> Pending;  // interleaved samples waiting for a whole AAC frame
    bool HeaderWritten = false, Finished = false;
};
