// Camera RAW through libraw. The camera's own rendering, its embedded preview, is shown when
// it is large enough; otherwise the sensor data is demosaiced at half size (one pixel per
// 2 x 2 block of the sensor: quick, and still larger than a screen for any camera since
// 2005). The decoder does not know the view it decodes for, so "large enough" is a rule
// about the file: a JPEG or 8-bit RGB preview of at least kPreviewLongSide pixels on its
// long side, or at least as large as the half-size picture. The camera's orientation is
// applied either way.
//
// The common decoder sees TIFF-structured RAW files (DNG, NEF, CR2, ARW, PEF) with the
// same first bytes as plain TIFFs; TiffOrRawFormat sends such a file to libraw only when
// its first directory says it is a camera's raw file (see CameraRawInTiff), and to libtiff
// otherwise, or when libraw refuses it.
//
// libraw itself runs in a child process (see InChild): its crashes on damaged files are
// refused pictures.
#include <fcntl.h>
#include <libraw/libraw.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "decode.h"
#include "library_limits.h"
#include "raw_kind.h"

namespace decoders {
namespace {

constexpr int kPreviewLongSide = 1920;
// Sensor data takes at least a byte of the file for every 64 pixels.
constexpr int64_t kPixelsPerByte = 64;
// libraw refuses files whose raw buffers would take more.
constexpr unsigned kMaxRawMemoryMb = 1024;
// libraw's own stop (its progress callback) for a file that keeps it busy; the child process
// it runs in is ended a little later (kChildLimitMs).
constexpr auto kBudget = std::chrono::seconds(7);

bool Probe(const uint8_t* h, size_t n) { return TiffMagic(h, n) || RawOnlyMagic(h, n); }

// libraw's rotation code (dcraw's "flip") as an EXIF orientation.
int OrientationOfFlip(int flip) {
    static constexpr int orientation[8] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip <= 7 ? orientation[flip] : 1;
}

void Quiet(void*, const char*, const int) {}

int Cancel(void* data, enum LibRaw_progress, int, int) {
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(data) ? 1 : 0;
}

// libraw with its preview's whereabouts: the preview's bytes are taken from the file here,
// not through libraw's unpack_thumb, which in libraw 0.20 writes past its buffer on some
// damaged files (and reads previews that this decoder does not show anyway).
class PreviewRaw : public LibRaw {
public:
    PreviewRaw() : LibRaw(LIBRAW_OPTIONS_NONE) {}
    enum Kind { kNone, kJpeg, kRgb };
    Kind PreviewKind() const {
        if (write_thumb == &PreviewRaw::jpeg_thumb) return kJpeg;
        // 8-bit samples, three of them (libraw keeps bits | samples << 5).
        if (write_thumb == &PreviewRaw::ppm_thumb && libraw_internal_data.unpacker_data.thumb_misc == (8 | 3 << 5)) return kRgb;
        return kNone;
    }
    int64_t PreviewOffset() const { return libraw_internal_data.internal_data.toffset; }
};

struct Plan {
    bool Preview = false;
    int Width = 0, Height = 0;  // as delivered
    int Orientation = 1;        // the preview's, applied by us; libraw turns a demosaic itself
};

// One file opened in libraw; every call catches what libraw might throw.
class Raw {
public:
    explicit Raw(const Bytes& d) : Data(d) {
        try {
            Lib.reset(new (std::nothrow) PreviewRaw());
        } catch (...) {
            Lib.reset();
        }
    }

    // Opens the file and decides how it is shown.
    bool MakePlan(Plan& plan) {
        if (!Lib || Data.empty()) return false;
        try {
            Deadline = std::chrono::steady_clock::now() + kBudget;
            Lib->set_progress_handler(Cancel, &Deadline);
            Lib->set_dataerror_handler(Quiet, nullptr);
            libraw_output_params_t& o = Lib->imgdata.params;
            o.max_raw_memory_mb = kMaxRawMemoryMb;
            o.half_size = 1;
            o.output_bps = 8;
            o.use_camera_wb = 1;
            if (Lib->open_buffer(const_cast<uint8_t*>(Data.data()), Data.size()) != LIBRAW_SUCCESS) return false;
            const libraw_image_sizes_t& s = Lib->imgdata.sizes;
            if (!SaneSize(s.width, s.height)) return false;
            plan.Orientation = OrientationOfFlip(s.flip);
            const int halfLong = (std::max<int>(s.width, s.height) + 1) / 2;
            int w = 0, h = 0;
            if (PreviewSize(w, h) && std::max(w, h) >= std::min(kPreviewLongSide, halfLong)) {
                plan.Preview = true;
                plan.Width = SwapsSides(plan.Orientation) ? h : w;
                plan.Height = SwapsSides(plan.Orientation) ? w : h;
                return true;
            }
            // The sensor data: bounded before libraw unpacks it.
            if (!WithinWork(s.raw_width, s.raw_height, int64_t(Data.size()), kPixelsPerByte)) return false;
            Plain = true;
            return true;
        } catch (...) {
            return false;
        }
    }

    // The size of the half-size demosaic, as delivered; the file cannot be decoded after.
    bool DemosaicSize(Plan& plan) {
        try {
            if (Lib->adjust_sizes_info_only() != LIBRAW_SUCCESS) return false;
            plan.Width = Lib->imgdata.sizes.iwidth, plan.Height = Lib->imgdata.sizes.iheight;
            return SaneSize(plan.Width, plan.Height);
        } catch (...) {
            return false;
        }
    }

    bool WritePreview(const Plan& plan, const Target& t) {
        int w = 0, h = 0;
        if (!PreviewSize(w, h) || t.Width != plan.Width || t.Height != plan.Height) return false;
        std::unique_ptr<uint8_t[]> bgr(new (std::nothrow) uint8_t[size_t(w) * size_t(h) * 3]);
        if (!bgr) return false;
        if (Kind == PreviewRaw::kJpeg) {
            tjhandle tj = tjInitDecompress();
            const bool failed = !tj || tjDecompress2(tj, Preview, static_cast<unsigned long>(PreviewBytes), bgr.get(), w,
                                                     w * 3, h, TJPF_BGR, 0) != 0;
            const bool fatal = failed && (!tj || tjGetErrorCode(tj) == TJERR_FATAL);
            if (tj) tjDestroy(tj);
            if (fatal) return false;
        } else {
            for (size_t i = 0; i < size_t(w) * size_t(h); ++i)
                bgr[3 * i] = Preview[3 * i + 2], bgr[3 * i + 1] = Preview[3 * i + 1], bgr[3 * i + 2] = Preview[3 * i];
        }
        WriteOriented(bgr.get(), w, h, int64_t(w) * 3, plan.Orientation, t);
        return true;
    }

    bool WriteDemosaic(const Target& t) {
        try {
            if (!Plain || Lib->unpack() != LIBRAW_SUCCESS || Lib->dcraw_process() != LIBRAW_SUCCESS) return false;
            int error = 0;
            libraw_processed_image_t* image = Lib->dcraw_make_mem_image(&error);
            if (!image) return false;
            const bool fits = image->type == LIBRAW_IMAGE_BITMAP && image->bits == 8 &&
                              (image->colors == 3 || image->colors == 1) && image->width == t.Width &&
                              image->height == t.Height &&
                              image->data_size >= size_t(image->width) * image->height * image->colors;
            if (fits) {
                const int c = image->colors;
                for (int y = 0; y < t.Height; ++y) {
                    const uint8_t* in = image->data + size_t(y) * size_t(t.Width) * size_t(c);
                    uint8_t* out = t.Row(y);
                    for (int x = 0; x < t.Width; ++x, in += c, out += 3)
                        out[0] = in[c - 1], out[1] = in[c / 2], out[2] = in[0];
                }
            }
            LibRaw::dcraw_clear_mem(image);
            return fits;
        } catch (...) {
            return false;
        }
    }

private:
    // The embedded preview's size, found on first use; false when there is none that can be
    // shown (a JPEG that TurboJPEG reads, or 8-bit RGB lying in one piece).
    bool PreviewSize(int& w, int& h) {
        if (!PreviewTried) {
            PreviewTried = true;
            PreviewOk = FindPreview();
        }
        w = PreviewWidth, h = PreviewHeight;
        return PreviewOk;
    }

    bool FindPreview() {
        Kind = Lib->PreviewKind();
        const int64_t offset = Lib->PreviewOffset();
        const uint64_t length = Lib->imgdata.thumbnail.tlength;
        if (Kind == PreviewRaw::kNone || offset <= 0 || uint64_t(offset) >= Data.size() || length == 0 ||
            length > Data.size() - uint64_t(offset))
            return false;
        Preview = Data.data() + offset, PreviewBytes = size_t(length);
        if (Kind == PreviewRaw::kRgb) {
            PreviewWidth = Lib->imgdata.thumbnail.twidth, PreviewHeight = Lib->imgdata.thumbnail.theight;
            return SaneSize(PreviewWidth, PreviewHeight) && length == uint64_t(PreviewWidth) * PreviewHeight * 3;
        }
        if (PreviewBytes < 4 || Preview[0] != 0xFF || Preview[1] != 0xD8) return false;
        tjhandle tj = tjInitDecompress();
        int sub = 0, space = 0;
        const bool read = tj && tjDecompressHeader3(tj, Preview, static_cast<unsigned long>(PreviewBytes), &PreviewWidth,
                                                    &PreviewHeight, &sub, &space) == 0;
        if (tj) tjDestroy(tj);
        // A JPEG that claims far more pixels than its bytes can hold is damaged.
        return read && WithinWork(PreviewWidth, PreviewHeight, int64_t(PreviewBytes), 1024);
    }

    const Bytes& Data;
    std::unique_ptr<PreviewRaw> Lib;
    std::chrono::steady_clock::time_point Deadline;
    bool PreviewTried = false, PreviewOk = false, Plain = false;
    PreviewRaw::Kind Kind = PreviewRaw::kNone;
    const uint8_t* Preview = nullptr;  // in Data
    size_t PreviewBytes = 0;
    int PreviewWidth = 0, PreviewHeight = 0;
};

// libraw 0.20 crashes on some damaged files (its TIFF parser and thumbnail reader write and
// read outside their buffers; found by fuzzing), and no check of ours can tell such a file
// beforehand. So libraw runs in a child process: a crash there, or a file that keeps it busy
// past kChildLimit, is a refused picture, and the show goes on. The child writes its answer
// into memory shared with us; the parent never runs libraw itself (libgomp, libraw's
// threads, cannot be used in a child once the parent has used it).
constexpr int kChildLimitMs = 8000;

struct Answer {
    int32_t Done;  // 1 when the child finished its work
    int32_t Width, Height;
};

// Runs `work` (which fills the answer and the bytes after it) in a child; true when it
// finished in time and said so.
template <typename Work>
bool InChild(size_t extraBytes, Work work, Answer*& answer) {
    const size_t bytes = sizeof(Answer) + extraBytes;
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    answer = static_cast<Answer*>(shared);
    if (!RawInChildProcess) {
        answer->Done = work(*answer, reinterpret_cast<uint8_t*>(answer + 1)) ? 1 : 0;
        if (answer->Done == 1) return true;
        munmap(shared, bytes);
        answer = nullptr;
        return false;
    }
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        munmap(shared, bytes);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The child dies with the thread that waits for it: a program that ends while a
        // picture is still being read (the show's background read) leaves no child behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        close(pipe[0]);
        // On a thread of its own: the forking thread may lead an OpenMP team of the parent's
        // (the MIDI synthesiser runs them), whose threads the fork did not copy; libraw's own
        // teams would wait for them for ever. A new thread starts with no team.
        answer->Done = 0;
        try {
            std::thread worker([&] { answer->Done = work(*answer, reinterpret_cast<uint8_t*>(answer + 1)) ? 1 : 0; });
            worker.join();
        } catch (...) {
        }
        _exit(0);  // no atexit handlers, no stdio flushing of the parent's buffers
    }
    close(pipe[1]);
    bool finished = false;
    if (child > 0) {
        // The pipe's end closes when the child ends, however it ends.
        pollfd end{pipe[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildLimitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const int ready = left.count() > 0 ? poll(&end, 1, int(left.count())) : 0;
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) kill(child, SIGKILL);
            break;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && answer->Done == 1;
    }
    close(pipe[0]);
    if (!finished) {
        munmap(shared, bytes);
        answer = nullptr;
    }
    return finished;
}

void Release(Answer* answer, size_t extraBytes) {
    if (answer) munmap(answer, sizeof(Answer) + extraBytes);
}

bool ReadRawHeader(const Bytes& d, Info& info) {
    Answer* answer = nullptr;
    const bool ok = InChild(0, [&](Answer& a, uint8_t*) {
        Raw raw(d);
        Plan plan;
        if (!raw.MakePlan(plan) || (!plan.Preview && !raw.DemosaicSize(plan))) return false;
        a.Width = plan.Width, a.Height = plan.Height;
        return true;
    }, answer);
    if (!ok) return false;
    info.Type = ZISM_24BIT;
    info.Width = answer->Width;
    info.Height = answer->Height;
    Release(answer, 0);
    return SaneSize(info.Width, info.Height);
}

bool ReadRawPixels(const Bytes& d, const Target& t) {
    if (t.BitCount != 24 || !SaneSize(t.Width, t.Height)) return false;
    const size_t rowBytes = size_t(t.Width) * 3, bytes = rowBytes * size_t(t.Height);
    Answer* answer = nullptr;
    const bool ok = InChild(bytes, [&](Answer&, uint8_t* pixels) {
        Raw raw(d);
        Plan plan;
        Target packed = t;  // the same picture, top-down and packed, in the shared memory
        packed.Bits = pixels, packed.RowBytes = int64_t(rowBytes), packed.BottomUp = false;
        if (!raw.MakePlan(plan)) return false;
        return plan.Preview ? raw.WritePreview(plan, packed) : raw.WriteDemosaic(packed);
    }, answer);
    if (!ok) return false;
    const auto* pixels = reinterpret_cast<const uint8_t*>(answer + 1);
    for (int y = 0; y < t.Height; ++y) std::memcpy(t.Row(y), pixels + size_t(y) * rowBytes, rowBytes);
    Release(answer, bytes);
    return true;
}

bool ReadHeader(const Source& source, Info& info) { return ReadRawHeader(source.ReadAll(), info); }
bool ReadPixels(const Source& source, const Target& t) { return ReadRawPixels(source.ReadAll(), t); }

// The common decoder's entry for TIFF-structured files and the raw-only containers.
bool GoesToLibraw(const Bytes& d) { return decoders::GoesToLibraw(d.data(), d.size()); }

bool EitherHeader(const Source& source, Info& info) {
    {
        const Bytes d = source.ReadAll();
        if (GoesToLibraw(d) && ReadRawHeader(d, info)) return true;
        if (!TiffMagic(d.data(), d.size())) return false;
    }
    info = Info();
    return TiffFormat().ReadHeader(source, info);
}

bool EitherPixels(const Source& source, const Target& t) {
    {
        const Bytes d = source.ReadAll();
        // Should libraw fail here after reading the header, libtiff refuses the picture
        // libraw sized.
        if (GoesToLibraw(d) && ReadRawPixels(d, t)) return true;
        if (!TiffMagic(d.data(), d.size())) return false;
    }
    return TiffFormat().ReadPixels(source, t);
}
}  // namespace

namespace {
// libraw delivers sRGB; TIFF pictures say what libtiff finds.
bool EitherColour(const Source& source, ColourDescription& colour) {
    {
        const Bytes d = source.ReadAll();
        if (GoesToLibraw(d)) {
            colour = ColourDescription();
            return true;
        }
        if (!TiffMagic(d.data(), d.size())) return false;
    }
    return TiffFormat().ReadColour(source, colour);
}
}  // namespace

bool RawInChildProcess = true;

const Format& RawFormat() {
    static const Format format{"raw", Probe, ReadHeader, ReadPixels};
    return format;
}

const Format& TiffOrRawFormat() {
    static const Format format{"tiff", Probe, EitherHeader, EitherPixels, nullptr, nullptr, EitherColour};
    return format;
}

const char* TiffOrRawName(const Source& source) {
    const Bytes d = source.ReadAll();
    Info info;
    return GoesToLibraw(d) && ReadRawHeader(d, info) ? "raw" : "tiff";
}

}  // namespace decoders
