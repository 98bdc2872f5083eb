#include "jpeg_bands.h"

// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "jpeg_markers.h"
#include "jpeg_scan_map.h"
#include "band_work.h"
#include "parallel_rows.h"

namespace decoders {
namespace {

// A band holds at least this many rows of MCUs: the made-up row in front of each is
// decoded too.
constexpr int kLeastBandUnits = 8;
// Pictures smaller than this are read whole: the walk over the data and the threads'
// start cost more than they give back (pixels of the picture's own size; on 4 cores a
// 1-megapixel picture is no faster in bands, a 2-megapixel one takes 0.7-0.85 of the time).
constexpr int64_t kLeastBandedPixels = 2'000'000;
// Nor on fewer threads than this: the walk and the bands take some 1.5 times the work of
// the whole decode, which two threads give back only when nothing else wants the cores
// (0.8 of the time on two idle cores, 1.4-1.5 times it when another program runs there).
constexpr int kLeastThreads = 3;
// Rows handed on at a time.
constexpr int kRowsAtOnce = 16;

constexpr uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// The canonical codes of a Huffman table, by symbol (length 0: not in the table).
struct Codes {
    uint16_t Code[256] = {};
    uint8_t Length[256] = {};
    explicit Codes(const HuffmanCodes& h) {
        uint32_t code = 0;
        int k = 0;
        for (int l = 1; l <= 16; ++l, code <<= 1)
            for (int i = 0; i < h.Counts[l]; ++i, ++code, ++k)
                if (!Length[h.Values[k]]) Code[h.Values[k]] = uint16_t(code), Length[h.Values[k]] = uint8_t(l);
    }
};

// Writes bits into coded data, a zero after each 0xFF byte.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : Out(out) {}
    void Put(uint32_t bits, int count) {
        for (int i = count - 1; i >= 0; --i) {
            Byte = uint8_t(Byte << 1 | ((bits >> i) & 1));
            if (++Held == 8) {
                Out.push_back(Byte);
                if (Byte == 0xFF) Out.push_back(0);
                Byte = 0, Held = 0;
            }
        }
    }
    int Held = 0;  // bits of the byte being made

  private:
    std::vector<uint8_t>& Out;
    uint8_t Byte = 0;
};

void PutWord(std::vector<uint8_t>& out, unsigned w) {
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w));
}

// The markers of a picture like the file's, `height` rows tall, up to its coded data.
std::vector<uint8_t> Header(const JpegStream& s, int height, int interval) {
    std::vector<uint8_t> h = {0xFF, 0xD8};
    bool wide = false;
    bool quant[4] = {};
    for (int c = 0; c < s.Components; ++c)
        quant[s.Component[c].Quant] = true;
    for (int t = 0; t < 4; ++t) {
        if (!quant[t]) continue;
        const bool sixteen = std::any_of(s.Quant[t], s.Quant[t] + 64, [](uint16_t q) { return q > 255; });
        wide |= sixteen;
        h.insert(h.end(), {0xFF, 0xDB});
        PutWord(h, 3 + 64 * (sixteen ? 2 : 1));
        h.push_back(uint8_t((sixteen ? 0x10 : 0) | t));
        for (int k = 0; k < 64; ++k) {
            if (sixteen) h.push_back(uint8_t(s.Quant[t][kZigZag[k]] >> 8));
            h.push_back(uint8_t(s.Quant[t][kZigZag[k]]));
        }
    }
    h.insert(h.end(), {0xFF, uint8_t(wide ? 0xC1 : 0xC0)});
    PutWord(h, 8 + 3 * unsigned(s.Components));
    h.push_back(8);
    PutWord(h, unsigned(height));
    PutWord(h, unsigned(s.Width));
    h.push_back(uint8_t(s.Components));
    for (int c = 0; c < s.Components; ++c)
        h.insert(h.end(), {uint8_t(s.Component[c].Id), uint8_t(s.Component[c].H << 4 | s.Component[c].V),
                           uint8_t(s.Component[c].Quant)});
    bool written[8] = {};
    for (int i = 0; i < s.ScanComponents; ++i)
        for (int ac = 0; ac < 2; ++ac) {
            const int slot = ac ? s.ScanAc[i] : s.ScanDc[i];
            if (written[ac * 4 + slot]) continue;
            written[ac * 4 + slot] = true;
            const HuffmanCodes& codes = ac ? s.Ac[slot] : s.Dc[slot];
            int count = 0;
            for (int l = 1; l <= 16; ++l)
                count += codes.Counts[l];
            h.insert(h.end(), {0xFF, 0xC4});
            PutWord(h, 2 + 17 + unsigned(count));
            h.push_back(uint8_t(ac << 4 | slot));
            h.insert(h.end(), codes.Counts + 1, codes.Counts + 17);
            h.insert(h.end(), codes.Values, codes.Values + count);
        }
    if (interval) {
        h.insert(h.end(), {0xFF, 0xDD, 0x00, 0x04});
        PutWord(h, unsigned(interval));
    }
    h.insert(h.end(), {0xFF, 0xDA});
    PutWord(h, 6 + 2 * unsigned(s.ScanComponents));
    h.push_back(uint8_t(s.ScanComponents));
    for (int i = 0; i < s.ScanComponents; ++i)
        h.insert(h.end(), {uint8_t(s.Component[s.ScanComponent[i]].Id), uint8_t(s.ScanDc[i] << 4 | s.ScanAc[i])});
    h.insert(h.end(), {0, 63, 0});
    return h;
}

int Category(int64_t v) {
    int n = 0;
    for (uint64_t a = uint64_t(v < 0 ? -v : v); a; a >>= 1)
        ++n;
    return n;
}

// The next DC difference on the way to `rest` with the categories the table has: all of
// it, or as much as its largest category holds, or past it by a category that has codes.
bool NextDifference(int64_t rest, const Codes& dc, int64_t& d) {
    if (rest == 0) {
        d = 0;
        return dc.Length[0] != 0;
    }
    const int cat = Category(rest), sign = rest < 0 ? -1 : 1;
    if (cat <= 15 && dc.Length[cat]) {
        d = rest;
        return true;
    }
    int largest = 0;
    for (int c = 1; c <= 15; ++c)
        if (dc.Length[c]) largest = c;
    if (!largest) return false;
    if (cat > largest) {
        d = sign * ((int64_t(1) << largest) - 1);
        return true;
    }
    for (int c = cat + 1; c <= largest; ++c)
        if (dc.Length[c]) {
            d = sign * (int64_t(1) << (c - 1));
            return true;
        }
    return false;
}

// Symbols that may come before a block's end of block, with the bits each takes: they
// let the made-up row take any length modulo 8.
struct Extra {
    uint8_t Symbol = 0, Repeat = 0, Bits = 0;
};

// The coded bits of one row of MCUs (one iMCU row) whose DC values end at `dc` and whose
// length is `offset` modulo 8. False when the file's tables cannot make it.
bool MadeUpRow(const JpegStream& s, const McuShape& shape, int mcus, const int64_t* dc, int offset, BitWriter& bits) {
    std::vector<Codes> dcCodes, acCodes;
    for (int t = 0; t < 4; ++t)
        dcCodes.emplace_back(s.Dc[t]), acCodes.emplace_back(s.Ac[t]);
    const int blocks = mcus * shape.Blocks;
    std::vector<int64_t> differences(static_cast<size_t>(blocks));
    int64_t rest[3] = {dc[0], dc[1], dc[2]};
    int64_t length = 0;
    for (int b = 0; b < blocks; ++b) {
        const int k = b % shape.Blocks, c = shape.Component[k];
        const Codes& dcs = dcCodes[size_t(shape.DcTable[k])];
        const Codes& acs = acCodes[size_t(shape.AcTable[k])];
        int64_t& d = differences[size_t(b)];
        if (!NextDifference(rest[c], dcs, d) || !acs.Length[0]) return false;
        rest[c] -= d;
        length += dcs.Length[Category(d)] + Category(d) + acs.Length[0];
    }
    if (rest[0] || rest[1] || rest[2]) return false;
    // What may be added to each AC table's blocks, by the bits it adds modulo 8.
    Extra extras[4][8];
    for (int t = 0; t < 4; ++t) {
        const Codes& acs = acCodes[size_t(t)];
        for (int symbol = 1; symbol < 256; ++symbol) {
            const int run = symbol >> 4, size = symbol & 15;
            if (!acs.Length[symbol] || (size == 0 && run != 15)) continue;
            for (int repeat = 1; repeat <= (size ? 1 : 3); ++repeat) {
                const int n = repeat * (acs.Length[symbol] + size);
                if (!extras[t][n % 8].Repeat) extras[t][n % 8] = {uint8_t(symbol), uint8_t(repeat), uint8_t(n)};
            }
        }
    }
    // Which blocks take which extra to bring the length to `offset` modulo 8: the
    // lengths reachable after each of the first blocks, and how.
    const int need = int(((offset - length) % 8 + 8) % 8);
    const int considered = std::min(blocks, 64);
    std::vector<std::array<int8_t, 8>> how(size_t(considered) + 1);
    for (auto& h : how)
        h.fill(-1);
    how[0][0] = 8;  // reached with nothing added
    for (int b = 0; b < considered; ++b) {
        const int t = shape.AcTable[b % shape.Blocks];
        for (int from = 0; from < 8; ++from) {
            if (how[size_t(b)][size_t(from)] < 0) continue;
            if (how[size_t(b) + 1][size_t(from)] < 0) how[size_t(b) + 1][size_t(from)] = 8;
            for (int add = 1; add < 8; ++add)
                if (extras[t][add].Repeat && how[size_t(b) + 1][size_t((from + add) % 8)] < 0)
                    how[size_t(b) + 1][size_t((from + add) % 8)] = int8_t(add);
        }
    }
    if (how[size_t(considered)][size_t(need)] < 0) return false;
    std::vector<int> added(size_t(blocks), 0);
    for (int b = considered, at = need; b > 0; --b) {
        const int add = how[size_t(b)][size_t(at)];
        if (add < 8) {
            added[size_t(b - 1)] = add;
            at = (at - add + 8) % 8;
        }
    }
    for (int b = 0; b < blocks; ++b) {
        const int k = b % shape.Blocks;
        const Codes& dcs = dcCodes[size_t(shape.DcTable[k])];
        const Codes& acs = acCodes[size_t(shape.AcTable[k])];
        const int64_t d = differences[size_t(b)];
        const int cat = Category(d);
        bits.Put(dcs.Code[cat], dcs.Length[cat]);
        if (cat) bits.Put(uint32_t(d > 0 ? d : d + (int64_t(1) << cat) - 1), cat);
        if (added[size_t(b)]) {
            const Extra& e = extras[shape.AcTable[k]][added[size_t(b)]];
            for (int r = 0; r < e.Repeat; ++r) {
                bits.Put(acs.Code[e.Symbol], acs.Length[e.Symbol]);
                bits.Put(0, e.Symbol & 15);
            }
        }
        bits.Put(acs.Code[0], acs.Length[0]);
    }
    return bits.Held == offset;
}

// libjpeg reads a band from three pieces one after another: the made-up start, the file's
// own bytes where they lie, and an end of image.
struct Pieces {
    jpeg_source_mgr Manager;
    const uint8_t* Start[3];
    size_t Length[3];
    int Next = 0;
};
const uint8_t kEnd[2] = {0xFF, 0xD9};

void InitSource(j_decompress_ptr) {}
boolean FillInput(j_decompress_ptr c) {
    auto* p = reinterpret_cast<Pieces*>(c->src);
    while (p->Next < 3 && p->Length[p->Next] == 0)
        ++p->Next;
    if (p->Next < 3) {
        c->src->next_input_byte = p->Start[p->Next];
        c->src->bytes_in_buffer = p->Length[p->Next];
        ++p->Next;
        return TRUE;
    }
    WARNMS(c, JWRN_JPEG_EOF);
    c->src->next_input_byte = kEnd;
    c->src->bytes_in_buffer = 2;
    return TRUE;
}
void SkipInput(j_decompress_ptr c, long bytes) {
    while (bytes > 0) {
        if (size_t(bytes) <= c->src->bytes_in_buffer) {
            c->src->next_input_byte += bytes;
            c->src->bytes_in_buffer -= size_t(bytes);
            return;
        }
        bytes -= long(c->src->bytes_in_buffer);
        FillInput(c);
    }
}
void TermSource(j_decompress_ptr) {}

struct Failure {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    bool Warned = false;
};
[[noreturn]] void Fail(j_common_ptr c) { std::longjmp(reinterpret_cast<Failure*>(c->err)->Jump, 1); }
void Note(j_common_ptr c, int level) {
    if (level < 0) reinterpret_cast<Failure*>(c->err)->Warned = true;
}

// One band: `head` (markers and any made-up start), then the file's bytes
// [from, to). Its rows from `skip` on are the picture's from row `first` on.
struct Band {
    std::vector<uint8_t> Head;
    const uint8_t* From = nullptr;
    size_t Length = 0;
    int Skip = 0, First = 0, Rows = 0;
};

bool DecodeBand(const Band& band, const JpegStream& s, int scale, bool colour, const BandRows& deliver) {
    jpeg_decompress_struct c;
    Failure failure;
    Pieces pieces;
    c.err = jpeg_std_error(&failure.Manager);
    failure.Manager.error_exit = Fail;
    failure.Manager.emit_message = Note;
    std::vector<uint8_t> rows;  // everything that lives across the error jump is made before it
    if (setjmp(failure.Jump)) {
        jpeg_destroy_decompress(&c);
        return false;
    }
    jpeg_create_decompress(&c);
    pieces.Start[0] = band.Head.data(), pieces.Length[0] = band.Head.size();
    pieces.Start[1] = band.From, pieces.Length[1] = band.Length;
    pieces.Start[2] = kEnd, pieces.Length[2] = 2;
    pieces.Manager.init_source = InitSource;
    pieces.Manager.fill_input_buffer = FillInput;
    pieces.Manager.skip_input_data = SkipInput;
    pieces.Manager.resync_to_restart = jpeg_resync_to_restart;
    pieces.Manager.term_source = TermSource;
    pieces.Manager.bytes_in_buffer = 0;
    pieces.Manager.next_input_byte = nullptr;
    c.src = &pieces.Manager;
    jpeg_read_header(&c, TRUE);
    c.jpeg_color_space = s.Components == 3 ? JCS_YCbCr : JCS_GRAYSCALE;
    c.out_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
    c.scale_num = unsigned(scale);
    c.scale_denom = 8;
    jpeg_start_decompress(&c);
    const int width = DivideUp(int64_t(s.Width) * scale, 8);
    if (int(c.output_width) != width || int(c.output_height) != band.Skip + band.Rows) Fail(reinterpret_cast<j_common_ptr>(&c));
    const int64_t stride = int64_t(width) * (colour ? 3 : 1);
    rows.resize(size_t(stride) * kRowsAtOnce);
    JSAMPROW pointers[kRowsAtOnce];
    for (int i = 0; i < kRowsAtOnce; ++i)
        pointers[i] = rows.data() + i * stride;
    for (int y = 0; y < band.Skip + band.Rows;) {
        // The made-up rows are read, and thrown away, on their own.
        const int want = y < band.Skip ? std::min(kRowsAtOnce, band.Skip - y) : std::min(kRowsAtOnce, band.Skip + band.Rows - y);
        int got = 0;
        while (got < want) {
            const int n = int(jpeg_read_scanlines(&c, pointers + got, JDIMENSION(want - got)));
            if (n <= 0) Fail(reinterpret_cast<j_common_ptr>(&c));
            got += n;
        }
        if (failure.Warned) Fail(reinterpret_cast<j_common_ptr>(&c));
        if (y >= band.Skip) deliver(rows.data(), band.First + y - band.Skip, want, stride);
        y += want;
    }
    jpeg_destroy_decompress(&c);
    return true;
}

// libjpeg's choice of each component's inverse DCT size: scaled up while its sampling
// divides the largest, so that chroma needs less upsampling. True when no component is
// then upsampled across rows, which would join a band's rows to the next's.
bool RowsStandAlone(const JpegStream& s, const McuShape& shape, int scale) {
    for (int c = 0; c < s.Components; ++c) {
        const int h = s.Component[c].H, v = s.Component[c].V;
        int size = scale;
        while (size < 8 && (shape.HMax * scale) % (h * size * 2) == 0 && (shape.VMax * scale) % (v * size * 2) == 0)
            size *= 2;
        if (s.Components > 1 && v * size != shape.VMax * scale) return false;
    }
    return true;
}

// The segments of a scan with restart markers: where each one's bytes begin and end in
// the file. False for markers out of order.
bool FindSegments(const uint8_t* d, size_t size, size_t start, std::vector<size_t>& begins,
                  std::vector<size_t>& ends) {
    begins.assign(1, start);
    ends.clear();
    size_t at = start;
    for (;;) {
        const void* found = at < size ? std::memchr(d + at, 0xFF, size - at) : nullptr;
        const size_t ff = found ? size_t(static_cast<const uint8_t*>(found) - d) : size;
        if (ff + 1 >= size) {
            ends.push_back(ff);
            return true;
        }
        const uint8_t marker = d[ff + 1];
        if (marker == 0x00) {
            at = ff + 2;
            continue;
        }
        if (marker < 0xD0 || marker > 0xD7) {
            ends.push_back(ff);
            return true;
        }
        if (marker != 0xD0 + (begins.size() - 1) % 8) return false;
        ends.push_back(ff);
        begins.push_back(ff + 2);
        at = ff + 2;
    }
}

bool Decode(const uint8_t* data, size_t size, int scale, bool ycc, bool colour, int wanted, const BandRows& deliver,
            int pieces) {
    JpegStream s;
    McuShape shape;
    if ((scale != 2 && scale != 4) || wanted < 2 || !ReadJpegMarkers(data, size, s) || (s.Components == 3 && !ycc) ||
        !MakeMcuShape(s, shape) || !RowsStandAlone(s, shape, scale))
        return false;
    // Bands are made of whole iMCU rows ("units"): a row of MCUs, or for a lone component
    // as many rows of blocks as its vertical sampling factor.
    const int unitRows = 8 * shape.VMax;
    const int64_t unitMcus = int64_t(shape.McusAcross) * (s.Components == 1 ? shape.VMax : 1);
    const int units = DivideUp(s.Height, unitRows);
    const int outUnit = unitRows * scale / 8;
    const int outHeight = DivideUp(int64_t(s.Height) * scale, 8);
    int count = std::min(wanted, units / kLeastBandUnits);
    if (count < 2) return false;

    std::vector<int> firsts;  // each band's first unit
    std::vector<Band> bands;
    const int64_t interval = s.RestartInterval;
    if (interval > 0) {
        std::vector<size_t> begins, ends;
        if (!FindSegments(data, size, s.DataStart, begins, ends) ||
            int64_t(begins.size()) < (shape.Mcus() + interval - 1) / interval)
            return false;
        // A band starts at a unit that starts a segment whose marker number is 0, so that
        // its markers come in the order a picture of its own has them.
        for (int b = 0; b < count; ++b) {
            int u = int(int64_t(units) * b / count);
            while (u < units && !((u * unitMcus) % interval == 0 && (u * unitMcus / interval) % 8 == 0))
                ++u;
            if (u < units && (firsts.empty() || u >= firsts.back() + kLeastBandUnits / 2)) firsts.push_back(u);
        }
        if (firsts.size() < 2) return false;
        for (size_t b = 0; b < firsts.size(); ++b) {
            const bool last = b + 1 == firsts.size();
            const int endUnit = last ? units : firsts[b + 1];
            const size_t segment = size_t(firsts[b] * unitMcus / interval);
            const size_t from = begins[segment];
            const size_t to = last ? ends.back() : ends[size_t(endUnit * unitMcus / interval) - 1];
            Band band;
            const int pixelRows = std::min(s.Height - firsts[b] * unitRows, (endUnit - firsts[b]) * unitRows);
            band.Head = Header(s, pixelRows, int(interval));
            band.From = data + from, band.Length = to - from;
            band.First = firsts[b] * outUnit;
            band.Rows = (last ? outHeight : endUnit * outUnit) - band.First;
            bands.push_back(std::move(band));
        }
    } else {
        ScanBytes scan;
        if (!FindScanBytes(data, size, s.DataStart, scan)) return false;
        std::vector<int64_t> mcus;
        for (int b = 0; b < count; ++b) {
            firsts.push_back(int(int64_t(units) * b / count));
            mcus.push_back(firsts.back() * unitMcus);
        }
        std::vector<McuStart> starts;
        if (!FindMcuStarts(scan, s, shape, mcus, starts, pieces)) return false;
        const size_t dataBytes = size_t(scan.Bits / 8);
        bands.resize(size_t(count));
        const bool made = ForEach(size_t(count), [&](size_t b) {
            const bool last = b + 1 == size_t(count);
            const int endUnit = last ? units : firsts[b + 1];
            const int pixelRows = std::min(s.Height - firsts[b] * unitRows, (endUnit - firsts[b]) * unitRows);
            Band& band = bands[b];
            const McuStart& start = starts[b];
            const size_t byte = size_t(start.Bit / 8);
            const int offset = int(start.Bit % 8);
            size_t from = scan.FileOffset(byte);
            if (b == 0) {
                band.Head = Header(s, pixelRows, 0);
            } else {
                // One made-up row of MCUs in front, bringing the predictors to the band's.
                band.Head = Header(s, pixelRows + unitRows, 0);
                band.Skip = outUnit;
                BitWriter bits(band.Head);
                if (!MadeUpRow(s, shape, int(unitMcus), start.Dc, offset, bits)) return false;
                if (offset) {
                    bits.Put(scan.Byte(byte) & ((1u << (8 - offset)) - 1), 8 - offset);
                    from = scan.FileOffset(byte + 1);
                }
            }
            // The band's data ends a byte past the bit where the next band starts.
            const size_t to = last ? scan.FileEnd
                                   : scan.FileOffset(std::min(dataBytes, size_t((starts[b + 1].Bit + 7) / 8 + 1)));
            band.From = data + from, band.Length = to > from ? to - from : 0;
            band.First = firsts[b] * outUnit;
            band.Rows = (last ? outHeight : endUnit * outUnit) - band.First;
            return true;
        });
        if (!made) return false;
    }
    return ForEach(bands.size(), [&](size_t b) {
        const bool decoded = DecodeBand(bands[b], s, scale, colour, deliver);
        bands[b].Head = std::vector<uint8_t>();
        return decoded;
    });
}

}  // namespace

bool DecodeScaledInBands(const uint8_t* data, size_t size, int scale, bool ycc, bool colour, int bands,
                         const BandRows& rows, int pieces) {
    try {
        return Decode(data, size, scale, ycc, colour, bands, rows, pieces);
    } catch (...) {  // memory the system would not give: libjpeg may still manage
        return false;
    }
}

bool JpegBandsRoute = true;

int ScaledReadBands(int width, int height, int scale, int threads) {
    if (threads < kLeastThreads || (scale != 2 && scale != 4) || int64_t(width) * height < kLeastBandedPixels) return 0;
    const int bands = std::min(threads, height / (16 * kLeastBandUnits));
    return bands >= 2 ? bands : 0;
}

}  // namespace decoders
