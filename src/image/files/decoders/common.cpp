#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "decode.h"
#include "parallel_rows.h"

namespace decoders {

namespace {
// Buffers given back by finished reads, kept for the next ones.
thread_local std::vector<std::vector<uint8_t>> spare;
}  // namespace

Bytes& Bytes::operator=(Bytes&& other) noexcept {
    if (this != &other) {
        Release();
        Copy = std::move(other.Copy);
        Data = Copy.empty() ? nullptr : Copy.data();
        Length = other.Length;
        other.Data = nullptr, other.Length = 0;
    }
    return *this;
}

Bytes::~Bytes() { Release(); }

void Bytes::Release() {
    if (Copy.capacity() > 0 && spare.size() < 2) spare.push_back(std::move(Copy));
    Copy = {};
    Data = nullptr, Length = 0;
}

std::vector<uint8_t> Bytes::TakeBuffer() {
    std::vector<uint8_t> buffer = std::move(Copy);
    Copy = {};
    Data = nullptr, Length = 0;
    return buffer;
}

Bytes Source::ReadAll(size_t extra) const { return ReadFirst(Size, extra); }

Bytes Source::ReadFirst(int64_t length, size_t extra) const { return ReadRange(0, std::min(length, Size), extra); }

Bytes Source::ReadRange(int64_t offset, int64_t length, size_t extra) const {
    Bytes bytes;
    if (Fd < 0 || offset < 0 || length <= 0 || length > (int64_t(1) << 31) || offset > Size - length) return bytes;
    if (!spare.empty()) {
        bytes.Copy = std::move(spare.back());
        spare.pop_back();
    }
    bytes.Copy.reserve(static_cast<size_t>(length) + extra);
    bytes.Copy.resize(static_cast<size_t>(length));
    if (!ReadInParts(offset, bytes.Copy.data(), bytes.Copy.size())) {
        bytes.Copy.clear();
        return bytes;
    }
    bytes.Data = bytes.Copy.data(), bytes.Length = bytes.Copy.size();
    return bytes;
}

bool Source::ReadInParts(int64_t offset, uint8_t* to, size_t bytes) const {
    // Copying from the system's cache is the larger part of reading a file it holds (some
    // 10 ms of one core for a 12 MB photo): a large read is made in parts side by side.
    constexpr size_t kPart = size_t(1) << 20;
    if (bytes < 4 * kPart) return ReadAt(offset, to, bytes);
    std::atomic<bool> failed{false};
    ParallelRows(int((bytes + kPart - 1) / kPart), 1, [&](int first, int end) {
        const size_t from = size_t(first) * kPart, upTo = std::min(bytes, size_t(end) * kPart);
        if (!failed.load(std::memory_order_relaxed) && !ReadAt(offset + int64_t(from), to + from, upTo - from))
            failed.store(true, std::memory_order_relaxed);
    });
    return !failed.load();
}

bool Source::ReadAt(int64_t offset, void* to, size_t bytes) const {
    auto* p = static_cast<uint8_t*>(to);
    while (bytes > 0) {
        const ssize_t n = pread(Fd, p, bytes, off_t(offset));
        if (n <= 0) return false;
        p += n, offset += n, bytes -= size_t(n);
    }
    return true;
}

size_t FileCursor::Take(void* out, size_t bytes) {
    const uint64_t size = Size();
    const size_t n = At >= size ? 0 : size_t(std::min<uint64_t>(bytes, size - At));
    if (n == 0) return 0;
    // A file cut short since its size was taken gives what it still has.
    size_t done = 0;
    auto* p = static_cast<uint8_t*>(out);
    while (done < n) {
        const ssize_t got = pread(File->Fd, p + done, n - done, off_t(At + done));
        if (got <= 0) break;
        done += size_t(got);
    }
    At += done;
    return done;
}

uint64_t FileCursor::Size() const { return File->Size > 0 ? uint64_t(File->Size) : 0; }

bool MakeTarget(const StorageDesc* storage, int32_t bitsOffset, Target& target) {
    if (!storage) return false;
    uint8_t* block = nullptr;
    if (storage->Kind == WBQ_STORAGE_HANDLE && storage->Where.Handle) block = static_cast<uint8_t*>(storage->Where.Handle->Address);
    else if (storage->Kind == WBQ_STORAGE_ADDRESS) block = static_cast<uint8_t*>(storage->Where.Address);
    if (!block || storage->Size < sizeof(BITMAPINFOHEADER) || bitsOffset < 40) return false;
    BITMAPINFOHEADER header;
    std::memcpy(&header, block, sizeof header);
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return false;
    target.Width = header.biWidth;
    target.Height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    target.BottomUp = header.biHeight > 0;
    target.BitCount = header.biBitCount;
    target.RowBytes = ((int64_t(target.BitCount) * target.Width + 31) / 32) * 4;
    if (int64_t(bitsOffset) + target.RowBytes * target.Height > int64_t(storage->Size)) return false;
    target.Bits = block + bitsOffset;
    return true;
}

namespace {
// Rows are marked before the read with a value drawn for that read, at their start and at
// the end of their pixels (padding aside, which decoders leave alone): a row that still holds
// either mark was not written, or not to its end. That costs two small writes and reads a
// row, not a pass over the picture, and a file cannot count on holding the value.
struct RowMarks {
    explicit RowMarks(const Target& target)
        : T(target), Used(size_t(std::min<int64_t>(target.RowBytes, (int64_t(target.BitCount) * target.Width + 7) / 8))),
          Length(Used >= sizeof Mark ? sizeof Mark : 0) {
        uint64_t v = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     uint64_t(reinterpret_cast<uintptr_t>(target.Bits)) ^ (++draws * 0x9E3779B97F4A7C15ull);
        v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;  // splitmix64's finish
        v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
        v ^= v >> 31;
        std::memcpy(Mark, &v, sizeof v);
    }
    // Rows narrower than a mark, where a decoded row could match it by chance, are made black
    // before the read instead (fewer than 8 bytes a row). In bands across the cores: the marks
    // are the first writes into a fresh picture, whose pages the kernel clears as they are
    // first touched (some 20-50 ms of one core for 36 MB).
    void Put() const {
        ParallelRows(T.Height, kMarkRowsPerBand, [this](int first, int end) {
            for (int y = first; y < end; ++y) {
                uint8_t* row = T.Bits + int64_t(y) * T.RowBytes;
                if (Length == 0) {
                    std::memset(row, 0, Used);
                    continue;
                }
                std::memcpy(row, Mark, Length);
                std::memcpy(row + Used - Length, Mark, Length);
            }
        });
    }
    // Rows a band marks at least: a band of a 12-megapixel picture's rows touches some 3 MB.
    static constexpr int kMarkRowsPerBand = 256;
    void BlackenUnwritten() const {
        for (int y = 0; Length && y < T.Height; ++y) {
            uint8_t* row = T.Bits + int64_t(y) * T.RowBytes;
            if (std::memcmp(row, Mark, Length) == 0 || std::memcmp(row + Used - Length, Mark, Length) == 0)
                std::memset(row, 0, Used);
        }
    }
    const Target& T;
    const size_t Used, Length;
    uint8_t Mark[8];
    static inline std::atomic<uint64_t> draws{0};
};
}  // namespace

bool ReadEveryRow(const Format& format, const Source& source, const Target& target, int scale) {
    if (scale != 8 && !format.ReadPixelsScaled) return false;
    if (!target.Bits || target.Width <= 0 || target.Height <= 0 || target.BitCount <= 0) return false;
    const RowMarks marks(target);
    marks.Put();
    const bool read = scale == 8 ? format.ReadPixels(source, target) : format.ReadPixelsScaled(source, target, scale);
    // Also when the decoder gives up: the program shows the rows it did write.
    marks.BlackenUnwritten();
    return read;
}

}  // namespace decoders
