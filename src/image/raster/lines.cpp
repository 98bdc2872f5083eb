// One-pixel lines of one pixel value, and filled ellipses made of such lines.
#include <algorithm>
#include <cstring>

#include "span_buffer.h"
#include "zism.h"

namespace {
// A buffer of `count` pixels of the value, in the picture's packed format.
bool FillPixels(uint8_t* buffer, int64_t count, int bits, uint32_t value, uint32_t high) {
    const int64_t bytes = PackedRowBytes(bits, count);
    switch (bits) {
        case 1: std::memset(buffer, value ? 0xFF : 0x00, size_t(bytes)); return true;
        case 4: std::memset(buffer, int((value & 0x0F) * 0x11), size_t(bytes)); return true;
        case 8: std::memset(buffer, int(value & 0xFF), size_t(bytes)); return true;
        default: break;
    }
    uint8_t pixel[6] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24),
                        uint8_t(high), uint8_t(high >> 8)};
    const int size = bits / 8;
    if (size < 2 || size > 6) return false;
    for (int64_t i = 0; i < count; ++i) std::memcpy(buffer + i * size, pixel, size_t(size));
    return true;
}

int64_t ISqrt(__int128 v) {
    if (v <= 0) return 0;
    int64_t r = int64_t(__builtin_sqrtl((long double)v));
    while (__int128(r) * r > v) --r;
    while (__int128(r + 1) * (r + 1) <= v) ++r;
    return r;
}
}  // namespace

bool ZIsm::HLine(int x0, int x1, int y, uint32_t value, uint32_t high) {
    if (!HasPicture()) return false;
    if (!WrapOn) {
        if (y < 0 || y >= Height || x0 >= Width() || x1 < 0) return true;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, Width() - 1);
    }
    if (x1 < x0) return true;
    const int64_t count = int64_t(x1) - x0 + 1;
    SpanBuffer line(PackedRowBytes(BitCount(), count) + 8);
    if (!line.Data || !FillPixels(line.Data, count, BitCount(), value, high)) return false;
    WriteSpan(x0, x1, y, line.Data);
    return true;
}

bool ZIsm::VLine(int x, int y0, int y1, uint32_t value, uint32_t high) {
    if (!HasPicture()) return false;
    if (y1 < y0) return true;
    const int64_t count = int64_t(y1) - y0 + 1;
    SpanBuffer line(PackedRowBytes(BitCount(), count) + 8);
    if (!line.Data || !FillPixels(line.Data, count, BitCount(), value, high)) return false;
    WriteColumn(x, y0, y1, line.Data);
    return true;
}

bool ZIsm::FillEllipse(const ZRect* rect, uint32_t value, uint32_t high) {
    if (!HasPicture()) return false;
    const ZRect r = rect ? *rect : ZRect{0, 0, Width(), Height};
    const int64_t w = r.Width(), h = r.Height();
    if (w <= 0 || h <= 0) return true;
    if (h == 1) return HLine(r.left, r.right - 1, r.top, value, high);
    if (w == 1) return VLine(r.left, r.top, r.bottom - 1, value, high);
    // In doubled coordinates the centre of pixel (i, j) of the rectangle lies at
    // (2i + 1 - w, 2j + 1 - h) from the ellipse's centre, and it is inside when
    // dx^2 h^2 + dy^2 w^2 <= w^2 h^2. Each row pair gets the smallest inset a that is.
    for (int64_t b = 0; b <= (h - 1) / 2; ++b) {
        const int64_t dy = h - 1 - 2 * b;
        const __int128 room = __int128(w) * w * h * h - __int128(dy) * dy * w * w;
        if (room < 0) continue;
        const int64_t dx = ISqrt(room / (__int128(h) * h));  // largest |dx| inside, doubled units
        int64_t a = (w - 1 - dx + 1) / 2;                    // 2a >= w - 1 - dx
        if (a < 0) a = 0;
        if (2 * a > w - 1) continue;
        const int left = int(r.left + a), right = int(r.right - a - 1);
        HLine(left, right, int(r.top + b), value, high);
        if (r.bottom - b - 1 != r.top + b) HLine(left, right, int(r.bottom - b - 1), value, high);
    }
    return true;
}
