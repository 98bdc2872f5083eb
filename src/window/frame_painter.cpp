#include "frame_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <vector>

#include "parallel_rows.h"

namespace {
QRect ToQRect(const ZRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Blue, green, red triples into frame pixels (0xFFRRGGBB). Each pixel but the last is
// read as four bytes, the fourth being the next pixel's blue, which the alpha replaces.
void ExpandRowScalar(const uint8_t* bgr, QRgb* out, int n) {
    static_assert(std::endian::native == std::endian::little, "frame pixels are read as little-endian words");
    if (n <= 0) return;
    for (int i = 0; i < n - 1; ++i) {
        uint32_t v;
        std::memcpy(&v, bgr + 3 * i, 4);
        out[i] = v | 0xFF000000u;
    }
    const uint8_t* last = bgr + 3 * (n - 1);
    out[n - 1] = 0xFF000000u | uint32_t(last[2]) << 16 | uint32_t(last[1]) << 8 | last[0];
}

#if defined(__x86_64__)
// Four pixels a shuffle; the frame is written past the cache, since a frame at screen size
// is larger than the cache and is read next by the copy to the window.
__attribute__((target("ssse3"))) void ExpandRowSsse3(const uint8_t* bgr, QRgb* out, int n) {
    int i = 0;
    while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) ++i;
    ExpandRowScalar(bgr, out, std::min(i, n));
    const __m128i shuffle = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    // Each load reads 16 bytes for 12: stop while 4 bytes remain past the group.
    for (; i + 6 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgr + 3 * i));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(_mm_shuffle_epi8(v, shuffle), alpha));
    }
    _mm_sfence();
    ExpandRowScalar(bgr + 3 * i, out + i, n - i);
}
#endif

void ExpandRow(const uint8_t* bgr, QRgb* out, int n) {
#if defined(__x86_64__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) return ExpandRowSsse3(bgr, out, n);
#endif
    ExpandRowScalar(bgr, out, n);
}

// The rows of `r` as fn(first, end) for frame rows [first, end), in bands run across the
// cores; a band holds at least kBandBytes of frame, so that waking a thread for it pays.
// With `banded` false, one call on this thread.
constexpr int kBandBytes = 256 << 10;
template <typename Fn>
void InBands(const QRect& r, const Fn& fn, bool banded = true) {
    if (!banded) return fn(r.top(), r.top() + r.height());
    ParallelRows(r.height(), std::max(1, kBandBytes / std::max(r.width() * 4, 1)),
                 [&](int first, int end) { fn(r.top() + first, r.top() + end); });
}

// Pictures of fewer than 8 bits a pixel are read through their one scratch row: their
// rows are not for several threads at a time.
bool ReadableInBands(const ZIsm& picture) { return picture.BitCount() >= 8; }

// Row y of the frame. The bits are taken once on the calling thread: QImage::bits()
// is not to be called from the bands at the same time.
struct FrameRows {
    explicit FrameRows(QImage& frame) : Bits(frame.bits()), Stride(frame.bytesPerLine()) {}
    QRgb* operator()(int y) const { return reinterpret_cast<QRgb*>(Bits + Stride * y); }
    uchar* Bits;
    qsizetype Stride;
};

// The pixels of row y of a 24-bit picture, or none when the block does not hold them.
const uint8_t* Row24(const ZIsm& picture, int y) {
    const bool bottomUp = picture.Header->biHeight > 0;
    const int64_t row = bottomUp ? int64_t(picture.Height - 1 - y) : y;
    return picture.DataBlock->GetPointer(picture.BitsOffset + row * picture.RowBytes, int64_t(picture.Width()) * 3);
}
}  // namespace

QImage MakeFrame(int width, int height) {
    QImage frame(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    // Black (what fill(Qt::black) writes), in bands across the cores: the first touch of a
    // screen's worth of fresh memory is most of what making the frame costs, some 10 ms on
    // one core before the first picture can show.
    uchar* const bits = frame.bits();
    const qsizetype rowBytes = frame.bytesPerLine();
    const int pixels = frame.width();
    ParallelRows(frame.height(), std::max(1, kBandBytes / std::max(pixels * 4, 1)), [&](int first, int end) {
        for (int y = first; y < end; ++y) std::fill_n(reinterpret_cast<uint32_t*>(bits + y * rowBytes), pixels, 0xFF000000u);
    });
    return frame;
}

void DrawPictureInto(QImage& frame, const QRegion& clip, const ZIsm& picture, const ZRect& at) {
    if (!picture.HasPicture() || !picture.DataBlock) return;
    const QRect source(at.left, at.top, std::min(at.Width(), picture.Width()), std::min(at.Height(), picture.Height));
    const QRegion area = clip.intersected(source).intersected(frame.rect());
    const bool direct = picture.BitCount() == 24;
    const FrameRows rows(frame);
    for (const QRect& r : area) {
        const int x0 = r.left() - at.left, n = r.width();
        InBands(r, [&](int first, int end) {
            std::vector<uint8_t> buffer(direct ? 0 : size_t(n) * 3 + 8);
            for (int y = first; y < end; ++y) {
                const int sy = y - at.top;
                const uint8_t* bgr = nullptr;
                if (direct) {
                    if (const uint8_t* row = Row24(picture, sy)) bgr = row + 3 * x0;
                } else if (picture.ReadSpanRGB(x0, x0 + n - 1, sy, buffer.data())) {
                    bgr = buffer.data();
                }
                if (bgr) ExpandRow(bgr, rows(y) + r.left(), n);
            }
        }, ReadableInBands(picture));
    }
}

void TilePictureInto(QImage& frame, const QRegion& clip, const ZIsm& picture, const ZRect& rect) {
    if (!picture.HasPicture()) return;
    const QRegion area = clip.intersected(ToQRect(rect)).intersected(frame.rect());
    const FrameRows rows(frame);
    for (const QRect& r : area) {
        const int x0 = r.left() - rect.left;
        InBands(r, [&](int first, int end) {
            std::vector<uint8_t> buffer(size_t(r.width()) * 3 + 8);
            for (int y = first; y < end; ++y) {
                // Wrapped reading repeats the picture from (0, 0) at the rectangle's corner.
                if (picture.ReadSpanRGB(x0, x0 + r.width() - 1, y - rect.top, buffer.data()))
                    ExpandRow(buffer.data(), rows(y) + r.left(), r.width());
            }
        }, ReadableInBands(picture));
    }
}

void FillInto(QImage& frame, const QRegion& clip, const ZRect& rect, uint32_t colourRef) {
    const QRect covered(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1);
    if (covered.isEmpty()) return;
    const QRgb pixel = FramePixel(colourRef);
    const FrameRows rows(frame);
    for (const QRect& r : clip.intersected(covered).intersected(frame.rect())) {
        InBands(r, [&](int first, int end) {
            for (int y = first; y < end; ++y) std::fill(rows(y) + r.left(), rows(y) + r.left() + r.width(), pixel);
        });
    }
}

void DrawCaptionsInto(QImage& frame, const QRegion& clip, const CaptionLayout& captions, const QFont& font) {
    if (!captions.Any) return;
    QPainter painter(&frame);
    painter.setFont(font);
    const QFontMetrics metrics(font, &frame);
    const int height = metrics.ascent() + metrics.descent();
    for (const CaptionLine* line : {&captions.Title, &captions.Memo}) {
        if (!line->Shown) continue;
        const QString text = QString::fromUtf8(line->Text.data(), qsizetype(line->Text.size()));
        const QRect rect = ToQRect(line->Rect);
        painter.setClipRegion(clip.intersected(rect));
        // Opaque text: the background covers the text's own cell, centred in the line.
        const int width = metrics.horizontalAdvance(text);
        const QRect cell(rect.left() + (rect.width() - width) / 2, rect.top(), width, height);
        painter.fillRect(cell.intersected(rect), QColor(FramePixel(captions.BackColour)));
        painter.setPen(QColor(FramePixel(captions.TextColour)));
        painter.drawText(cell.left(), rect.top() + metrics.ascent(), text);
    }
}

bool CopyFrameInto(QImage& target, const QImage& frame, const QRegion& region) {
    const QImage::Format format = target.format();
    if (frame.format() != QImage::Format_RGB32 ||
        (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !target.isDetached())
        return false;
    const QRegion area = region.intersected(frame.rect()).intersected(target.rect());
    // Taken here, once: bits() is not for several threads at a time.
    const FrameRows to(target);
    const uchar* from = frame.constBits();
    const qsizetype stride = frame.bytesPerLine();
    for (const QRect& r : area) {
        const size_t bytes = size_t(r.width()) * 4;
        InBands(r, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                std::memcpy(to(y) + r.left(), from + stride * y + qsizetype(r.left()) * 4, bytes);
        });
    }
    return true;
}

bool DrawMotionInto(QImage& frame, const QRegion& clip, const ZIsm& source, const MotionFrame& motion,
                    const ZIsm& composition, const ZRect& at) {
    const int w = composition.Width(), h = composition.Height;
    const QRect picture(at.left, at.top, std::min(at.Width(), w), std::min(at.Height(), h));
    QRegion area = clip.intersected(picture).intersected(frame.rect());
    if (!motion.Visible.IsEmpty()) {
        const QRect visible = ToQRect(motion.Visible).translated(at.left, at.top);
        const QRegion still = area.subtracted(visible);
        if (!still.isEmpty()) DrawPictureInto(frame, still, composition, at);
        area = area.intersected(visible);
    }
    Frame32 target;
    target.Bits = frame.bits();
    target.Stride = frame.bytesPerLine();
    target.Left = at.left, target.Top = at.top;
    target.Width = w, target.Height = h;
    for (const QRect& r : area) {
        const ZRect part{r.left() - at.left, r.top() - at.top, r.left() + r.width() - at.left, r.top() + r.height() - at.top};
        if (!DrawMotionFrameInto(source, motion, target, part)) return false;
    }
    return true;
}

bool DrawPlanInto(QImage& frame, const QRegion& clip, const PaintPlan& plan, const PaintSources& sources) {
    bool drawn = true;
    if (plan.DrawClip && sources.Clip) TilePictureInto(frame, clip, *sources.Clip, sources.ClientRect);
    if (sources.Clip) {
        // Parts of the same tiling: the tiles stay anchored at ClientRect's origin.
        for (const ZRect& part : plan.ClipParts) {
            const QRect r(part.left, part.top, part.Width(), part.Height());
            TilePictureInto(frame, clip.intersected(r), *sources.Clip, sources.ClientRect);
        }
    }
    for (const PaintPlan::Fill& fill : plan.Fills) FillInto(frame, clip, fill.Rect, fill.Colour);
    if (plan.DrawCaptions && sources.CaptionFont) DrawCaptionsInto(frame, clip, plan.Captions, *sources.CaptionFont);
    if (plan.MotionSource && sources.Composition)
        drawn = DrawMotionInto(frame, clip, *plan.MotionSource, plan.Motion, *sources.Composition, plan.CompositionAt);
    else if (sources.Composition)
        DrawPictureInto(frame, clip, *sources.Composition, plan.CompositionAt);
    // A notice line goes over the picture too.
    if (plan.Notice.Shown && sources.CaptionFont) {
        CaptionLayout notice;
        notice.Any = true;
        notice.Title = plan.Notice;
        notice.TextColour = plan.Captions.TextColour;
        notice.BackColour = plan.Captions.BackColour;
        DrawCaptionsInto(frame, clip, notice, *sources.CaptionFont);
    }
    return drawn;
}
