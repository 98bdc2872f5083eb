// brisu-render video on small albums: the frames it writes against the show core's own
// compositions, the MP4 decoded back, the sound track and the pictures it skips.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "temp_folder_test.h"
#include "image/pixel_model.h"
#include "bmp.h"
#include "picture_files.h"
#include "show/quiet_platform.h"
#include "show_core.h"

namespace {

constexpr int kWidth = 320, kHeight = 240, kFps = 10;
// Fast play (500 ms, 5 frames at 10 fps) and fast effects (10 steps): a wipe in, a scroll out.
const std::string kFast = "[Mode]\nPlaySpeed=2\n[Effect]\nEffectSpeed=2\nInEffect=3\nInDirection=8\nOutEffect=4\nOutDirection=2\n";

// The show core over a screen of kWidth x kHeight whose clock moves a frame at a time while
// the show waits, keeping each frame's composition and where it stands: what the video
// must show at PictureRect.
class Recorder : public QuietPlatform {
public:
    struct Frame {
        std::unique_ptr<ZIsm> Composition;
        ZRect At;
    };
    Recorder() { Answer = MessageAnswer::No; }
    bool StartTimer(int, int intervalMs) override {
        TimerOn = true;
        Due = NowMs() + intervalMs;
        return true;
    }
    void StopTimer(int) override { TimerOn = false; }
    double NowMs() override { return double(Frames.size()) * 1000.0 / kFps; }
    double FrameIntervalMs() override { return 1000.0 / kFps; }
    void WaitUntil(double ms) override {
        while (NowMs() < ms - 1e-3) {
            auto copy = std::make_unique<ZIsm>();
            copy->CopyImage(*Core->Composition, kStoreAny);
            Frames.push_back({std::move(copy), Core->PictureRect});
        }
    }
    void UpdateWindow() override { Core->Paint(Core->ClientRect); }
    void ShowWindow() override { Core->OnFirstShow({0, 0, kWidth + 1, kHeight + 1}); }
    int ScreenHeight() override { return kHeight; }
    int BarHeight() override { return 0; }

    ShowCore* Core = nullptr;
    std::vector<Frame> Frames;
    bool TimerOn = false;
    double Due = 0;
};

struct Decoded {
    std::string VideoCodec, AudioCodec;
    int Width = 0, Height = 0;
    std::vector<std::vector<uint8_t>> Frames;  // RGB24, top row first
    std::vector<float> Left;                   // the sound's first channel
    int SampleRate = 0;
};

// Every frame and sample of an MP4 file, through libavformat and libavcodec.
bool DecodeMp4(const std::string& path, Decoded& out) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    avformat_find_stream_info(format, nullptr);
    std::vector<AVCodecContext*> codecs(format->nb_streams, nullptr);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(p->codec_id);
        if (!codec) continue;
        codecs[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(codecs[i], p);
        avcodec_open2(codecs[i], codec, nullptr);
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) out.VideoCodec = codec->name, out.Width = p->width, out.Height = p->height;
        if (p->codec_type == AVMEDIA_TYPE_AUDIO) out.AudioCodec = codec->name, out.SampleRate = p->sample_rate;
    }
    SwsContext* sws = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto drain = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, frame) >= 0) {
            if (c->codec_type == AVMEDIA_TYPE_VIDEO) {
                if (!sws) {
                    sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
                                         AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
                    sws_setColorspaceDetails(sws, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_ITU709), 1,
                                             0, 1 << 16, 1 << 16);
                }
                std::vector<uint8_t> rgb(size_t(frame->width) * frame->height * 3);
                uint8_t* target[1] = {rgb.data()};
                const int stride[1] = {frame->width * 3};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, target, stride);
                out.Frames.push_back(std::move(rgb));
            } else if (frame->format == AV_SAMPLE_FMT_FLTP) {
                const float* left = reinterpret_cast<const float*>(frame->data[0]);
                out.Left.insert(out.Left.end(), left, left + frame->nb_samples);
            }
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        AVCodecContext* c = codecs[size_t(packet->stream_index)];
        if (c && avcodec_send_packet(c, packet) >= 0) drain(c);
        av_packet_unref(packet);
    }
    for (AVCodecContext* c : codecs) {
        if (!c) continue;
        avcodec_send_packet(c, nullptr);
        drain(c);
        avcodec_free_context(&c);
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(sws);
    avformat_close_input(&format);
    return true;
}

double Psnr(const std::vector<uint8_t>& rgb, const ZIsm& bmp) {
    double error = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint64_t v = ModelGet(bmp, x, y);  // blue, green, red from the low byte
            const uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
            const int d[3] = {p[2] - int(v & 0xFF), p[1] - int((v >> 8) & 0xFF), p[0] - int((v >> 16) & 0xFF)};
            for (int c : d) error += double(c) * c;
        }
    const double mse = error / (double(kWidth) * kHeight * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class VideoCommand : public TempFolderTest {
protected:
    // Three pictures of gradients, each its own size and colours, with captions; `bad`
    // puts an unreadable file in second place.
    void MakeAlbum(const std::string& ini, bool bad = false) {
        std::ofstream list(dir + "album.lst");
        for (int i = 0; i < 3; ++i) {
            std::string path = dir + "p" + std::to_string(i) + ".bmp";
            if (bad && i == 1) {
                path = dir + "bad.bmp";
                std::ofstream(path) << "not a picture";
            } else {
                ZIsm picture;
                const int w = 180 + 30 * i, h = 120 + 10 * i;
                ASSERT_TRUE(picture.Create(1, w, h, 0, nullptr, 0, 0, kStoreAny));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ModelSet(picture, x, y, uint64_t((x * 255 / w + 80 * i) & 255) | uint64_t(y * 255 / h) << 8 | uint64_t(60 * i + 40) << 16);
                ASSERT_TRUE(SaveBmp(picture, path));
            }
            list << "!" << path << "\n@Slide " << i << "\n$2025\n#A memo under slide " << i << "\n";
        }
        list.close();
        std::ofstream(dir + "Brisu.ini") << ini;
    }
    int Run(const std::string& arguments) {
        const std::string command = std::string(BRISU_RENDER) + " video " + dir + "album.lst --settings " + dir +
                                    "Brisu.ini --size 320x240 --fps 10 " + arguments + " >" + dir + "out 2>" + dir + "err";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::vector<std::string> Files(const std::string& folder) {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' || std::string(e->d_name).find(".part") != std::string::npos) names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    int FramesIn(const std::string& folder) {
        int n = 0;
        for (const auto& name : Files(folder)) n += name.rfind("frame-", 0) == 0;
        return n;
    }
    std::unique_ptr<ZIsm> LoadFrame(const std::string& folder, int index) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%06d.bmp", index + 1);
        auto frame = std::make_unique<ZIsm>();
        EXPECT_TRUE(LoadBmp(*frame, folder + name)) << name;
        return frame;
    }
    // The show core's frames for the album, on the recorder.
    std::vector<Recorder::Frame> CoreFrames() {
        Recorder recorder;
        SlideList slides(ExecutableFolder(), "Brisu", recorder);
        EXPECT_TRUE(slides.LoadList(dir + "album.lst"));
        std::unique_ptr<ShowCore> core;
        EXPECT_TRUE(slides.CreateShowWindow([&](SlideList& s, const std::string&, const std::string&) {
            core = std::make_unique<ShowCore>(s, recorder, dir + "Brisu.ini", ExecutableFolder());
            return core.get();
        }));
        recorder.Core = core.get();
        core->Settings.ShowControlBar = 0;
        EXPECT_TRUE(slides.StartShow());
        while (recorder.TimerOn) {
            recorder.WaitUntil(recorder.Due);
            if (slides.CurrentIndex >= slides.LastIndex) break;
            recorder.StopTimer(kAdvanceTimer);
            core->OnTimer(kAdvanceTimer);
        }
        return std::move(recorder.Frames);
    }
};

TEST_F(VideoCommand, FramesAreTheShowCoresCompositionsAtThePictureRect) {
    MakeAlbum(kFast);
    ASSERT_EQ(Run("--frames " + dir), 0) << Read("err");
    // Each slide: its enter effect and its interval; a leave effect before slides 2 and 3.
    const int expected = 3 * (10 + 5) + 2 * 10;
    ASSERT_EQ(FramesIn(dir), expected);
    const auto core = CoreFrames();
    ASSERT_EQ(int(core.size()), expected);
    for (int i = 0; i < expected; ++i) {
        const auto loaded = LoadFrame(dir, i);
        const ZIsm& frame = *loaded;
        ASSERT_EQ(frame.Width(), kWidth);
        ASSERT_EQ(frame.Height, kHeight);
        const ZIsm& c = *core[size_t(i)].Composition;
        const ZRect& at = core[size_t(i)].At;
        int differ = 0, compared = 0;
        for (int y = std::max(at.top, 0); y < std::min({at.bottom, at.top + c.Height, kHeight}); ++y)
            for (int x = std::max(at.left, 0); x < std::min({at.right, at.left + c.Width(), kWidth}); ++x) {
                ++compared;
                differ += ModelGet(frame, x, y) != ModelGet(c, x - at.left, y - at.top);
            }
        EXPECT_GT(compared, 0) << "frame " << i;
        EXPECT_EQ(differ, 0) << "frame " << i << " at " << at.left << "," << at.top;
    }
    // The captions are outside the picture, in white on the background.
    const auto loadedFirst = LoadFrame(dir, 12);
    const ZIsm& first = *loadedFirst;
    int white = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) white += ModelGet(first, x, y) == 0xFFFFFF && (y < core[12].At.top || y >= core[12].At.bottom);
    EXPECT_GT(white, 50);
}

TEST_F(VideoCommand, Mp4MatchesTheFramesWithinTheCodecsLoss) {
    MakeAlbum(kFast);
    const std::string frames = dir + "frames";
    ASSERT_EQ(std::system(("mkdir " + frames).c_str()), 0);
    ASSERT_EQ(Run("--frames " + frames), 0) << Read("err");
    ASSERT_EQ(Run(dir + "show.mp4"), 0) << Read("err");
    Decoded video;
    ASSERT_TRUE(DecodeMp4(dir + "show.mp4", video));
    EXPECT_EQ(video.VideoCodec, "h264");
    EXPECT_TRUE(video.AudioCodec.empty());  // no sound in the settings
    EXPECT_EQ(video.Width, kWidth);
    EXPECT_EQ(video.Height, kHeight);
    ASSERT_EQ(int(video.Frames.size()), FramesIn(frames));
    // The first enter step, a leave step, a held picture, the last frame.
    for (int i : {0, 6, 17, 30, int(video.Frames.size()) - 1})
        EXPECT_GT(Psnr(video.Frames[size_t(i)], *LoadFrame(frames, i)), 32.0) << "frame " << i;
    // Another frame is no match: the comparison sees the pictures.
    EXPECT_LT(Psnr(video.Frames[17], *LoadFrame(frames, 48)), 25.0);
    // Nothing but the video is left in the folder.
    for (const auto& name : Files(dir)) EXPECT_EQ(name.find(".part"), std::string::npos) << name;
}

TEST_F(VideoCommand, RandomEffectsGiveTheSameVideoEachTime) {
    MakeAlbum("[Mode]\nPlaySpeed=2\n[Effect]\nEffectSpeed=2\nInEffect=11\nOutEffect=11\n");
    const std::string a = dir + "a", b = dir + "b";
    ASSERT_EQ(std::system(("mkdir " + a + " " + b).c_str()), 0);
    ASSERT_EQ(Run("--frames " + a), 0) << Read("err");
    ASSERT_EQ(Run("--frames " + b), 0) << Read("err");
    ASSERT_EQ(FramesIn(a), 65);
    EXPECT_EQ(std::system(("diff -rq " + a + " " + b + " >/dev/null").c_str()), 0);
}

// Pan and zoom in the video: the photo moves from frame to frame over its interval, the
// same each time, and the leave effect dissolves the last frame shown.
TEST_F(VideoCommand, MotionMovesThePhotoFrameByFrameAndTheLeaveStartsFromTheLastFrame) {
    MakeAlbum("[Mode]\nPlaySpeed=1\n[Effect]\nEffectSpeed=2\nInEffect=2\nOutEffect=2\nMotion=2\n");
    const std::string a = dir + "a", b = dir + "b";
    ASSERT_EQ(Run("--frames " + a), 0) << Read("err");
    ASSERT_EQ(Run("--frames " + b), 0) << Read("err");
    EXPECT_EQ(std::system(("diff -rq " + a + " " + b + " >/dev/null").c_str()), 0);
    // Slide 1: frames 0-9 its enter, 10-59 its interval, 60-69 its leave.
    auto changed = [](const ZIsm& x, const ZIsm& y) {
        int n = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) n += ModelGet(x, px, py) != ModelGet(y, px, py);
        return n;
    };
    int moving = 0;
    for (int i = 11; i < 59; ++i) moving += changed(*LoadFrame(a, i), *LoadFrame(a, i + 1)) > 0;
    EXPECT_GE(moving, 40);  // a frame or two may fall on the same pixels at the slow ends
    // The first leave step is the last frame dissolved a tenth of the way.
    auto mismatches = [](const ZIsm& from, const ZIsm& step) {
        int n = 0;
        for (int py = 0; py < kHeight; ++py)
            for (int px = 0; px < kWidth; ++px) {
                const uint64_t f = ModelGet(from, px, py), s = ModelGet(step, px, py);
                if (f == s) continue;  // the captions and the background stay
                for (int c = 0; c < 24; c += 8)
                    if (std::abs(double((s >> c) & 0xFF) - 0.9 * double((f >> c) & 0xFF)) > 3) {
                        ++n;
                        break;
                    }
            }
        return n;
    };
    const auto last = LoadFrame(a, 59), leave = LoadFrame(a, 60), still = LoadFrame(a, 10);
    EXPECT_LT(mismatches(*last, *leave), 50);
    EXPECT_GT(mismatches(*still, *leave), 1000);  // not the photo as it entered
}

TEST_F(VideoCommand, WavGivesASoundTrackOfTheVideosLength) {
    // A 0.3 s tone, 16-bit mono at 22050 Hz, looped for the whole show.
    const int rate = 22050, n = rate * 3 / 10;
    std::ofstream wav(dir + "tone.wav", std::ios::binary);
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.put(char(v >> (8 * i)));
    };
    wav << "RIFF";
    put(36 + n * 2, 4);
    wav << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    wav << "data";
    put(n * 2, 4);
    for (int i = 0; i < n; ++i) put(uint32_t(int16_t(12000 * std::sin(2 * M_PI * 440.0 * i / rate))) & 0xFFFF, 2);
    wav.close();
    MakeAlbum(kFast + "[Background]\nSoundPath=" + dir + "tone.wav\nWannaRepeatSound=1\n");
    ASSERT_EQ(Run(dir + "show.mp4"), 0) << Read("err");
    Decoded video;
    ASSERT_TRUE(DecodeMp4(dir + "show.mp4", video));
    EXPECT_EQ(video.AudioCodec, "aac");
    ASSERT_EQ(video.SampleRate, 48000);
    const double seconds = double(video.Frames.size()) / kFps;
    EXPECT_NEAR(double(video.Left.size()) / 48000, seconds, 0.03);
    // Heard all along (the tone loops), and faded out at the end.
    auto peak = [&](double from, double to) {
        float p = 0;
        for (size_t i = size_t(from * 48000); i < std::min(video.Left.size(), size_t(to * 48000)); ++i) p = std::max(p, std::fabs(video.Left[i]));
        return p;
    };
    EXPECT_GT(peak(0.5, 1.0), 0.25);
    EXPECT_GT(peak(seconds - 2.0, seconds - 1.5), 0.25);
    EXPECT_LT(peak(seconds - 0.05, seconds), 0.05);

    // The settings name a file, never another of libavformat's protocols.
    MakeAlbum(kFast + "[Background]\nSoundPath=concat:" + dir + "tone.wav|" + dir + "tone.wav\n");
    ASSERT_EQ(Run(dir + "show.mp4"), 0) << Read("err");
    EXPECT_NE(Read("err").find("no sound"), std::string::npos) << Read("err");
    Decoded silent;
    ASSERT_TRUE(DecodeMp4(dir + "show.mp4", silent));
    EXPECT_TRUE(silent.AudioCodec.empty());
}

TEST_F(VideoCommand, MidiPlaysOnceOrAgainAtTheNextSlideChangeAfterItsEnd) {
    // One half-second note (480 ticks a beat at 120 beats a minute).
    const unsigned char track[] = {0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    std::ofstream midi(dir + "note.mid", std::ios::binary);
    const unsigned char header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, sizeof track};
    midi.write(reinterpret_cast<const char*>(header), sizeof header);
    midi.write(reinterpret_cast<const char*>(track), sizeof track);
    midi.close();
    // 5 s a picture: the second slide comes at 6 s (10 enter frames and 50), the third at 13.5 s.
    for (int repeat : {0, 1}) {
        MakeAlbum("[Effect]\nEffectSpeed=2\nInEffect=3\nOutEffect=4\n[Background]\nSoundPath=" + dir +
                  "note.mid\nWannaRepeatSound=" + std::to_string(repeat) + "\n");
        ASSERT_EQ(Run(dir + "show.mp4"), 0) << Read("err");
        Decoded video;
        ASSERT_TRUE(DecodeMp4(dir + "show.mp4", video));
        ASSERT_EQ(video.Frames.size(), 200u);
        EXPECT_NEAR(double(video.Left.size()) / 48000, 20.0, 0.03);
        auto peak = [&](double from, double to) {
            float p = 0;
            for (size_t i = size_t(from * 48000); i < std::min(video.Left.size(), size_t(to * 48000)); ++i) p = std::max(p, std::fabs(video.Left[i]));
            return p;
        };
        EXPECT_GT(peak(0.0, 0.5), 0.01) << repeat;
        EXPECT_LT(peak(4.5, 5.9), 0.001) << repeat;  // the piece has ended
        if (repeat) EXPECT_GT(peak(6.0, 6.5), 0.01);  // again with the next slide
        else EXPECT_LT(peak(6.0, 20.0), 0.001);
    }
}

TEST_F(VideoCommand, APlaylistPlaysItsTracksInOrderThenSilenceOrAgain) {
    // Two one-second tones told apart by their loudness, and an entry whose file is missing.
    const int rate = 22050;
    auto writeTone = [&](const std::string& name, double hz, int amplitude) {
        std::ofstream wav(dir + name, std::ios::binary);
        auto put = [&](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) wav.put(char(v >> (8 * i)));
        };
        wav << "RIFF";
        put(36 + rate * 2, 4);
        wav << "WAVEfmt ";
        put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
        wav << "data";
        put(rate * 2, 4);
        for (int i = 0; i < rate; ++i) put(uint32_t(int16_t(amplitude * std::sin(2 * M_PI * hz * i / rate))) & 0xFFFF, 2);
    };
    writeTone("forte.wav", 440, 16000);  // peak about 0.35 in each channel of the track
    writeTone("piano.wav", 660, 6000);   // peak about 0.13
    std::ofstream(dir + "lista.m3u") << "#EXTM3U\nforte.wav\nmanca.wav\npiano.wav\n";
    for (int repeat : {0, 1}) {
        MakeAlbum("[Effect]\nEffectSpeed=2\nInEffect=3\nOutEffect=4\n[Background]\nSoundPath=" + dir +
                  "lista.m3u\nWannaRepeatSound=" + std::to_string(repeat) + "\n");
        ASSERT_EQ(Run(dir + "show.mp4"), 0) << Read("err");
        Decoded video;
        ASSERT_TRUE(DecodeMp4(dir + "show.mp4", video));
        EXPECT_EQ(video.AudioCodec, "aac");
        const double seconds = double(video.Frames.size()) / kFps;
        ASSERT_GT(seconds, 10.0);  // a show far longer than the list
        auto peak = [&](double from, double to) {
            float p = 0;
            for (size_t i = size_t(from * 48000); i < std::min(video.Left.size(), size_t(to * 48000)); ++i) p = std::max(p, std::fabs(video.Left[i]));
            return p;
        };
        EXPECT_NEAR(peak(0.1, 0.9), 0.35, 0.04) << repeat;  // the first track
        EXPECT_NEAR(peak(1.1, 1.9), 0.13, 0.03) << repeat;  // the second right after it
        if (repeat) {
            EXPECT_NEAR(peak(2.1, 2.9), 0.35, 0.04);  // and the list again, without a gap
            EXPECT_NEAR(peak(3.1, 3.9), 0.13, 0.03);
            EXPECT_NEAR(peak(seconds - 3.0, seconds - 1.1), 0.35, 0.04);
            EXPECT_LT(peak(seconds - 0.05, seconds), 0.05);  // faded out over the last second
        } else {
            EXPECT_LT(peak(2.1, seconds), 0.001);  // then silence
        }
    }
}

TEST_F(VideoCommand, UnreadablePicturesAreSkippedAndSaid) {
    MakeAlbum(kFast, true);
    ASSERT_EQ(Run("--frames " + dir), 0) << Read("err");
    EXPECT_NE(Read("err").find("skipped " + dir + "bad.bmp"), std::string::npos) << Read("err");
    EXPECT_EQ(FramesIn(dir), 2 * (10 + 5) + 10);
}

// --frames makes its folder, with the parents it needs, as other commands do; only a path
// that is there and is no folder (or under a file) is refused.
TEST_F(VideoCommand, TheFramesFolderIsMadeWhenItIsMissing) {
    MakeAlbum(kFast);
    std::ofstream(dir + "file") << "x";
    struct Case {
        std::string Folder;
        int Status;
        std::string Message;
    };
    const Case cases[] = {
        {dir + "new", 0, ""},
        {dir + "made/with/parents/", 0, ""},
        {dir + "file", 1, "is not a folder"},
        {dir + "file/under", 1, "cannot make the folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Folder);
        EXPECT_EQ(Run("--frames " + c.Folder), c.Status) << Read("err");
        if (c.Status == 0) EXPECT_EQ(FramesIn(c.Folder), 3 * (10 + 5) + 2 * 10);
        else EXPECT_NE(Read("err").find(c.Message), std::string::npos) << Read("err");
    }
}

TEST_F(VideoCommand, ClearMessagesForWhatItCannotDo) {
    MakeAlbum(kFast);
    struct Case {
        std::string Arguments, Message;
        int Status;
    };
    const Case cases[] = {
        {dir + "no/such/folder/show.mp4", "cannot write in", 1},
        {dir + "show.mp4 --size 321x240", "even", 2},
        {dir + "show.mp4 --fps 0", "--fps", 2},
        {"", "OUT.mp4", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Arguments), c.Status) << c.Arguments;
        EXPECT_NE(Read("err").find(c.Message), std::string::npos) << c.Arguments << ": " << Read("err");
    }
    const std::string command = std::string(BRISU_RENDER) + " video " + dir + "none.lst " + dir + "show.mp4 2>" + dir + "err";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    EXPECT_NE(Read("err").find("cannot read the list"), std::string::npos) << Read("err");
    for (const auto& name : Files(dir)) EXPECT_EQ(name.find("show.mp4"), std::string::npos) << name;
}

}  // namespace
