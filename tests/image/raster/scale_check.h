// Every kernel of the scaler against the plain arithmetic (image/scale_model.h), at the
// lengths where a fast path switches on or changes: powers of two and their neighbours
// (the lane division starts at a source width of 1024 and ends at 65536; the
// multiply-and-shift division ends at 2^20), and for each the partner lengths where a
// destination pixel's run of source pixels crosses the kernel's limits (4 pixels and more
// take the wide sums, 256 at most fit their 16-bit lanes) or a growth turns steep (beyond
// six times). Each case runs at every instruction-set level the processor has.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/scale_model.h"
#include "scale_isa.h"
#include "zism.h"

inline const int kPowers[] = {255, 256, 257, 511, 512, 513, 1023, 1024, 1025, 2047, 2048, 2049, 4095, 4096, 4097, 8191, 8192};

// Shorter partners of a length, each at least 1 and below it.
inline std::vector<int> ShorterThan(int N, bool few = false) {
    std::set<int> out;
    const std::vector<int> all = {1, 3, N / 257, N / 256, N / 255, N / 5, N / 4, N / 3, N / 2, N / 2 + 1, N - 1};
    const std::vector<int> some = {3, N / 255, N / 4, N / 2 + 1};
    for (int n : few ? some : all)
        if (n >= 1 && n < N) out.insert(n);
    return {out.begin(), out.end()};
}

// Longer partners: growths by little, by two, just under and over six times, and far.
inline std::vector<int> LongerThan(int n, bool few = false) {
    std::set<int> out;
    const std::vector<int> all = {1, 2, n / 13, n / 7, n / 6, n / 6 + 1, n / 2, n / 2 + 1, n - 1};
    const std::vector<int> some = {2, n / 7, n - 1};
    for (int N : few ? some : all)
        if (N >= 1 && N < n) out.insert(N);
    return {out.begin(), out.end()};
}

struct Kind {
    int SourceType, DestinationType;  // 1: 24-bit (read where it lies), 8: 32-bit (converted first), 5: grey
    int Channels() const { return DestinationType == 5 ? 1 : 3; }
};
constexpr Kind kDirect{1, 1}, kConverted{8, 1}, kGrey{5, 5};
inline const std::vector<Kind> kAllKinds = {kDirect, kConverted, kGrey};

inline std::vector<uint8_t> LibraryScale(const Kind& kind, const std::vector<uint8_t>& cells, int W, int H, int w, int h) {
    const int ch = kind.Channels();
    ZIsm from, to;
    EXPECT_TRUE(from.Create(kind.SourceType, W, H, 0, nullptr, 0, 0, kStoreAny));
    for (int y = 0; y < H; ++y) {
        const uint8_t* row = cells.data() + size_t(y) * W * ch;
        EXPECT_TRUE(ch == 3 ? from.WriteSpanRGB(0, W - 1, y, row) : from.WriteSpanGrey(0, W - 1, y, row));
    }
    EXPECT_TRUE(to.Create(kind.DestinationType, w, h, 0, nullptr, 0, 0, kStoreAny));
    EXPECT_TRUE(to.Scale(&from));
    std::vector<uint8_t> out(size_t(w) * h * ch);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out.data() + size_t(y) * w * ch;
        EXPECT_TRUE(ch == 3 ? to.ReadSpanRGB(0, w - 1, y, row) : to.ReadSpanGrey(0, w - 1, y, row));
    }
    return out;
}

// How many levels differ from the model, and where the first one is.
inline std::string Compare(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected) {
    if (got.size() != expected.size()) return "size " + std::to_string(got.size()) + " not " + std::to_string(expected.size());
    size_t wrong = 0, first = 0;
    for (size_t i = got.size(); i-- > 0;)
        if (got[i] != expected[i]) ++wrong, first = i;
    if (!wrong) return "";
    return std::to_string(wrong) + " of " + std::to_string(got.size()) + " levels wrong, first at " +
           std::to_string(first) + ": " + std::to_string(got[first]) + " not " + std::to_string(expected[first]);
}

inline const char* IsaName(ScaleIsa isa) { return isa == ScaleIsa::Plain ? "plain" : isa == ScaleIsa::Sse41 ? "SSE4.1" : "AVX2"; }

// W x H to w x h in each kind, against the model, at every level the processor has whose
// kernels differ for this case: across, only the row kernels have an SSE4.1 form; down,
// only the accumulation has an AVX2 form.
inline void Check(int W, int H, int w, int h, const std::vector<Kind>& kinds = kAllKinds) {
    std::vector<ScaleIsa> levels = {ScaleIsa::Plain};
    if (W != w) levels.push_back(ScaleIsa::Sse41);
    if (H > h) levels.push_back(ScaleIsa::Avx2);
    for (const Kind& kind : kinds) {
        const auto cells = BrightCells(size_t(W) * H * kind.Channels(), uint32_t(W * 31 + H));
        const auto expected = ModelScale(cells, W, H, w, h, kind.Channels());
        for (ScaleIsa isa : levels) {
            if (isa > BestScaleIsa()) continue;
            LimitScaleIsa(isa);
            const std::string wrong = Compare(LibraryScale(kind, cells, W, H, w, h), expected);
            LimitScaleIsa(BestScaleIsa());
            EXPECT_EQ(wrong, "") << W << "x" << H << " -> " << w << "x" << h << ", types " << kind.SourceType << " -> "
                                 << kind.DestinationType << ", " << IsaName(isa);
        }
    }
}

