#include "jpeg_scan_map.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "jpeg_huffman.h"
#include "band_work.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// Each piece of data walked on its own is at least this long (bytes).
constexpr size_t kPieceBytes = 64 * 1024;
constexpr int kMostPieces = 32;

// Reads the bits of a scan's data where they lie in the file, leaving out the zero after
// each 0xFF byte, and zeros after the data's end. As the plain bit reader of
// jpeg_huffman.h, topped up without a branch on how many bits are left; words holding a
// 0xFF byte, about one in thirty, are taken byte by byte.
class ScanReader {
  public:
    ScanReader(const ScanBytes& scan, uint64_t bit) : Scan(scan), End(scan.File + scan.FileEnd) { Seek(bit); }
    // The bit's place in the data.
    uint64_t Position() const { return Taken * 8 - uint64_t(Count); }
    void Seek(uint64_t bit) {
        Taken = bit >> 3;
        const uint64_t inside = std::min(Taken, Scan.Bits >> 3);  // past the end, zeros
        Next = Scan.File + Scan.FileOffset(size_t(inside)) + (Taken - inside);
        Buffer = 0, Count = 0;
        Refill();
        Drop(int(bit & 7));
    }
    uint32_t Show() {
        Refill();
        return uint32_t(Buffer >> 32);
    }
    uint32_t Peek() const { return uint32_t(Buffer >> 32); }
    void Drop(int bits) { Buffer <<= bits, Count -= bits; }

  private:
    // Loads whole bytes behind the bits held, leaving 56 to 63 of them.
    void Refill() {
        if (End - Next >= 8) {
            uint64_t word;
            std::memcpy(&word, Next, 8);
            // No byte of the word is 0xFF: all of it is data.
            if (!((~word - 0x0101010101010101ull) & word & 0x8080808080808080ull)) {
                Buffer |= __builtin_bswap64(word) >> Count;
                const int bytes = (63 - Count) >> 3;
                Next += bytes, Taken += uint64_t(bytes);
                Count |= 56;
                return;
            }
        }
        while (Count < 56) {
            uint8_t byte = 0;
            if (Next < End) {
                byte = *Next++;
                if (byte == 0xFF) ++Next;  // its stuffed zero
            }
            Buffer |= uint64_t(byte) << (56 - Count);
            Count += 8, ++Taken;
        }
    }
    const ScanBytes& Scan;
    const uint8_t* End;
    const uint8_t* Next;  // the first byte not yet in Buffer
    uint64_t Taken;       // the data's bytes read into Buffer so far
    uint64_t Buffer;      // the bits held, the next in the top bit, zeros below them
    int Count;            // bits held
};

struct Tables {
    std::unique_ptr<HuffmanTable[]> Table = std::make_unique<HuffmanTable[]>(8);  // 4 DC, then 4 AC
    const HuffmanTable* Dc[10] = {};
    const HuffmanTable* Ac[10] = {};
};

bool MakeTables(const JpegStream& s, const McuShape& shape, Tables& t) {
    bool built[8] = {};
    for (int b = 0; b < shape.Blocks; ++b) {
        const int dc = shape.DcTable[b], ac = 4 + shape.AcTable[b];
        if (!built[dc] && !t.Table[dc].Build(s.Dc[dc], true)) return false;
        if (!built[ac] && !t.Table[ac].Build(s.Ac[ac - 4], false)) return false;
        built[dc] = built[ac] = true;
        t.Dc[b] = &t.Table[dc], t.Ac[b] = &t.Table[ac];
    }
    return true;
}

// Reads one MCU from the reader's position, adding each block's DC difference to its
// component's sum. False at a code not in its table.
bool WalkMcu(ScanReader& bits, const McuShape& shape, const Tables& t, int32_t* dc) {
    for (int b = 0; b < shape.Blocks; ++b) {
        uint32_t w = bits.Show();
        int symbol, length;
        const HuffmanTable::Whole d = t.Dc[b]->Combined[w >> (32 - HuffmanTable::kLookupBits)];
        if (d.Total) {
            dc[shape.Component[b]] += d.Value;
            bits.Drop(d.Total);
        } else {
            length = DecodeSymbol(*t.Dc[b], w, symbol);
            if (!length) return false;
            dc[shape.Component[b]] += symbol ? ExtendValue(w << length, symbol) : 0;
            bits.Drop(length + symbol);
        }
        const HuffmanTable& ac = *t.Ac[b];
        for (int k = 1; k < 64;) {
            w = bits.Show();
            HuffmanTable::Step e = ac.Skip[w >> (32 - HuffmanTable::kLookupBits)];
            if (e.Total) {
                bits.Drop(e.Total);
                k += e.Advance;
                // A step takes at most 11 + 15 bits, so a second one fits in the bits the
                // buffer still holds: one top-up for two coefficients.
                if (k >= 64) break;
                e = ac.Skip[bits.Peek() >> (32 - HuffmanTable::kLookupBits)];
                if (!e.Total) continue;  // the slow way, from a topped-up buffer
                bits.Drop(e.Total);
                k += e.Advance;
                continue;
            }
            length = DecodeSymbol(ac, w, symbol);
            if (!length) return false;
            const int run = symbol >> 4, size = symbol & 15;
            bits.Drop(length + size);
            k += size ? run + 1 : run == 15 ? 16 : 64;
        }
    }
    return true;
}

struct Sums {
    int32_t Dc[3] = {};
};

// A piece of the data walked from its first bit as if an MCU started there.
struct Piece {
    uint64_t Begin = 0, End = 0;   // bits
    uint64_t Exit = 0;             // where its walk stopped: the first MCU start at or past End
    std::vector<uint64_t> Starts;  // the MCUs it read, by their first bit
    std::vector<Sums> Dc;          // and the DC differences of each, summed by component
    std::vector<size_t> Bad;       // for each code not in its table, how many MCUs came before
    // After the join: the MCUs read again from the true start, and the first of Starts
    // that the true walk reached.
    std::vector<uint64_t> PrefixStarts;
    std::vector<Sums> PrefixDc;
    size_t First = 0;
};

void Walk(const ScanBytes& scan, const McuShape& shape, const Tables& t, size_t guess, Piece& p) {
    ScanReader bits(scan, p.Begin);
    uint64_t at = p.Begin;
    p.Starts.reserve(guess);
    p.Dc.reserve(guess);
    while (at < p.End) {
        Sums sums;
        if (WalkMcu(bits, shape, t, sums.Dc)) {
            p.Starts.push_back(at);
            p.Dc.push_back(sums);
            at = bits.Position();
        } else {
            // A wrong start: try the next bit.
            p.Bad.push_back(p.Starts.size());
            bits.Seek(++at);
        }
    }
    p.Exit = at;
}

// Joins piece p to the true walk that enters it at bit `entry`, `before` MCUs of the
// picture having come before it. False when the true walk meets damage.
bool Join(const ScanBytes& scan, const McuShape& shape, const Tables& t, Piece& p, uint64_t entry, int64_t before) {
    const int64_t total = shape.Mcus();
    size_t j = size_t(std::lower_bound(p.Starts.begin(), p.Starts.end(), entry) - p.Starts.begin());
    ScanReader bits(scan, entry);
    uint64_t at = entry;
    for (;;) {
        if (before + int64_t(p.PrefixStarts.size()) >= total || at >= p.End) {
            p.First = p.Starts.size();
            p.Exit = at;
            return true;
        }
        while (j < p.Starts.size() && p.Starts[j] < at)
            ++j;
        if (j < p.Starts.size() && p.Starts[j] == at) {
            p.First = j;
            break;
        }
        Sums sums;
        if (!WalkMcu(bits, shape, t, sums.Dc)) return false;
        p.PrefixStarts.push_back(at);
        p.PrefixDc.push_back(sums);
        at = bits.Position();
    }
    // From the meeting point on, the piece's own walk is the true one, up to its first
    // code not in a table, which is damage if it falls inside the picture.
    for (size_t bad : p.Bad)
        if (bad > p.First && before + int64_t(p.PrefixStarts.size() + bad - p.First) < total) return false;
    return true;
}

}  // namespace

size_t ScanBytes::FileOffset(size_t byte) const {
    return FileStart + byte + size_t(std::lower_bound(Stuffed.begin(), Stuffed.end(), byte) - Stuffed.begin());
}

bool FindScanBytes(const uint8_t* d, size_t size, size_t start, ScanBytes& out) {
    out = ScanBytes();
    out.File = d;
    if (start > size) return false;
    out.FileStart = start;
    // Each chunk finds its stuffed bytes and any marker on its own; then the chunks'
    // counts place them in the data.
    struct Chunk {
        size_t Begin = 0, End = 0;  // in the file; End: where the data or the chunk ends
        std::vector<size_t> Stuffed;  // the 0xFF bytes followed by a stuffed zero, in the file
        bool Marker = false;          // a marker ends the data inside the chunk
        bool Restart = false;
        size_t Out = 0;               // bytes of the data in it
        size_t At = 0;                // the first of them in the data
    };
    const size_t length = size - start;
    const size_t count = std::clamp<size_t>(length / (256 * 1024), 1, 64);
    std::vector<Chunk> chunks(count);
    for (size_t i = 0; i < count; ++i)
        chunks[i].Begin = start + length * i / count, chunks[i].End = start + length * (i + 1) / count;
    try {
        if (!ForEach(count, [&](size_t i) {
                Chunk& c = chunks[i];
                size_t at = c.Begin;
                // A zero after the last byte of the chunk before, when that is 0xFF, is its stuffing.
                if (at > start && at < c.End && d[at - 1] == 0xFF && d[at] == 0x00) ++at, c.Begin = at;
                while (at < c.End) {
                    const void* found = std::memchr(d + at, 0xFF, c.End - at);
                    if (!found) break;
                    const size_t ff = size_t(static_cast<const uint8_t*>(found) - d);
                    if (ff + 1 >= size) {  // the file ends inside the data
                        c.End = ff, c.Marker = true;
                        break;
                    }
                    if (d[ff + 1] != 0x00) {  // a marker (or a fill byte before one) ends the scan
                        c.End = ff, c.Marker = true;
                        c.Restart = d[ff + 1] >= 0xD0 && d[ff + 1] <= 0xD7;
                        break;
                    }
                    c.Stuffed.push_back(ff);
                    c.Out += ff + 1 - at;
                    at = ff + 2;
                }
                if (c.End > at) c.Out += c.End - at;
                return true;
            }))
            return false;
        size_t used = 0, bytes = 0;
        while (used < count) {
            Chunk& c = chunks[used++];
            if (c.Restart) return false;
            c.At = bytes;
            bytes += c.Out;
            out.FileEnd = c.End;
            if (c.Marker) break;
        }
        out.Bits = uint64_t(bytes) * 8;
        for (size_t i = 0; i < used; ++i) {
            const Chunk& c = chunks[i];
            // A stuffed byte's place: its chunk's start, and the bytes before it less the
            // zeros taken out.
            for (size_t k = 0; k < c.Stuffed.size(); ++k)
                out.Stuffed.push_back(c.At + (c.Stuffed[k] - c.Begin) - k);
        }
        return true;
    } catch (...) {
        out = ScanBytes();
        return false;
    }
}

bool MakeMcuShape(const JpegStream& s, McuShape& shape) {
    shape = McuShape();
    if (s.Components < 1 || s.ScanComponents != s.Components) return false;
    for (int c = 0; c < s.Components; ++c)
        shape.HMax = std::max(shape.HMax, s.Component[c].H), shape.VMax = std::max(shape.VMax, s.Component[c].V);
    if (s.Components == 1) {
        // One component alone is coded block by block, whatever its sampling factors say.
        shape.McusAcross = DivideUp(s.Width, 8), shape.McusDown = DivideUp(s.Height, 8);
    } else {
        shape.McusAcross = DivideUp(s.Width, 8 * shape.HMax), shape.McusDown = DivideUp(s.Height, 8 * shape.VMax);
    }
    for (int i = 0; i < s.ScanComponents; ++i) {
        const int c = s.ScanComponent[i];
        const int blocks = s.Components == 1 ? 1 : s.Component[c].H * s.Component[c].V;
        for (int k = 0; k < blocks; ++k) {
            if (shape.Blocks == 10) return false;
            shape.Component[shape.Blocks] = c;
            shape.DcTable[shape.Blocks] = s.ScanDc[i], shape.AcTable[shape.Blocks] = s.ScanAc[i];
            ++shape.Blocks;
        }
    }
    return true;
}

bool FindMcuStarts(const ScanBytes& scan, const JpegStream& stream, const McuShape& shape,
                   const std::vector<int64_t>& mcus, std::vector<McuStart>& starts, int pieces) {
    starts.clear();
    try {
        Tables t;
        if (!MakeTables(stream, shape, t)) return false;
        const int64_t total = shape.Mcus();
        // Every block takes at least two bits (a DC code and an end of block): data
        // shorter than that are cut short.
        if (total <= 0 || uint64_t(total) * uint64_t(shape.Blocks) * 2 > scan.Bits) return false;
        const size_t bytes = size_t(scan.Bits / 8);
        const int count = pieces > 0 ? pieces
                                     : int(std::clamp<size_t>(bytes / kPieceBytes, 1,
                                                              size_t(std::min(ParallelThreads() * 2, kMostPieces))));
        std::vector<Piece> parts(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            parts[size_t(i)].Begin = scan.Bits * uint64_t(i) / uint64_t(count);
            parts[size_t(i)].End = scan.Bits * uint64_t(i + 1) / uint64_t(count);
        }
        const size_t guess = size_t(total / count) + size_t(total / count / 8) + 16;
        if (!ForEach(parts.size(), [&](size_t i) {
                Walk(scan, shape, t, guess, parts[i]);
                return true;
            }))
            return false;
        // The true walk, piece by piece: every MCU's start and DC sums in order.
        int64_t before = 0;
        uint64_t entry = 0;
        int64_t dc[3] = {};
        size_t wanted = 0;
        uint64_t last = 0;  // the last MCU's start
        auto take = [&](uint64_t bit, const Sums& sums) {
            if (wanted < mcus.size() && mcus[wanted] == before) {
                McuStart s;
                s.Bit = bit;
                std::copy(dc, dc + 3, s.Dc);
                starts.push_back(s);
                ++wanted;
            }
            for (int c = 0; c < 3; ++c)
                dc[c] += sums.Dc[c];
            last = bit;
            ++before;
        };
        for (size_t i = 0; i < parts.size() && before < total; ++i) {
            Piece& p = parts[i];
            if (!Join(scan, shape, t, p, entry, before)) return false;
            for (size_t k = 0; k < p.PrefixStarts.size() && before < total; ++k)
                take(p.PrefixStarts[k], p.PrefixDc[k]);
            for (size_t k = p.First; k < p.Starts.size() && before < total; ++k)
                take(p.Starts[k], p.Dc[k]);
            entry = p.Exit;
            p = Piece();
        }
        if (before < total || wanted < mcus.size()) return false;
        // libjpeg stops decoding once an MCU needs bits past the data's end, so the last
        // MCU must end inside them.
        ScanReader bits(scan, last);
        Sums sums;
        return WalkMcu(bits, shape, t, sums.Dc) && bits.Position() <= scan.Bits;
    } catch (...) {  // memory the system would not give
        starts.clear();
        return false;
    }
}

}  // namespace decoders
