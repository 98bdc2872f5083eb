// Huffman decoding of a JPEG scan: the tables, a reader over unstuffed bytes that knows
// its exact bit position, and the reading of one block.
#pragma once

#include <cstdint>
#include <cstring>

#include "jpeg_markers.h"

namespace decoders {

// A table for one Huffman code: codes of up to kLookupBits bits are found with one look,
// longer ones by the canonical code's length limits.
struct HuffmanTable {
    static constexpr int kLookupBits = 11;
    struct Entry {
        uint8_t Length = 0;  // 0: the code is longer than kLookupBits
        uint8_t Symbol = 0;
    } Fast[1 << kLookupBits];
    int32_t MaxCode[18] = {};  // the largest code of each length, -1 for none
    int32_t Offset[18] = {};   // index in Values of a code of that length, less the code
    uint8_t Values[256] = {};

    // False for a table that is no prefix code (more codes than a length can hold), or a
    // DC table whose symbols are not sizes 0-15.
    bool Build(const HuffmanSpec& spec, bool dc);
};

// Reads bits from unstuffed bytes that are followed by enough zero bytes for any read.
class BitReader {
public:
    BitReader(const uint8_t* bytes, uint64_t bit) : Bytes(bytes) { Seek(bit); }
    uint64_t Position() const { return At + Used; }
    void Seek(uint64_t bit) {
        At = bit, Used = 0;
        uint64_t word;
        std::memcpy(&word, Bytes + (bit >> 3), 8);
        Window = __builtin_bswap64(word) << (bit & 7);
    }
    // The next 32 bits, the first in the top bit.
    uint32_t Show() {
        if (Used > 25) Seek(At + Used);
        return uint32_t((Window << Used) >> 32);
    }
    void Drop(int bits) { Used += bits; }

private:
    const uint8_t* Bytes;
    uint64_t At;   // the bit the window starts at
    uint64_t Window;  // at least 57 bits from At on
    int Used = 0;  // bits of the window consumed
};

// One symbol: its code's length, or 0 for a code not in the table.
inline int DecodeSymbol(const HuffmanTable& t, uint32_t bits, int& symbol) {
    const HuffmanTable::Entry e = t.Fast[bits >> (32 - HuffmanTable::kLookupBits)];
    if (e.Length) {
        symbol = e.Symbol;
        return e.Length;
    }
    for (int l = HuffmanTable::kLookupBits + 1; l <= 16; ++l) {
        const int32_t code = int32_t(bits >> (32 - l));
        if (code <= t.MaxCode[l]) {
            symbol = t.Values[(t.Offset[l] + code) & 255];
            return l;
        }
    }
    return 0;
}

// The signed value of `size` extra bits (size 1-15) at the top of `bits`.
inline int ExtendValue(uint32_t bits, int size) {
    const int v = int(bits >> (32 - size));
    return v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
}

}  // namespace decoders
