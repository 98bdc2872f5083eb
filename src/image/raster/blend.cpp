// Blends one picture into another with a weight per pixel (0: the source replaces the
// destination, 255: the destination stays).
#include <algorithm>
#include <cstring>

#include "blend_kernel.h"
#include "span_buffer.h"
#include "zism.h"

namespace {
// Every weight alike: each byte equals the next, which memcmp checks at memory speed.
bool Uniform(const uint8_t* weights, int64_t n) { return n <= 1 || std::memcmp(weights, weights + 1, size_t(n - 1)) == 0; }

// Five- and six-bit fields blended one by one; floor by 255 through the identity.
uint16_t BlendWord(uint16_t s, uint16_t d, unsigned a, bool is565) {
    // Each field is shifted down to bit 0, blended as a small number and shifted back, so no carry
    // crosses into its neighbour. With s = 31, d = 0 and a = 128 the sum is 31 x 127 = 3937, which
    // gives 15.
    auto field = [&](int shift, unsigned mask) {
        return unsigned(BlendByte((s >> shift) & mask, (d >> shift) & mask, a)) << shift;
    };
    if (is565) return uint16_t(field(11, 31) | field(5, 63) | field(0, 31));
    // Five bits per field leave bit 15 of the result zero, whatever the inputs held there.
    return uint16_t(field(10, 31) | field(5, 31) | field(0, 31));
}

// Sixteen-bit channels reach 65535 x 255, too large for the 16-bit identity but well inside 32
// bits, hence a real division. With s = 1000, d = 2000 and a = 51 it is (204000 + 102000) / 255 =
// 1200. The two early returns give the same values as the formula.
uint16_t BlendWide(unsigned s, unsigned d, unsigned a) {
    if (a == 255) return uint16_t(d);
    if (a == 0) return uint16_t(s);
    return uint16_t((s * (255 - a) + d * a) / 255);
}

// Combines the source span into the destination span d, in place.
bool Combine(int type, uint8_t* d, const uint8_t* s, const uint8_t* w, int64_t n) {
    switch (type) {
        // One bit has no in-between value, so weights up to 128 take the source pixel and higher
        // ones keep the destination. The leftmost pixel is the top bit: i = 10 is mask 0x20 in
        // byte 1.
        case ZISM_1BIT:
            for (int64_t i = 0; i < n; ++i) {
                const uint8_t bit = uint8_t(0x80 >> (i & 7));
                if (w[i] <= 128) d[i >> 3] = uint8_t((d[i >> 3] & ~bit) | (s[i >> 3] & bit));
            }
            return true;
        case ZISM_4BIT_COLOUR: case ZISM_4BIT_GREY:
            for (int64_t i = 0; i < n; ++i) {
                // Even pixels sit in the high half of the byte; the mask keeps the other pixel
                // intact.
                const uint8_t mask = (i & 1) ? 0x0F : 0xF0;
                if (w[i] <= 128) d[i >> 1] = uint8_t((d[i >> 1] & ~mask) | (s[i >> 1] & mask));
            }
            return true;
        // These bytes are colour table indexes, and a mean of two indexes would name an unrelated
        // colour, so one pixel is chosen whole.
        case ZISM_8BIT_COLOUR:
            for (int64_t i = 0; i < n; ++i)
                if (w[i] <= 128) d[i] = s[i];
            return true;
        case ZISM_8BIT_GREY:
        case ZISM_24BIT: {
            const int channels = type == ZISM_24BIT ? 3 : 1;
            // With one weight for the span, channels need no telling apart and the pixels become
            // one flat run of bytes. Reading w[0] needs n > 0, which BlendRow ensures.
            if (Uniform(w, n)) {
                BlendBytesUniform(d, s, size_t(n * channels), w[0]);
                return true;
            }
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) {
                    const int64_t k = i * channels + c;
                    d[k] = BlendByte(s[k], d[k], w[i]);
                }
            return true;
        }
        case ZISM_32BIT:
            for (int64_t i = 0; i < n; ++i, d += 4, s += 4) {
                // Weight 0 carries over all four source bytes; every other weight blends three
                // channels and stores 0 in the fourth.
                if (w[i] == 0) {
                    std::memcpy(d, s, 4);
                    continue;
                }
                for (int c = 0; c < 3; ++c) d[c] = BlendByte(s[c], d[c], w[i]);
                d[3] = 0;
            }
            return true;
        case ZISM_16BIT_555: case ZISM_16BIT_565:
            for (int64_t i = 0; i < n; ++i) {
                // Words are put together low byte first, so the spans need no 16-bit alignment.
                const uint16_t sw = uint16_t(s[2 * i] | s[2 * i + 1] << 8);
                const uint16_t dw = uint16_t(d[2 * i] | d[2 * i + 1] << 8);
                const uint16_t out = BlendWord(sw, dw, w[i], type == ZISM_16BIT_565);
                d[2 * i] = uint8_t(out);
                d[2 * i + 1] = uint8_t(out >> 8);
            }
            return true;
        case ZISM_48BIT:
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c) {
                    const int64_t k = 6 * i + 2 * c;
                    const uint16_t out = BlendWide(unsigned(s[k] | s[k + 1] << 8), unsigned(d[k] | d[k + 1] << 8), w[i]);
                    d[k] = uint8_t(out);
                    d[k + 1] = uint8_t(out >> 8);
                }
            return true;
        default:
            return false;
    }
}
}  // namespace

// The source must be packed in this picture's own format from its first pixel, with one weight per
// pixel; x1 is inclusive. The blend runs in place where it can, otherwise through read, combine
// and write.
bool ZIsm::BlendRow(int x0, int x1, int y, const uint8_t* source, const uint8_t* weights) {
    if (!HasPicture()) return false;
    const int64_t n = int64_t(x1) - x0 + 1;
    if (n <= 0) return true;
    const int bits = BitCount();
    const int64_t bytes = PackedRowBytes(bits, n) + 8;
    // A byte-aligned span of an unwrapped picture is blended where it lies.
    if (!WrapOn && bits >= 8 && y >= 0 && y < Height && x0 >= 0 && x1 < Width()) {
        uint8_t* here = DataBlock->GetPointer(PixelOffset(x0, y), n * (bits / 8));
        // A null pointer is no failure here: control falls through to the buffered route below.
        if (here) return Combine(ImageType, here, source, weights, n);
    }
    SpanBuffer destination(bytes);
    // The buffer starts at pixel x0, so Combine can count bits from 0 even when x0 lies inside a
    // byte.
    if (!destination.Data || !ReadSpan(x0, x1, y, destination.Data)) return false;
    if (!Combine(ImageType, destination.Data, source, weights, n)) return false;
    WriteSpan(x0, x1, y, destination.Data);
    return true;
}

bool BlendImage(ZIsm* destination, const ZIsm* source, int weight) {
    if (!destination || !source || !destination->HasPicture() || !source->HasPicture()) return false;
    // The kernels use 255 - weight as an unsigned factor, so the weight must lie in 0 to 255.
    weight = std::clamp(weight, 0, 255);
    if (weight == 255) return true;
    if (weight == 0) {
        destination->Clear();
        return destination->CopyImage(*source, kStoreAny);
    }
    const int width = source->Width();
    ZMem buffer;
    if (!buffer.Alloc(ZGMEM_MOVEABLE | ZGMEM_ZEROINIT, 8 * uint64_t(width))) return false;
    uint8_t* span = buffer.Data;
    uint8_t* weights = buffer.Data + 4 * int64_t(width);
    std::memset(weights, weight, size_t(4) * width);
    // Rows are independent; walking them in the order they are stored keeps the memory
    // streams ascending.
    const bool bottomUp = destination->Header->biHeight > 0;
    for (int i = 0; i < destination->Height; ++i) {
        // A positive biHeight means that the bottom row is stored first: with Height 3, y runs 2,
        // 1, 0 to follow memory upwards.
        const int y = bottomUp ? destination->Height - 1 - i : i;
        // An unwrapped source row is blended from where it lies; otherwise it is read first.
        const int64_t rowBytes = int64_t(width) * source->BitCount() / 8;
        // Staying null selects the ReadSpan route: for a wrapped source, pixels smaller than a
        // byte, a row below the source, or no pointer from the block.
        const uint8_t* from = nullptr;
        if (!source->WrapOn && source->BitCount() >= 8 && y < source->Height)
            from = source->DataBlock->GetPointer(source->PixelOffset(0, y), rowBytes);
        if (!from) {
            source->ReadSpan(0, width - 1, y, span);
            from = span;
        }
        // The bytes in `from` are interpreted by the destination's ImageType, so both pictures
        // need the same pixel format.
        destination->BlendRow(0, width - 1, y, from, weights);
    }
    return true;
}
