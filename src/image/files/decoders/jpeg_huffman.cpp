#include "jpeg_huffman.h"

namespace decoders {

bool HuffmanTable::Build(const HuffmanCodes& codes, bool dc) {
    *this = HuffmanTable();
    int count = 0;
    for (int l = 1; l <= 16; ++l)
        count += codes.Counts[l];
    if (count > 256) return false;
    std::memcpy(Values, codes.Values, size_t(count));
    // Canonical codes: each length's codes follow the last of the length before, doubled.
    // As libjpeg, a table is refused when any length up to its longest is used up: the
    // code of all ones is never a code.
    int longest = 0;
    for (int l = 1; l <= 16; ++l)
        if (codes.Counts[l]) longest = l;
    int32_t code = 0;
    int index = 0;
    for (int l = 1; l <= 16; ++l) {
        const int n = codes.Counts[l];
        Offset[l] = index - code;
        MaxCode[l] = n ? code + n - 1 : -1;
        for (int i = 0; i < n; ++i, ++code, ++index) {
            if (dc && Values[index] > 15) return false;
            if (l <= kLookupBits) {
                const int spread = kLookupBits - l;
                for (int fill = 0; fill < (1 << spread); ++fill)
                    Fast[(code << spread) | fill] = {uint8_t(l), Values[index]};
            }
        }
        if (l <= longest && code >= (1 << l)) return false;
        code <<= 1;
    }
    MaxCode[17] = 0x7FFFFFFF;
    for (uint32_t i = 0; i < (1u << kLookupBits); ++i) {
        const Entry e = Fast[i];
        const int size = dc ? e.Symbol : e.Symbol & 15, run = e.Symbol >> 4;
        if (!e.Length) continue;
        const uint8_t advance = uint8_t(dc ? 0 : size ? run + 1 : run == 15 ? 16 : 64);
        Skip[i] = {uint8_t(e.Length + size), advance};
        if (e.Length + size > kLookupBits) continue;
        Whole& w = Combined[i];
        w.Total = uint8_t(e.Length + size);
        if (size) w.Value = int16_t(ExtendValue(i << (32 - kLookupBits + e.Length), size));
        w.Advance = advance;
    }
    return true;
}

}  // namespace decoders
