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
    // The same look with the extra bits that follow the code, where both fit: what they
    // take in all, the value they make, and (AC tables) how far the coefficient index
    // moves: run + 1, 16 for a run of sixteen zeros, 64 for the end of the block.
    struct Whole {
        uint8_t Total = 0;  // 0: look the code up in Fast
        uint8_t Advance = 0;
        int16_t Value = 0;
    } Combined[1 << kLookupBits];
    // For a coefficient that is only passed over: what the code and its extra bits take
    // in all (up to 16 + 15 bits, which one look at 32 bits holds) and how far the index
    // moves, wherever the code itself has at most kLookupBits bits.
    struct Step {
        uint8_t Total = 0;  // 0: look the code up in Fast
        uint8_t Advance = 0;
    } Skip[1 << kLookupBits];
    int32_t MaxCode[18] = {};  // the largest code of each length, -1 for none
    int32_t Offset[18] = {};   // index in Values of a code of that length, less the code
    uint8_t Values[256] = {};

    // False for a table that is no prefix code (more codes than a length can hold), or a
    // DC table whose symbols are not sizes 0-15.
    bool Build(const HuffmanCodes& codes, bool dc);
};

// Reads bits from unstuffed bytes that are followed by enough zero bytes for any read.
// The buffer is topped up without a branch before each look (a refill that depends on
// how many bits are left mispredicts too often to pay).
class BitReader {
  public:
    BitReader(const uint8_t* bytes, uint64_t bit) : Base(bytes) { Seek(bit); }
    uint64_t Position() const { return uint64_t(Next - Base) * 8 - Count; }
    void Seek(uint64_t bit) {
        Next = Base + (bit >> 3), Buffer = 0, Count = 0;
        Refill();
        Drop(int(bit & 7));
    }
    // The next 32 bits, the first in the top bit.
    uint32_t Show() {
        Refill();
        return uint32_t(Buffer >> 32);
    }
    // The next 32 bits without topping the buffer up: right for as many bits as are held,
    // at least 56 after a Show less what has been dropped since.
    uint32_t Peek() const { return uint32_t(Buffer >> 32); }
    void Drop(int bits) { Buffer <<= bits, Count -= bits; }

  private:
    // Loads whole bytes behind the bits held, leaving 56 to 63 of them.
    void Refill() {
        uint64_t word;
        std::memcpy(&word, Next, 8);
        Buffer |= __builtin_bswap64(word) >> Count;
        Next += (63 - Count) >> 3;
        Count |= 56;
    }
    const uint8_t* Base;
    const uint8_t* Next;  // the first byte not yet in Buffer
    uint64_t Buffer;      // the bits held, the next in the top bit, zeros below them
    int Count;            // bits held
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
