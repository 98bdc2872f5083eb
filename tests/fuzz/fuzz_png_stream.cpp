// The PNG whole-stream route on any bytes: the return and every pixel of a read are those
// of the read through libpng alone, whether the route takes the file or leaves it to
// libpng (damage, a kind it does not cover). The mutated bytes are first given a right
// Adler-32 after the zlib stream and right CRCs in every chunk, as a random change would
// almost never have them, so that the rows themselves are what varies.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "decode.h"
#include "png_stream.h"

namespace {
struct Read {
    bool Pixels = false;
    std::vector<uint8_t> Bits;
};

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PutBigEndian32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

// The Adler-32 of what the stream in the first run of IDAT chunks inflates to, put where
// the stream says it ends; then every chunk's CRC.
void Mend(std::vector<uint8_t>& f) {
    std::vector<std::pair<size_t, size_t>> idat;  // data offset and length of each
    bool ended = false;
    for (size_t at = 8; at + 12 <= f.size();) {
        const size_t length = BigEndian32(&f[at]);
        if (length > f.size() - at - 12) break;
        if (std::memcmp(&f[at + 4], "IDAT", 4) == 0 && !ended) idat.push_back({at + 8, length});
        else if (!idat.empty()) ended = true;
        at += 12 + length;
    }
    std::vector<uint8_t> joined;
    for (auto [at, length] : idat) joined.insert(joined.end(), f.begin() + long(at), f.begin() + long(at + length));
    if (joined.size() > 2) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = joined.data() + 2;
        z.avail_in = uInt(joined.size() - 2);
        std::vector<uint8_t> out(1 << 16);
        uLong adler = adler32(0, nullptr, 0);
        int result = Z_OK;
        while (result == Z_OK) {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            result = inflate(&z, Z_NO_FLUSH);
            adler = adler32(adler, out.data(), uInt(out.size() - z.avail_out));
            if (z.total_out > (uLong(1) << 26)) break;
        }
        const size_t end = 2 + size_t(z.total_in);
        inflateEnd(&z);
        if (result == Z_STREAM_END && end + 4 <= joined.size()) {
            uint8_t sum[4];
            PutBigEndian32(sum, uint32_t(adler));
            size_t base = 0;
            for (auto [at, length] : idat) {
                for (size_t i = 0; i < 4; ++i)
                    if (end + i >= base && end + i < base + length) f[at + end + i - base] = sum[i];
                base += length;
            }
        }
    }
    for (size_t at = 8; at + 12 <= f.size();) {
        const size_t length = BigEndian32(&f[at]);
        if (length > f.size() - at - 12) break;
        PutBigEndian32(&f[at + 8 + length], uint32_t(crc32(0, &f[at + 4], uInt(4 + length))));
        at += 12 + length;
    }
}

Read ReadAs(const decoders::Source& source, const decoders::Info& info, bool wholeStream) {
    decoders::PngWholeStream = wholeStream;
    Read r;
    const int bits = info.Type == ZISM_24BIT ? 24 : 8;
    const int64_t rowBytes = (int64_t(info.Width) * bits / 8 + 3) / 4 * 4;
    r.Bits.assign(size_t(rowBytes * info.Height), 0x5A);
    const decoders::Target target{r.Bits.data(), info.Width, info.Height, bits, rowBytes, true};
    r.Pixels = decoders::ReadEveryRow(decoders::PngFormat(), source, target, 8);
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::tmpfile();
    if (!file) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Mend(bytes);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
    const decoders::Source source{fileno(file), int64_t(size)};
    decoders::Info info;
    if (decoders::PngFormat().ReadHeader(source, info) && int64_t(info.Width) * info.Height <= (int64_t(1) << 22)) {
        const Read fast = ReadAs(source, info, true), plain = ReadAs(source, info, false);
        if (fast.Pixels != plain.Pixels || fast.Bits != plain.Bits) std::abort();
    }
    std::fclose(file);
    return 0;
}
