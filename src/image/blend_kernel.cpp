/*
 * Mixes two rows of bytes with one weight, either over the destination or into a third row; the
 * variant that suits the processor is chosen when the program runs.
 */
#include "blend_kernel.h"

__attribute__((target_clones("avx2", "default"))) void BlendBytesUniform(uint8_t* __restrict destination,
                                                                         const uint8_t* __restrict source,
                                                                         size_t count, unsigned weight) {
    const uint16_t a = uint16_t(weight);
    // The weight must lie in 0 to 255, as this would otherwise wrap.
    const uint16_t inverse = uint16_t(255 - weight);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t x = uint16_t(source[i] * inverse + destination[i] * a);
        // s = 200, d = 100 and weight 51 give x = 45900; adding 179 and 1 makes 46080, whose high
        // byte is 180, exactly 45900 / 255.
        destination[i] = uint8_t(uint16_t(x + (x >> 8) + 1) >> 8);
    }
}

__attribute__((target_clones("avx2", "default"))) void BlendBytesInto(uint8_t* __restrict out,
                                                                      const uint8_t* __restrict source,
                                                                      const uint8_t* __restrict destination,
                                                                      size_t count, unsigned weight) {
    const uint16_t a = uint16_t(weight);
    const uint16_t inverse = uint16_t(255 - weight);
    for (size_t i = 0; i < count; ++i) {
        const uint16_t x = uint16_t(source[i] * inverse + destination[i] * a);
        out[i] = uint8_t(uint16_t(x + (x >> 8) + 1) >> 8);
    }
}
