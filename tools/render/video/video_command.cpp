// brisu-render video: plays an album with its settings on a virtual screen and writes every
// frame into an MP4 file (or, with --frames, into BMP files), with the background sound.
#include <QGuiApplication>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

extern "C" {
#include <libavutil/log.h>
}

#include "commands.h"
#include "show_settings.h"
#include "photo_metadata.h"
#include "picture_files.h"
#include "effect_codes.h"
#include "mp4_writer.h"
#include "program_fonts.h"
#include "program_folder.h"
#include "slide_list.h"
#include "video_platform.h"
#include "video_show.h"

namespace {
constexpr int kAudioLagSeconds = 2;  // the sound track is mixed this far behind the frames
constexpr int kFadeMs = 1000;        // the sound fades out over the video's last second

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder for --frames, made with its parents when it does not exist; an empty
// message when it is there, otherwise what is wrong with it.
std::string MakeFramesFolder(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status)) return "";
    if (std::filesystem::exists(status)) return path + " is not a folder, for the frames";
    if (!std::filesystem::create_directories(path, error) && !IsFolder(path))
        return "cannot make the folder " + path + " for the frames: " + error.message();
    return "";
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The frames a show of `slides` gives: each picture's enter effect (one frame without one)
// and its interval, and a leave effect before every picture but the first.
int64_t PlannedFrames(const ShowCore& show, int slides, int fps) {
    const int64_t enter = show.Settings.InEffect > 0 ? show.InSteps : 1;
    const int64_t leave = show.Settings.OutEffect > 0 ? show.OutSteps : 0;
    const int64_t interval = int64_t(std::ceil(show.Interval * double(fps) / 1000.0 - 1e-6));
    return slides * (enter + interval) + std::max(slides - 1, 0) * leave;
}

// A frame as a bottom-up 24-bit BMP with a 40-byte header.
bool WriteFrameBmp(const QImage& frame, int width, int height, const std::string& path) {
    const int rowBytes = (width * 3 + 3) & ~3;
    const uint32_t imageBytes = uint32_t(rowBytes) * uint32_t(height);
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int y = height - 1; ok && y >= 0; --y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            row[size_t(x) * 3] = uint8_t(qBlue(line[x]));
            row[size_t(x) * 3 + 1] = uint8_t(qGreen(line[x]));
            row[size_t(x) * 3 + 2] = uint8_t(qRed(line[x]));
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    return std::fclose(file) == 0 && ok;
}

// The progress line, on a terminal only, at most four times a second.
class Progress {
public:
    Progress() : Terminal(isatty(STDERR_FILENO)), Begin(Clock::now()), Last(Begin) {}
    void Show(int64_t done, int64_t planned, bool last = false) {
        if (!Terminal) return;
        const auto now = Clock::now();
        if (!last && now - Last < std::chrono::milliseconds(250)) return;
        Last = now;
        const double elapsed = std::chrono::duration<double>(now - Begin).count();
        const double left = done > 0 ? elapsed * double(std::max<int64_t>(planned - done, 0)) / double(done) : 0;
        std::fprintf(stderr, "\rframe %lld of %lld (%3d%%), %d s left   ", static_cast<long long>(done),
                     static_cast<long long>(planned), planned > 0 ? int(100 * done / planned) : 0, int(std::lround(left)));
        if (last) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    bool Terminal;
    Clock::time_point Begin, Last;
};

// The temporary MP4 file is removed when the user stops the program.
volatile sig_atomic_t Interrupted = 0;
void OnSignal(int) { Interrupted = 1; }

// Qt's notes about the runtime folder, which painting offscreen never uses, are noise here.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith(QLatin1String("QStandardPaths:"))) return;
    std::fprintf(stderr, "brisu-render: %s\n", message.toLocal8Bit().constData());
}

uint64_t SplitMix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
}  // namespace

int RunVideo(const Args& args) {
    if (args.Positional.empty()) throw UsageError{"video needs LIST and OUT.mp4 (or --frames DIR)"};
    const std::string framesDir = args.Value("--frames").value_or("");
    // The album is every name before OUT.mp4: a list file, or folders and pictures.
    std::vector<std::string> albumNames = args.Positional;
    std::string outPath;
    auto isVideo = [](const std::string& name) {
        return name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".mp4") == 0;
    };
    if (framesDir.empty() ? albumNames.size() > 1 : albumNames.size() > 1 && isVideo(albumNames.back())) {
        outPath = albumNames.back();
        albumNames.pop_back();
    }
    const std::string listPath = albumNames.front();
    if (outPath.empty() && framesDir.empty()) throw UsageError{"video needs OUT.mp4 or --frames DIR"};
    VideoFormat format;
    if (auto size = args.Value("--size")) std::tie(format.Width, format.Height) = ParseSize(*size, "--size");
    if (format.Width < 16 || format.Height < 16 || format.Width > 8192 || format.Height > 8192 || format.Width % 2 || format.Height % 2)
        throw UsageError{"--size: width and height must be even numbers from 16 to 8192"};
    if (auto fps = args.Value("--fps")) format.Fps = ParseInt(*fps, "--fps");
    if (format.Fps < 1 || format.Fps > 240) throw UsageError{"--fps: from 1 to 240 frames a second"};
    int seconds = 5;
    if (auto s = args.Value("--seconds")) seconds = ParseInt(*s, "--seconds");
    if (seconds < 1 || seconds > 3600) throw UsageError{"--seconds: from 1 to 3600"};
    if (auto q = args.Value("--quality")) format.Quality = ParseInt(*q, "--quality");
    if (format.Quality < 0 || format.Quality > 100) throw UsageError{"--quality: from 0 to 100"};
    const std::string settingsPath = args.Value("--settings").value_or(SettingsFilePath());
    if (args.Has("--settings") && !IsFile(settingsPath)) return Fail("cannot read the settings " + settingsPath);
    if (!framesDir.empty()) {
        const std::string problem = MakeFramesFolder(framesDir);
        if (!problem.empty()) return Fail(problem);
    }

    // The captions are drawn with Qt's painter on an offscreen image: no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(QuietQtMessages);
    // The encoders' statistics are not for the user; their errors are.
    av_log_set_level(AV_LOG_ERROR);
    static int argc = 1;
    static char name[] = "brisu-render";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    SetProgramFontSubstitutes();

    Mp4Writer writer;
    Progress progress;
    int64_t planned = 0, audioDone = 0;
    std::string error;
    std::unique_ptr<VideoPlatform> platform;
    const bool toFiles = !framesDir.empty();
    // The sound track, mixed up to `until` (samples), faded at the end of `total`.
    auto feedAudio = [&](int64_t until, int64_t total) {
        std::vector<float> block;
        while (audioDone < until) {
            const int64_t n = std::min<int64_t>(until - audioDone, kTrackRate);
            block.resize(size_t(n) * kTrackChannels);
            platform->Track.Mix(audioDone, audioDone + n, block.data());
            if (total > 0) ApplyEndFade(block.data(), audioDone, n, total, int64_t(kTrackRate) * kFadeMs / 1000);
            if (!writer.AddAudio(block.data(), n, error)) return false;
            audioDone += n;
        }
        return true;
    };
    auto sink = [&](const QImage& frame, bool changed) {
        if (Interrupted) {
            error = "stopped";
            return false;
        }
        const int64_t n = platform->Frames();
        bool ok;
        if (toFiles) {
            char file[32];
            std::snprintf(file, sizeof file, "/frame-%06lld.bmp", static_cast<long long>(n + 1));
            ok = WriteFrameBmp(frame, format.Width, format.Height, framesDir + file);
            if (!ok) error = "cannot write " + framesDir + file;
        } else {
            ok = writer.AddFrame(frame, changed, error);
            if (ok && format.Audio)
                ok = feedAudio(std::max<int64_t>(0, (n + 1) * kTrackRate / format.Fps - int64_t(kAudioLagSeconds) * kTrackRate), 0);
        }
        progress.Show(n + 1, std::max(planned, n + 1));
        return ok;
    };
    platform = std::make_unique<VideoPlatform>(format.Width, format.Height, format.Fps, sink);

    SlideList slides(ProgramFolder(), kProgramName, *platform);
    AlbumOptions albumOptions;
    albumOptions.Recurse = args.Has("--recursive") || ReadSettings(settingsPath).Recurse;
    if (!slides.LoadNamed(albumNames, albumOptions, IsPictureByContent)) return Fail("cannot read the list " + listPath);
    // As the show orders an album of folders and photos (a list keeps its own order).
    if (!(albumNames.size() == 1 && IsListFile(albumNames[0], IsPictureByContent)) && ReadSettings(settingsPath).Order == 1)
        OrderByDate(slides.Items, ReadTakenAt);
    std::unique_ptr<VideoShow> show;
    if (!slides.CreateShowWindow([&](SlideList& list, const std::string&, const std::string&) -> ShowHost* {
            show = std::make_unique<VideoShow>(list, *platform, settingsPath, ProgramFolder());
            return show.get();
        }))
        return Fail("cannot make the show");
    platform->Core = show.get();
    // A video has no control bar; a show played by hand takes --seconds a picture.
    show->Settings.ShowControlBar = 0;
    if (!show->AutoAdvance) {
        show->AutoAdvance = true;
        show->Paused = false;
        show->Interval = seconds * 1000;
    }
    // Random effects are drawn from the video clock, mixed: the same inputs give the same video.
    show->RandomClock = [p = platform.get()] { return int64_t(SplitMix(uint64_t(std::llround(p->NowMs()))) >> 1); };
    // So are the photos' pan and zoom targets.
    show->MotionSeed = 1;

    const std::string soundPath = show->Settings.SoundPath;
    if (!soundPath.empty() && !toFiles) {
        if (platform->Track.Prepare(soundPath, error)) format.Audio = true;
        else std::fprintf(stderr, "brisu-render: the video has no sound: %s: %s\n", soundPath.c_str(), error.c_str());
        error.clear();
    }
    if (!toFiles && !writer.Open(outPath, format, error)) return Fail(error);
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);

    planned = PlannedFrames(*show, slides.ItemCount(), format.Fps);
    if (!slides.StartShow()) return Fail("no picture of " + listPath + " can be read");
    // The show goes on while its timer runs; it ends once the last slide has had its time,
    // whatever its repeat setting.
    while (platform->TimerRunning() && !platform->Failed()) {
        planned = PlannedFrames(*show, slides.ItemCount(), format.Fps);
        platform->WaitUntil(platform->TimerDueMs());
        if (platform->Failed() || slides.CurrentIndex >= slides.LastIndex) break;
        platform->StopTimer(kAdvanceTimer);
        show->OnTimer(kAdvanceTimer);
    }
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (platform->Failed()) {
        if (Interrupted) std::fputc('\n', stderr);
        return Fail(error);
    }
    const int64_t frames = platform->Frames();
    progress.Show(frames, frames, true);
    if (!toFiles) {
        const int64_t total = frames * kTrackRate / format.Fps;
        if (format.Audio && !feedAudio(total, total)) return Fail(error);
        if (!writer.Finish(error)) return Fail(error);
    }
    std::printf("%lld frames at %d fps (%.2f s)%s%s\n", static_cast<long long>(frames), format.Fps,
                double(frames) / format.Fps, toFiles ? "" : ", ", toFiles ? "" : writer.VideoEncoderName.c_str());
    return 0;
}
