// Camera RAW through libraw. The camera's own rendering, its embedded preview, is shown when
// it is large enough; otherwise the sensor data is demosaiced at half size (one pixel per
// 2 x 2 block of the sensor: quick, and still larger than a screen for any camera since
// 2005). The decoder does not know the view it decodes for, so "large enough" is a rule
// about the file: a JPEG or 8-bit RGB preview of at least kPreviewLongSide pixels on its
// long side, or at least as large as the half-size picture. The camera's orientation is
// applied either way.
//
// libraw itself runs in a child process (see InChild): its crashes on damaged files are
// refused pictures. It runs there once a file to find out how the file is shown (the plan:
// where its preview lies, of what kind and size, or the size of the demosaiced picture),
// and the plan is kept for the next calls on the same file. A JPEG preview is then read
// here, from its place in the file, by the JPEG route (jpeg_embedded.h), at the reduced
// size the view needs (1/2, 1/4, 1/8) or whole; an RGB preview is copied from the file. Only
// the demosaic runs libraw a second time, in a child again.
#include <fcntl.h>
#include <libraw/libraw.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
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
#include "file_stamp.h"
#include "jpeg_embedded.h"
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
// Files larger than this are not read (as for every whole-file read).
constexpr int64_t kMaxFileBytes = int64_t(1) << 31;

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

// How a file is shown. Plain data: it comes back from the child through shared memory.
struct Plan {
    enum Kind : int32_t { kDemosaic, kJpeg, kRgb };
    Kind Show = kDemosaic;
    // A preview: its own size, before the orientation is applied. The demosaic: the
    // picture's size as delivered (libraw turns it itself).
    int32_t Width = 0, Height = 0;
    int32_t Orientation = 1;  // a preview's, applied by us
    int64_t Offset = 0, Length = 0;  // a preview's bytes in the file
};

// libraw with its preview's whereabouts: the preview's bytes are taken from the file, not
// through libraw's unpack_thumb, which in libraw 0.20 writes past its buffer on some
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

// The file mapped into the child's memory for libraw, which reads it as a buffer: only the
// parts libraw reads are read. Private and writable, as a buffer of our own would be. A file
// cut short under the mapping faults in the child, which is a refused picture.
class Mapping {
public:
    explicit Mapping(const Source& file) {
        if (file.Fd < 0 || file.Size <= 0 || file.Size > kMaxFileBytes) return;
        void* at = mmap(nullptr, size_t(file.Size), PROT_READ | PROT_WRITE, MAP_PRIVATE, file.Fd, 0);
        if (at != MAP_FAILED) Data = static_cast<uint8_t*>(at), Size = size_t(file.Size);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (Data) munmap(Data, Size);
    }
    uint8_t* Data = nullptr;
    size_t Size = 0;
};

// One file opened in libraw; every call catches what libraw might throw.
class Raw {
public:
    Raw(const Source& file, const Mapping& data) : File(file), Data(data) {
        try {
            Lib.reset(new (std::nothrow) PreviewRaw());
        } catch (...) {
            Lib.reset();
        }
    }

    // Opens the file and decides how it is shown.
    bool MakePlan(Plan& plan) {
        if (!Lib || !Data.Data) return false;
        try {
            Deadline = std::chrono::steady_clock::now() + kBudget;
            Lib->set_progress_handler(Cancel, &Deadline);
            Lib->set_dataerror_handler(Quiet, nullptr);
            libraw_output_params_t& o = Lib->imgdata.params;
            o.max_raw_memory_mb = kMaxRawMemoryMb;
            o.half_size = 1;
            o.output_bps = 8;
            o.use_camera_wb = 1;
            if (Lib->open_buffer(Data.Data, Data.Size) != LIBRAW_SUCCESS) return false;
            const libraw_image_sizes_t& s = Lib->imgdata.sizes;
            if (!SaneSize(s.width, s.height)) return false;
            plan = Plan();
            plan.Orientation = OrientationOfFlip(s.flip);
            const int halfLong = (std::max<int>(s.width, s.height) + 1) / 2;
            if (FindPreview(plan) && std::max(plan.Width, plan.Height) >= std::min(kPreviewLongSide, halfLong))
                return true;
            // The sensor data: bounded before libraw unpacks it.
            plan.Show = Plan::kDemosaic, plan.Width = plan.Height = 0, plan.Offset = plan.Length = 0;
            if (!WithinWork(s.raw_width, s.raw_height, int64_t(Data.Size), kPixelsPerByte)) return false;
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
    // The embedded preview that can be shown, into the plan: a JPEG that the JPEG route
    // reads, or 8-bit RGB lying in one piece. False when there is none.
    bool FindPreview(Plan& plan) {
        const PreviewRaw::Kind kind = Lib->PreviewKind();
        const int64_t offset = Lib->PreviewOffset();
        const uint64_t length = Lib->imgdata.thumbnail.tlength;
        if (kind == PreviewRaw::kNone || offset <= 0 || uint64_t(offset) >= Data.Size || length == 0 ||
            length > Data.Size - uint64_t(offset))
            return false;
        plan.Offset = offset, plan.Length = int64_t(length);
        const uint8_t* preview = Data.Data + offset;
        if (kind == PreviewRaw::kRgb) {
            plan.Show = Plan::kRgb;
            plan.Width = Lib->imgdata.thumbnail.twidth, plan.Height = Lib->imgdata.thumbnail.theight;
            return SaneSize(plan.Width, plan.Height) && length == uint64_t(plan.Width) * uint64_t(plan.Height) * 3;
        }
        if (length < 4 || preview[0] != 0xFF || preview[1] != 0xD8) return false;
        plan.Show = Plan::kJpeg;
        Info own;
        if (!ReadEmbeddedJpegHeader(File, plan.Offset, plan.Length, 1, 8, own)) return false;
        plan.Width = own.Width, plan.Height = own.Height;
        // A JPEG that claims far more pixels than its bytes can hold is damaged.
        return WithinWork(plan.Width, plan.Height, plan.Length, 1024);
    }

    const Source& File;
    const Mapping& Data;
    std::unique_ptr<PreviewRaw> Lib;
    std::chrono::steady_clock::time_point Deadline;
    bool Plain = false;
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
    Plan Found;
};

// Runs `work` (which fills the answer and the bytes after it) in a child; true when it
// finished in time and said so. `ran` (optional): whether the work ran at all, so that its
// answer, whatever it is, tells of the file (not of the memory or processes left here).
template <typename Work>
bool InChild(size_t extraBytes, Work work, Answer*& answer, bool* ran = nullptr) {
    if (ran) *ran = false;
    const size_t bytes = sizeof(Answer) + extraBytes;
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return false;
    answer = static_cast<Answer*>(shared);
    if (ran) *ran = true;
    if (!RawInChildProcess) {
        answer->Done = work(*answer, reinterpret_cast<uint8_t*>(answer + 1)) ? 1 : 0;
        if (answer->Done == 1) return true;
        munmap(shared, bytes);
        answer = nullptr;
        return false;
    }
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        if (ran) *ran = false;
        munmap(shared, bytes);
        return false;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (ran) *ran = child >= 0;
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

// The plan of the last file planned on this thread, libraw's refusals included: a read asks
// for the header several times (its own size, the reduced sizes, the palette) and then for
// the rows, and libraw runs once for all of them. The file is known by its stamp
// (file_stamp.h); a file rewritten in place within the times' resolution could still match,
// so the rows are read from the file as it is, and a preview that no longer parses as it
// did is refused.
struct KnownFile {
    bool Valid = false;
    FileStamp Stamp;
    bool Readable = false;
    Plan Found;
};
thread_local KnownFile known;

bool PlanOf(const Source& source, Plan& plan) {
    if (source.Fd < 0 || source.Size <= 0) return false;
    FileStamp now;
    const bool stamped = StampOf(source, now);
    if (stamped && known.Valid && known.Stamp == now) {
        plan = known.Found;
        return known.Readable;
    }
    Answer* answer = nullptr;
    bool ran = false;
    const bool ok = InChild(0, [&](Answer& a, uint8_t*) {
        const Mapping data(source);
        Raw raw(source, data);
        Plan found;
        if (!raw.MakePlan(found) || (found.Show == Plan::kDemosaic && !raw.DemosaicSize(found))) return false;
        a.Found = found;
        return true;
    }, answer, &ran);
    if (ok) plan = answer->Found;
    Release(answer, 0);
    // A child that could not be started says nothing of the file: the next call tries again.
    if (ran) known = {stamped, now, ok, ok ? plan : Plan()};
    return ok;
}

// The picture's size as delivered, at `scale` eighths; false for a scale the plan does not
// read (only a JPEG preview is read at reduced sizes).
bool DeliveredSize(const Plan& plan, int scale, int& width, int& height) {
    if (scale != 8 && (plan.Show != Plan::kJpeg || (scale != 1 && scale != 2 && scale != 4))) return false;
    if (plan.Show == Plan::kDemosaic) {
        width = plan.Width, height = plan.Height;
    } else {
        const int w = ScaledSide(plan.Width, scale), h = ScaledSide(plan.Height, scale);
        width = SwapsSides(plan.Orientation) ? h : w;
        height = SwapsSides(plan.Orientation) ? w : h;
    }
    return SaneSize(width, height);
}

bool ReadRawHeaderScaled(const Source& source, Info& info, int scale) {
    Plan plan;
    int width = 0, height = 0;
    if (!PlanOf(source, plan) || !DeliveredSize(plan, scale, width, height)) return false;
    info.Type = ZISM_24BIT;
    info.Width = width, info.Height = height;
    return true;
}

// An 8-bit RGB preview, copied from the file and turned.
bool WriteRgbPreview(const Source& source, const Plan& plan, const Target& t) {
    if (!SaneSize(plan.Width, plan.Height) || plan.Length != int64_t(plan.Width) * plan.Height * 3) return false;
    Bytes bytes = source.ReadRange(plan.Offset, plan.Length);
    std::vector<uint8_t> rgb = bytes.TakeBuffer();
    if (int64_t(rgb.size()) != plan.Length) return false;
    for (size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
    WriteOriented(rgb.data(), plan.Width, plan.Height, int64_t(plan.Width) * 3, plan.Orientation, t);
    return true;
}

// The sensor data demosaiced in a child, which opens the file in libraw again.
bool WriteDemosaic(const Source& source, const Target& t) {
    const size_t rowBytes = size_t(t.Width) * 3, bytes = rowBytes * size_t(t.Height);
    Answer* answer = nullptr;
    const bool ok = InChild(bytes, [&](Answer&, uint8_t* pixels) {
        const Mapping data(source);
        Raw raw(source, data);
        Plan plan;
        Target packed = t;  // the same picture, top-down and packed, in the shared memory
        packed.Bits = pixels, packed.RowBytes = int64_t(rowBytes), packed.BottomUp = false;
        return raw.MakePlan(plan) && plan.Show == Plan::kDemosaic && raw.WriteDemosaic(packed);
    }, answer);
    if (!ok) return false;
    const auto* pixels = reinterpret_cast<const uint8_t*>(answer + 1);
    for (int y = 0; y < t.Height; ++y) std::memcpy(t.Row(y), pixels + size_t(y) * rowBytes, rowBytes);
    Release(answer, bytes);
    return true;
}

bool ReadRawPixelsScaled(const Source& source, const Target& t, int scale) {
    Plan plan;
    int width = 0, height = 0;
    if (t.BitCount != 24 || !PlanOf(source, plan) || !DeliveredSize(plan, scale, width, height) ||
        t.Width != width || t.Height != height)
        return false;
    switch (plan.Show) {
        case Plan::kJpeg: return ReadEmbeddedJpegPixels(source, plan.Offset, plan.Length, plan.Orientation, scale, t);
        case Plan::kRgb: return WriteRgbPreview(source, plan, t);
        case Plan::kDemosaic: return WriteDemosaic(source, t);
    }
    return false;
}

bool ReadHeader(const Source& source, Info& info) { return ReadRawHeaderScaled(source, info, 8); }
bool ReadPixels(const Source& source, const Target& t) { return ReadRawPixelsScaled(source, t, 8); }
}  // namespace

bool RawInChildProcess = true;

const Format& RawFormat() {
    static const Format format{"raw", Probe, ReadHeader, ReadPixels, ReadRawHeaderScaled, ReadRawPixelsScaled};
    return format;
}

}  // namespace decoders
