/*
 * Blends runs of bytes under a single weight, either in place or into a separate output row. The
 * plain loops are built twice through target_clones, and the processor decides which build runs.
 * The streaming entry makes its own processor test and falls back to the plain loop, which also
 * handles the unaligned ends of an AVX2 run. One row can therefore be made by two routes, so both
 * must round alike.
 */
#include <immintrin.h>

#include "blend_kernel.h"

__attribute__((target_clones("avx2", "default"))) void BlendBytesUniform(uint8_t* __restrict destination,
                                                                         const uint8_t* __restrict source,
                                                                         size_t count, unsigned weight) {
    // The weight must be 0 to 255, or the inverse wraps. With source 200, destination 100 and
    // weight 51 the sum is 40800 + 5100 = 45900, which gives 180.
    const uint16_t a = uint16_t(weight);
    const uint16_t inverse = uint16_t(255 - weight);
    for (size_t i = 0; i < count; ++i) {
        destination[i] = uint8_t(Div255(uint16_t(source[i] * inverse + destination[i] * a)));
    }
}

__attribute__((target_clones("avx2", "default"))) void BlendBytesInto(uint8_t* __restrict out,
                                                                      const uint8_t* __restrict source,
                                                                      const uint8_t* __restrict destination,
                                                                      size_t count, unsigned weight) {
    const uint16_t a = uint16_t(weight);
    const uint16_t inverse = uint16_t(255 - weight);
    for (size_t i = 0; i < count; ++i) {
        out[i] = uint8_t(Div255(uint16_t(source[i] * inverse + destination[i] * a)));
    }
}

namespace {
// floor((s (255 - a) + d a) / 255) in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i BlendLanes(__m256i s, __m256i d, __m256i a, __m256i inverse) {
    const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(s, inverse), _mm256_mullo_epi16(d, a));
    // The shifts must be logical, because sums such as 45900 would count as negative in a signed
    // lane.
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), _mm256_set1_epi16(1)), 8);
}

__attribute__((target("avx2"))) void BlendStreamingAvx2(uint8_t* out, const uint8_t* source, const uint8_t* destination,
                                                        size_t count, unsigned weight) {
    // Up to the first 32-byte boundary of the output, and the tail, the plain way.
    size_t head = (32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31;
    // A short run may end before the boundary; without this cap, count - i would underflow for the
    // tail.
    if (head > count) head = count;
    BlendBytesInto(out, source, destination, head, weight);
    const __m256i a = _mm256_set1_epi16(short(weight));
    const __m256i inverse = _mm256_set1_epi16(short(255 - weight));
    const __m256i zero = _mm256_setzero_si256();
    size_t i = head;
    for (; i + 32 <= count; i += 32) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(destination + i));
        // Unpacking and the later packing both work within 128-bit halves, so the bytes return to
        // their original order. No lane exceeds 255, so the saturation changes nothing.
        const __m256i low = BlendLanes(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), a, inverse);
        const __m256i high = BlendLanes(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), a, inverse);
        // This store requires a 32-byte aligned address, which the head provides; the two inputs
        // may lie anywhere.
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(low, high));
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any later store,
    // such as one that tells another thread the row is ready.
    _mm_sfence();
    // With count 100 and head 12, two blocks reach byte 76 and 24 bytes remain here.
    BlendBytesInto(out + i, source + i, destination + i, count - i, weight);
}
}  // namespace

void BlendBytesIntoStreaming(uint8_t* __restrict out, const uint8_t* __restrict source,
                             const uint8_t* __restrict destination, size_t count, unsigned weight) {
    // The processor is tested on the first call only.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) BlendStreamingAvx2(out, source, destination, count, weight);
    else BlendBytesInto(out, source, destination, count, weight);
}
