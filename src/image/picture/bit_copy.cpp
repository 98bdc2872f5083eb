/*
 * Fills the destination in three steps, a head up to its byte boundary, then whole bytes, then a
 * tail of under eight bits, with TakeBits and PutBits handling the two partial ends.
 */
#include "bit_copy.h"

#include <cstring>

namespace {
// `count` (1-8) bits starting `bit` (0-7) bits into `source`, right-aligned.
inline unsigned TakeBits(const uint8_t* source, int bit, int count) {
    unsigned window = unsigned(source[0]) << 8;
    // The run may end in the source's last byte, so the next one is read only when the run crosses
    // into it.
    if (bit + count > 8) window |= source[1];
    return (window >> (16 - bit - count)) & ((1u << count) - 1);
}

inline void PutBits(uint8_t* destination, int bit, int count, unsigned bits) {
    const int shift = 8 - bit - count;
    const unsigned mask = ((1u << count) - 1) << shift;
    *destination = uint8_t((*destination & ~mask) | (bits << shift));
}
}  // namespace

void CopyBits(uint8_t* destination, int64_t destinationBit, const uint8_t* source, int64_t sourceBit, int64_t count) {
    if (count <= 0) return;
    destination += destinationBit >> 3;
    source += sourceBit >> 3;
    int dBit = int(destinationBit & 7);
    int sBit = int(sourceBit & 7);

    // Starting at bit 5 with 10 bits to copy, the head takes 3 and leaves 7 for the tail.
    if (dBit != 0) {
        const int take = int(count < 8 - dBit ? count : 8 - dBit);
        PutBits(destination, dBit, take, TakeBits(source, sBit, take));
        ++destination;
        sBit += take;
        source += sBit >> 3;
        sBit &= 7;
        count -= take;
    }

    const int64_t whole = count >> 3;
    if (sBit == 0) {
        std::memmove(destination, source, size_t(whole));
    } else {
        const int back = 8 - sBit;
        // sBit is 1 to 7 here, so source[k + 1] holds the low bits of the output byte and lies
        // within the run.
        for (int64_t k = 0; k < whole; ++k)
            destination[k] = uint8_t((source[k] << sBit) | (source[k + 1] >> back));
    }
    destination += whole;
    source += whole;
    count &= 7;
    if (count) PutBits(destination, 0, int(count), TakeBits(source, sBit, int(count)));
}
