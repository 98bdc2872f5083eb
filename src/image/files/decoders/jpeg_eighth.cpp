#include "jpeg_eighth.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "jpeg_huffman.h"
#include "jpeg_markers.h"
#include "band_work.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// Enough zero bytes after the data for the reads of one whole MCU of any bits: 6 blocks
// of 64 codes of at most 31 bits, and a word more.
constexpr size_t kPadding = 6 * 64 * 31 / 8 + 16;
static_assert(kPadding <= kEighthSlack);
// Each piece of entropy data decoded on its own is at least this long (bytes).
constexpr size_t kPieceBytes = 64 * 1024;
constexpr int kMostPieces = 16;

// Zig-zag position k to row-major index; positions past 63 (a run that overshoots the
// block) land on the last coefficient, as libjpeg's table does.
constexpr uint8_t kNatural[80] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                  12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                  58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
                                  63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// libjpeg's limit after the inverse DCT: x & 1023 indexes a table that adds 128 and
// clamps, wrapping values far out of range as the library does.
struct RangeTable {
    uint8_t Value[1024];
    RangeTable() {
        for (int i = 0; i < 1024; ++i)
            Value[i] = i < 128 ? uint8_t(i + 128) : i < 512 ? 255 : i < 896 ? 0 : uint8_t(i - 896);
    }
};
const RangeTable kRange;
inline uint8_t Limit(int64_t x) {
    return kRange.Value[x & 1023];
}

// libjpeg's YCbCr to RGB tables (16 fraction bits).
struct ColourTables {
    int Crr[256], Cbb[256];
    int32_t Crg[256], Cbg[256];
    ColourTables() {
        auto fix = [](double x) { return int32_t(x * 65536 + 0.5); };
        for (int i = 0; i < 256; ++i) {
            const int32_t x = i - 128;
            Crr[i] = (fix(1.40200) * x + 32768) >> 16;
            Cbb[i] = (fix(1.77200) * x + 32768) >> 16;
            Crg[i] = -fix(0.71414) * x;
            Cbg[i] = -fix(0.34414) * x + 32768;
        }
    }
};
const ColourTables kColour;
inline uint8_t Clamp(int v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

struct BlockPlan {
    const HuffmanTable* Dc;
    const HuffmanTable* Ac;
    int Component;
    int X, Y;     // the block's place among its component's blocks in the MCU
    int Partial;  // index of its 2 x 2 partial sums in the record, -1 when only the DC is kept
};

struct ComponentPlan {
    int H = 1, V = 1;  // blocks of the component across and down an MCU
    int Scaled = 1;    // samples of a block each way at 1/8: 1, or 2 for chroma under 4:2:0
    // The quantisation table in libjpeg's multiplier type (a 16-bit signed number).
    int32_t Quant[64] = {};
    int PlaneWidth = 0, PlaneHeight = 0;
};

struct Layout {
    int Components = 0;
    ComponentPlan Component[3];
    int HMax = 1, VMax = 1;
    int Blocks = 0;
    BlockPlan Block[6];
    int Partials = 0;
    size_t DcBytes = 0;  // the DC differences' part of a record, rounded up to 4 bytes
    size_t Stride = 0;   // bytes of an MCU's record
    int McusX = 0, McusY = 0;
    int64_t Total = 0;
    std::unique_ptr<HuffmanTable[]> Tables;  // 4 DC tables, then 4 AC tables
};

bool MakeLayout(const JpegStream& s, Layout& l) {
    l.Components = s.Components;
    l.Tables = std::make_unique<HuffmanTable[]>(8);
    for (int i = 0; i < s.ScanComponents; ++i) {
        if (!l.Tables[s.ScanDc[i]].Build(s.Dc[s.ScanDc[i]], true) ||
            !l.Tables[4 + s.ScanAc[i]].Build(s.Ac[s.ScanAc[i]], false))
            return false;
    }
    if (s.Components == 1) {
        // One component alone is coded block by block, whatever its sampling factors say.
        l.McusX = DivideUp(s.Width, 8), l.McusY = DivideUp(s.Height, 8);
    } else {
        const auto& y = s.Component[0];
        if (y.H > 2 || y.V > 2) return false;
        for (int c = 1; c < 3; ++c)
            if (s.Component[c].H != 1 || s.Component[c].V != 1) return false;
        l.HMax = y.H, l.VMax = y.V;
        l.McusX = DivideUp(s.Width, 8 * l.HMax), l.McusY = DivideUp(s.Height, 8 * l.VMax);
    }
    l.Total = int64_t(l.McusX) * l.McusY;
    for (int c = 0; c < s.Components; ++c) {
        ComponentPlan& p = l.Component[c];
        if (s.Components > 1) p.H = s.Component[c].H, p.V = s.Component[c].V;
        // libjpeg scales a subsampled component's inverse DCT up, rather than replicating
        // its samples, while the sampling factors divide evenly.
        while (p.Scaled < 8 && l.HMax % (p.H * p.Scaled * 2) == 0 && l.VMax % (p.V * p.Scaled * 2) == 0)
            p.Scaled *= 2;
        for (int k = 0; k < 64; ++k)
            p.Quant[k] = int16_t(s.Quant[s.Component[c].Quant][k]);
        p.PlaneWidth = l.McusX * p.H * p.Scaled, p.PlaneHeight = l.McusY * p.V * p.Scaled;
    }
    for (int i = 0; i < s.ScanComponents; ++i) {
        const int c = s.ScanComponent[i];
        for (int v = 0; v < l.Component[c].V; ++v)
            for (int h = 0; h < l.Component[c].H; ++h) {
                if (l.Blocks == 6) return false;
                const bool partial = l.Component[c].Scaled == 2;
                l.Block[l.Blocks++] = {&l.Tables[s.ScanDc[i]],     &l.Tables[4 + s.ScanAc[i]], c, h, v,
                                       partial ? l.Partials++ : -1};
            }
    }
    l.DcBytes = (2 * size_t(l.Blocks) + 3) & ~size_t(3);
    l.Stride = l.DcBytes + 16 * size_t(l.Partials);
    return true;
}

// The parts of libjpeg's 2 x 2 inverse DCT of a block that do not depend on its DC
// coefficient: the first column's odd part for both rows (a), and each row's odd part
// of the second pass (t). With the DC known, both rows' two samples follow exactly,
// since the DC enters the first pass as a multiple of its rounding unit.
void PartialSums(const int16_t* coef, const int32_t* q, int32_t* out) {
    auto column = [&](int c, int64_t& row0, int64_t& row1, bool withDc) {
        const int64_t d0 = withDc ? int64_t(coef[c]) * q[c] : 0;
        if (coef[8 + c] == 0 && coef[24 + c] == 0 && coef[40 + c] == 0 && coef[56 + c] == 0) {
            row0 = row1 = d0 * 4;
            return;
        }
        const int64_t tmp10 = d0 * 32768;
        const int64_t tmp0 =
            int64_t(coef[56 + c]) * q[56 + c] * -5906 + int64_t(coef[40 + c]) * q[40 + c] * 6967 +
            int64_t(coef[24 + c]) * q[24 + c] * -10426 + int64_t(coef[8 + c]) * q[8 + c] * 29692;
        row0 = (tmp10 + tmp0 + 4096) >> 13;
        row1 = (tmp10 - tmp0 + 4096) >> 13;
    };
    int64_t ws[2][8];  // the odd columns and the first, each set below (no clearing: see DecodeMcu)
    column(0, ws[0][0], ws[1][0], false);
    for (int c : {1, 3, 5, 7})
        column(c, ws[0][c], ws[1][c], true);
    for (int r = 0; r < 2; ++r) {
        const int64_t* w = ws[r];
        // Kept to 32 bits: the samples are bits 20-29 of sums of these, as libjpeg's
        // 32-bit work values give them even for coefficients far out of range.
        out[r] = int32_t(uint32_t(uint64_t(w[0])));
        out[2 + r] = int32_t(uint32_t(uint64_t(w[7] * -5906 + w[5] * 6967 + w[3] * -10426 + w[1] * 29692)));
    }
}

// One MCU from the reader's position: each block's DC difference, and for blocks under
// the 2 x 2 inverse DCT the partial sums. False at a code not in its table.
bool DecodeMcu(BitReader& bits, const Layout& l, uint8_t* record) {
    auto* dc = reinterpret_cast<int16_t*>(record);
    auto* partials = reinterpret_cast<int32_t*>(record + l.DcBytes);
    for (int b = 0; b < l.Blocks; ++b) {
        const BlockPlan& plan = l.Block[b];
        uint32_t w = bits.Show();
        int symbol, length;
        const HuffmanTable::Whole d = plan.Dc->Combined[w >> (32 - HuffmanTable::kLookupBits)];
        if (d.Total) {
            dc[b] = d.Value;
            bits.Drop(d.Total);
        } else {
            length = DecodeSymbol(*plan.Dc, w, symbol);
            if (!length) return false;
            dc[b] = int16_t(symbol ? ExtendValue(w << length, symbol) : 0);
            bits.Drop(length + symbol);
        }
        const HuffmanTable& ac = *plan.Ac;
        // The slow way for a code or its extra bits past the table's look: true when
        // the block has ended.
        auto slow = [&](int& k, int16_t* coef) {
            length = DecodeSymbol(ac, w, symbol);
            if (!length) return false;
            const int run = symbol >> 4, size = symbol & 15;
            if (size) {
                k += run;
                if (coef) coef[kNatural[k]] = int16_t(ExtendValue(w << length, size));
                bits.Drop(length + size);
                ++k;
            } else {
                bits.Drop(length);
                k = run == 15 ? k + 16 : 64;
            }
            return true;
        };
        if (plan.Partial < 0) {
            for (int k = 1; k < 64;) {
                w = bits.Show();
                HuffmanTable::Step e = ac.Skip[w >> (32 - HuffmanTable::kLookupBits)];
                if (!e.Total) {
                    if (!slow(k, nullptr)) return false;
                    continue;
                }
                bits.Drop(e.Total);
                k += e.Advance;
                // A step takes at most 11 + 15 bits, so a second one fits in the bits the
                // buffer still holds: one top-up for two coefficients.
                if (k >= 64) break;
                e = ac.Skip[bits.Peek() >> (32 - HuffmanTable::kLookupBits)];
                if (!e.Total) continue;  // the slow way, from a topped-up buffer
                bits.Drop(e.Total);
                k += e.Advance;
            }
            continue;
        }
        // Cleared with plain stores: the compiler's own clearing of 128 bytes (a string
        // store) costs as much as decoding a few coefficients.
        alignas(16) int16_t coef[64];
#if defined(__SSE2__)
        for (int i = 0; i < 64; i += 8) _mm_store_si128(reinterpret_cast<__m128i*>(coef + i), _mm_setzero_si128());
#else
        std::memset(coef, 0, sizeof coef);
#endif
        for (int k = 1; k < 64;) {
            w = bits.Show();
            HuffmanTable::Whole e = ac.Combined[w >> (32 - HuffmanTable::kLookupBits)];
            if (!e.Total) {
                if (!slow(k, coef)) return false;
                continue;
            }
            bits.Drop(e.Total);
            if (e.Advance == 64) break;
            k += e.Advance - 1;
            coef[kNatural[k]] = e.Value;
            ++k;
            // As above: a second coefficient of at most 11 bits from the bits held.
            if (k >= 64) break;
            e = ac.Combined[bits.Peek() >> (32 - HuffmanTable::kLookupBits)];
            if (!e.Total) continue;
            bits.Drop(e.Total);
            if (e.Advance == 64) break;
            k += e.Advance - 1;
            coef[kNatural[k]] = e.Value;
            ++k;
        }
        PartialSums(coef, l.Component[plan.Component].Quant, partials + 4 * plan.Partial);
    }
    return true;
}

// A piece of the entropy data decoded from its first bit as if an MCU started there.
struct Piece {
    uint64_t Begin = 0, End = 0;   // bits
    uint64_t Exit = 0;             // where its decoding stopped: the first MCU start at or past End
    std::vector<uint64_t> Starts;  // the MCUs it decoded, by their first bit
    std::vector<uint64_t> Ends;    // and the bit after each
    std::vector<uint8_t> Records;
    std::vector<size_t> Bad;  // for each code not in its table, how many MCUs came before
    // After the join: the MCUs decoded again from the true start, and the first of
    // Starts that the true decoding reached.
    std::vector<uint8_t> Prefix;
    std::vector<uint64_t> PrefixEnds;
    size_t PrefixCount = 0, First = 0;
    // Where the true decoding's MCU number `index` of this piece (prefix first) ends.
    uint64_t EndOf(size_t index) const {
        return index < PrefixCount ? PrefixEnds[index] : Ends[First + index - PrefixCount];
    }
};

void Speculate(const uint8_t* bytes, const Layout& l, size_t guess, Piece& p) {
    BitReader bits(bytes, p.Begin);
    uint64_t at = p.Begin;
    p.Starts.reserve(guess);
    p.Ends.reserve(guess);
    p.Records.reserve(guess * l.Stride);
    // The records are made room for a few hundred at a time (fewer for a short piece),
    // not one by one.
    const size_t growth = std::min<size_t>(guess, 256) * l.Stride;
    size_t n = 0;  // bytes of records decoded
    while (at < p.End) {
        if (n + l.Stride > p.Records.size()) p.Records.resize(n + growth);
        if (DecodeMcu(bits, l, p.Records.data() + n)) {
            n += l.Stride;
            p.Starts.push_back(at);
            at = bits.Position();
            p.Ends.push_back(at);
        } else {
            // A wrong start: try the next bit.
            p.Bad.push_back(p.Starts.size());
            bits.Seek(++at);
        }
    }
    p.Records.resize(n);
    p.Exit = at;
}

// Joins piece p to the true decoding that enters it at bit `entry`, `before` MCUs of the
// picture having come before it. False when the true decoding meets damage.
bool Join(const uint8_t* bytes, const Layout& l, Piece& p, uint64_t entry, int64_t before) {
    size_t j = size_t(std::lower_bound(p.Starts.begin(), p.Starts.end(), entry) - p.Starts.begin());
    BitReader bits(bytes, entry);
    uint64_t at = entry;
    for (;;) {
        if (before + int64_t(p.PrefixCount) >= l.Total || at >= p.End) {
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
        const size_t n = p.Prefix.size();
        p.Prefix.resize(n + l.Stride);
        if (!DecodeMcu(bits, l, p.Prefix.data() + n)) return false;
        ++p.PrefixCount;
        at = bits.Position();
        p.PrefixEnds.push_back(at);
    }
    // From the meeting point on, the piece's own decoding is the true one, up to its
    // first code not in a table, which is damage if it falls inside the picture.
    for (size_t bad : p.Bad)
        if (bad > p.First && before + int64_t(p.PrefixCount + bad - p.First) < l.Total) return false;
    return true;
}

int DefaultPieces(size_t bytes) {
    const int cores = ParallelThreads();
    return int(std::clamp<size_t>(bytes / kPieceBytes, 1, size_t(std::min(cores, kMostPieces))));
}

// MCU records that follow each other in the picture, from MCU number First on.
struct Run {
    const uint8_t* Records;
    size_t Count;
    int64_t First;
};

// Without restart markers: pieces decoded side by side, then joined in order.
bool DecodePieces(const std::vector<uint8_t>& bytes, uint64_t dataBits, const Layout& l, int count,
                  std::vector<Piece>& pieces, std::vector<Run>& runs) {
    pieces.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        pieces[size_t(i)].Begin = dataBits * uint64_t(i) / uint64_t(count);
        pieces[size_t(i)].End = dataBits * uint64_t(i + 1) / uint64_t(count);
    }
    const size_t guess = size_t(l.Total / count) + size_t(l.Total / count / 8) + 16;
    if (!ForEach(size_t(count), [&](size_t i) {
            Speculate(bytes.data(), l, guess, pieces[i]);
            return true;
        }))
        return false;
    int64_t before = 0;
    uint64_t entry = 0;  // the true decoding starts at the first bit
    for (size_t i = 0; i < pieces.size() && before < l.Total; ++i) {
        Piece& p = pieces[i];
        if (!Join(bytes.data(), l, p, entry, before)) return false;
        const int64_t count = int64_t(p.PrefixCount + p.Starts.size() - p.First);
        const auto inside = [&](int64_t first, size_t n) {
            return size_t(std::clamp<int64_t>(l.Total - first, 0, int64_t(n)));
        };
        runs.push_back({p.Prefix.data(), inside(before, p.PrefixCount), before});
        const int64_t rest = before + int64_t(p.PrefixCount);
        runs.push_back(
            {p.Records.data() + p.First * l.Stride, inside(rest, p.Starts.size() - p.First), rest});
        // libjpeg stops decoding once an MCU needs bits past the data's end, so the last
        // MCU must end inside them.
        if (before + count >= l.Total && p.EndOf(size_t(l.Total - 1 - before)) > dataBits) return false;
        before += count;
        entry = p.Exit;
    }
    return before >= l.Total;
}

// `touched`: set once the file's bytes are written over.
bool Decode(std::vector<uint8_t>& bytes, bool ycc, EighthPicture& out, int pieces, bool& touched) {
    JpegStream s;
    if (!ReadJpegMarkers(bytes.data(), bytes.size(), s) || (s.Components == 3 && !ycc)) return false;
    Layout l;
    if (!MakeLayout(s, l)) return false;
    std::vector<size_t> segments, ends;
    touched = true;
    if (!UnstuffScan(bytes, s, kPadding, segments, ends)) return false;
    const uint64_t dataBits = uint64_t(ends.back()) * 8;
    // Every block takes at least two bits (a DC code and an end of block): data shorter
    // than that are cut short, and nothing is allocated for the picture they declare.
    if (uint64_t(l.Total) * uint64_t(l.Blocks) * 2 > dataBits) return false;

    std::vector<Run> runs;
    std::vector<Piece> parts;
    std::vector<uint8_t> records;
    const int64_t interval = s.RestartInterval;
    if (interval > 0) {
        const int64_t needed = (l.Total + interval - 1) / interval;
        if (int64_t(segments.size()) < needed) return false;
        records.resize(size_t(l.Total) * l.Stride);
        const int count = int(std::min<int64_t>(pieces > 0 ? pieces : DefaultPieces(ends.back()), needed));
        const bool decoded = ForEach(size_t(needed), [&](size_t k) {
            BitReader bits(bytes.data(), uint64_t(segments[k]) * 8);
            const int64_t first = int64_t(k) * interval, n = std::min(interval, l.Total - first);
            // Past its end a segment would read the next one's data, where libjpeg reads
            // zeros and then stops decoding until the next restart.
            for (int64_t m = 0; m < n; ++m)
                if (!DecodeMcu(bits, l, records.data() + size_t(first + m) * l.Stride) ||
                    bits.Position() > uint64_t(ends[k]) * 8)
                    return false;
            return true;
        });
        if (!decoded) return false;
        // Whole segments to each thread for what follows: each starts from a zero DC.
        const int64_t group = (needed + count - 1) / count * interval;
        for (int64_t first = 0; first < l.Total; first += group)
            runs.push_back(
                {records.data() + size_t(first) * l.Stride, size_t(std::min(group, l.Total - first)), first});
    } else {
        const int count = pieces > 0 ? pieces : DefaultPieces(ends.back());
        if (!DecodePieces(bytes, dataBits, l, count, parts, runs)) return false;
    }
    // The data and the pieces' bookkeeping are done with: only the MCU records are needed.
    bytes = std::vector<uint8_t>();
    for (Piece& p : parts) p.Starts = {}, p.Ends = {}, p.PrefixEnds = {}, p.Bad = {};

    // The DC values are the differences summed in coding order, from 0 at each restart:
    // each run's sums, then each run's starting values from those of the runs before.
    struct Sums {
        int64_t Dc[3] = {};
        bool Restarted = false;  // the sums count from a restart inside the run
    };
    std::vector<Sums> sums(runs.size()), starts(runs.size());
    const bool summed = ForEach(runs.size(), [&](size_t r) {
        Sums& sum = sums[r];
        for (size_t i = 0; i < runs[r].Count; ++i) {
            if (interval > 0 && (runs[r].First + int64_t(i)) % interval == 0) sum = Sums{{}, true};
            const auto* dc = reinterpret_cast<const int16_t*>(runs[r].Records + i * l.Stride);
            for (int b = 0; b < l.Blocks; ++b)
                sum.Dc[l.Block[b].Component] += dc[b];
        }
        return true;
    });
    if (!summed) return false;
    for (size_t r = 1; r < runs.size(); ++r)
        for (int c = 0; c < 3; ++c)
            starts[r].Dc[c] =
                sums[r - 1].Restarted ? sums[r - 1].Dc[c] : starts[r - 1].Dc[c] + sums[r - 1].Dc[c];

    // Each block's samples into its component's plane.
    std::vector<uint8_t> planes[3];
    for (int c = 0; c < l.Components; ++c)
        planes[c].resize(size_t(l.Component[c].PlaneWidth) * size_t(l.Component[c].PlaneHeight));
    const bool placed = ForEach(runs.size(), [&](size_t r) {
        int64_t predictor[3] = {starts[r].Dc[0], starts[r].Dc[1], starts[r].Dc[2]};
        int64_t m = runs[r].First;
        int mx = int(m % l.McusX), my = int(m / l.McusX);
        for (size_t i = 0; i < runs[r].Count; ++i, ++m) {
            if (interval > 0 && m % interval == 0) predictor[0] = predictor[1] = predictor[2] = 0;
            const uint8_t* record = runs[r].Records + i * l.Stride;
            const auto* dc = reinterpret_cast<const int16_t*>(record);
            const auto* partials = reinterpret_cast<const int32_t*>(record + l.DcBytes);
            for (int b = 0; b < l.Blocks; ++b) {
                const BlockPlan& plan = l.Block[b];
                const ComponentPlan& comp = l.Component[plan.Component];
                predictor[plan.Component] += dc[b];
                // libjpeg refuses a DC value that leaves its int.
                if (predictor[plan.Component] > INT32_MAX || predictor[plan.Component] < INT32_MIN)
                    return false;
                const int64_t value = int64_t(int16_t(predictor[plan.Component])) * comp.Quant[0];
                uint8_t* plane = planes[plan.Component].data();
                const int px = (mx * comp.H + plan.X) * comp.Scaled,
                          py = (my * comp.V + plan.Y) * comp.Scaled;
                if (plan.Partial < 0) {
                    plane[size_t(py) * size_t(comp.PlaneWidth) + size_t(px)] = Limit((value + 4) >> 3);
                    continue;
                }
                const int32_t* p = partials + 4 * plan.Partial;
                for (int row = 0; row < 2; ++row) {
                    const int64_t w0 = (value * 4 + p[row]) * 32768, t = p[2 + row];
                    uint8_t* at = plane + size_t(py + row) * size_t(comp.PlaneWidth) + size_t(px);
                    at[0] = Limit((w0 + t + (1 << 19)) >> 20);
                    at[1] = Limit((w0 - t + (1 << 19)) >> 20);
                }
            }
            if (++mx == l.McusX) mx = 0, ++my;
        }
        return true;
    });
    if (!placed) return false;
    runs = {}, parts = {}, records = {};

    out.Width = DivideUp(s.Width, 8), out.Height = DivideUp(s.Height, 8);
    out.Channels = l.Components;
    out.Pixels.resize(size_t(out.Width) * size_t(out.Height) * size_t(out.Channels));
    const ComponentPlan& y = l.Component[0];
    return ForEach(size_t(out.Height), [&](size_t row) {
        const uint8_t* ys = planes[0].data() + size_t(row) * size_t(y.PlaneWidth);
        uint8_t* to = out.Pixels.data() + size_t(row) * size_t(out.Width) * size_t(out.Channels);
        if (l.Components == 1) {
            std::copy(ys, ys + out.Width, to);
            return true;
        }
        // Chroma samples are replicated where the inverse DCT did not scale them up.
        const ComponentPlan& cb = l.Component[1];
        const ComponentPlan& cr = l.Component[2];
        const int cy = int(row) * cb.V * cb.Scaled / l.VMax;
        const uint8_t* cbs = planes[1].data() + size_t(cy) * size_t(cb.PlaneWidth);
        const uint8_t* crs = planes[2].data() + size_t(cy) * size_t(cr.PlaneWidth);
        const int across = l.HMax / (cb.H * cb.Scaled);
        for (int x = 0; x < out.Width; ++x, to += 3) {
            const int luma = ys[x], b = cbs[x / across], r = crs[x / across];
            to[0] = Clamp(luma + kColour.Cbb[b]);
            to[1] = Clamp(luma + int((kColour.Cbg[b] + kColour.Crg[r]) >> 16));
            to[2] = Clamp(luma + kColour.Crr[r]);
        }
        return true;
    });
}

}  // namespace

bool DecodeEighth(std::vector<uint8_t>& file, bool ycc, EighthPicture& out, int pieces) {
    bool touched = false;
    try {
        if (Decode(file, ycc, out, pieces, touched)) return true;
    } catch (...) {  // memory the system would not give: libjpeg may still manage
    }
    if (touched) file = std::vector<uint8_t>();
    out = EighthPicture();
    return false;
}

bool DecodeEighth(const uint8_t* data, size_t size, bool ycc, EighthPicture& out, int pieces) {
    std::vector<uint8_t> copy;
    try {
        copy.reserve(size + kEighthSlack);
        copy.assign(data, data + size);
    } catch (...) {
        out = EighthPicture();
        return false;
    }
    return DecodeEighth(copy, ycc, out, pieces);
}

}  // namespace decoders
