// The banded decoder at 1/2 and 1/4 against libjpeg-turbo's own decoding of the whole
// picture at that scale: the same bytes for every sampling, size, table, restart layout,
// band count and cut of the data into pieces; the files it leaves to the whole decode;
// and the sizes at which the read is banded at all.
#include <turbojpeg.h>

// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>

#include <jpeglib.h>

#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coded_jpeg.h"
#include "jpeg_bands.h"

namespace {

using decoders::DecodeScaledInBands;
using decoders::ScaledReadBands;

// The pictures here are coded at quality 92 unless a case says otherwise.
struct Coding : fixtures::JpegCoding {
    Coding() { Quality = 92; }
};

std::vector<uint8_t> Encode(int width, int height, const Coding& c, uint32_t seed = 1) {
    return fixtures::EncodeJpeg(width, height, c, seed);
}

struct Picture {
    int Width = 0, Height = 0, Channels = 0;
    std::vector<uint8_t> Pixels;  // top-down
};

// libjpeg-turbo's own decoding at `scale` eighths: blue, green, red (or grey) rows.
Picture Reference(const std::vector<uint8_t>& jpeg, int scale, bool colour) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, space = 0;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &space);
    Picture p;
    p.Width = (w * scale + 7) / 8, p.Height = (h * scale + 7) / 8, p.Channels = colour ? 3 : 1;
    p.Pixels.resize(size_t(p.Width) * p.Height * p.Channels);
    EXPECT_EQ(0, tjDecompress2(tj, jpeg.data(), jpeg.size(), p.Pixels.data(), p.Width, 0, p.Height,
                               colour ? TJPF_BGR : TJPF_GRAY, 0))
        << tjGetErrorStr2(tj);
    tjDestroy(tj);
    return p;
}

// The banded decoder's picture, every row delivered once; false when it refuses.
bool Banded(const std::vector<uint8_t>& jpeg, int scale, bool ycc, bool colour, int bands, int pieces, Picture& p,
            int width, int height) {
    p.Width = (width * scale + 7) / 8, p.Height = (height * scale + 7) / 8, p.Channels = colour ? 3 : 1;
    p.Pixels.assign(size_t(p.Width) * p.Height * p.Channels, 0);
    std::vector<int> delivered(size_t(p.Height), 0);
    std::mutex lock;
    const bool ok = DecodeScaledInBands(
        jpeg.data(), jpeg.size(), scale, ycc, colour, bands,
        [&](const uint8_t* rows, int first, int count, int64_t stride) {
            std::lock_guard<std::mutex> hold(lock);
            ASSERT_GE(first, 0);
            ASSERT_LE(first + count, p.Height);
            ASSERT_EQ(int64_t(p.Width) * p.Channels, stride);
            for (int r = 0; r < count; ++r) {
                std::copy(rows + r * stride, rows + (r + 1) * stride, p.Pixels.begin() + (first + r) * stride);
                ++delivered[size_t(first + r)];
            }
        },
        pieces);
    if (ok) {
        for (int y = 0; y < p.Height; ++y)
            EXPECT_EQ(1, delivered[size_t(y)]) << "row " << y;
    }
    return ok;
}

void ExpectSamePicture(const Picture& want, const Picture& got) {
    ASSERT_EQ(want.Width, got.Width);
    ASSERT_EQ(want.Height, got.Height);
    ASSERT_EQ(want.Channels, got.Channels);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < want.Pixels.size(); ++i)
        if (want.Pixels[i] != got.Pixels[i] && differ++ == 0) first = i;
    const size_t row = size_t(want.Width) * want.Channels;
    EXPECT_EQ(0u, differ) << "first at row " << first / row << " byte " << first % row << ": "
                          << int(want.Pixels[first]) << " against " << int(got.Pixels[first]);
}

struct Case {
    const char* Name;
    int Width, Height;
    Coding Code;
    int Bands, Pieces;
};

class BandedDecode : public testing::TestWithParam<Case> {};

TEST_P(BandedDecode, GivesLibjpegTurbosPictureAtHalfAndQuarter) {
    const Case& c = GetParam();
    const auto jpeg = Encode(c.Width, c.Height, c.Code);
    for (int scale : {2, 4})
        for (bool colour : {true, false}) {
            if (colour == false && !c.Code.Grey) continue;
            SCOPED_TRACE("scale " + std::to_string(scale) + (colour ? " colour" : " grey"));
            Picture got;
            ASSERT_TRUE(Banded(jpeg, scale, !c.Code.Grey, colour, c.Bands, c.Pieces, got, c.Width, c.Height));
            ExpectSamePicture(Reference(jpeg, scale, colour), got);
        }
}

Coding Sampled(int h, int v) {
    Coding c;
    c.LumaH = h, c.LumaV = v;
    return c;
}
Coding Grey() {
    Coding c;
    c.Grey = true;
    return c;
}
Coding Optimised(Coding c) {
    c.Optimised = true;
    return c;
}
Coding Restarts(int mcus, int rows = 0, int h = 2, int v = 2) {
    Coding c = Sampled(h, v);
    c.RestartMcus = mcus, c.RestartRows = rows;
    return c;
}
Coding GreyRestarts(int rows) {
    Coding c = Grey();
    c.RestartRows = rows;
    return c;
}
Coding Quality(int q, int noise) {
    Coding c;
    c.Quality = q, c.Noise = noise;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandedDecode,
    testing::Values(
        // Sampling, with sizes that end inside an MCU, a block and a pixel of the scale.
        Case{"s420", 1001, 667, Sampled(2, 2), 4, 0}, Case{"s422", 1001, 667, Sampled(2, 1), 4, 0},
        Case{"s444", 999, 555, Sampled(1, 1), 4, 0}, Case{"s411", 1003, 401, Sampled(4, 1), 3, 0}, Case{"s42", 1003, 701, Sampled(4, 2), 3, 0},
        Case{"grey", 641, 479, Grey(), 5, 0}, Case{"tall", 37, 2003, Sampled(2, 2), 16, 0},
        Case{"rows_of_band", 640, 256, Sampled(2, 2), 2, 0},
        // Tables made for the picture, where DC categories the made-up row wants are missing.
        Case{"optimised_420", 1001, 667, Optimised(Sampled(2, 2)), 6, 0},
        Case{"optimised_grey", 641, 479, Optimised(Grey()), 5, 0},
        Case{"optimised_flat", 800, 600, Optimised(Quality(92, 0)), 4, 0},
        // Large and small coefficients, and blocks with nothing but their DC.
        Case{"q100", 800, 600, Quality(100, 80), 4, 0}, Case{"q10", 800, 600, Quality(10, 40), 4, 0},
        Case{"flat", 800, 600, Quality(90, 0), 4, 0},
        // The first walk cut into pieces of every size.
        Case{"pieces1", 1001, 667, Sampled(2, 2), 4, 1}, Case{"pieces7", 1001, 667, Sampled(2, 2), 4, 7},
        Case{"pieces300", 1001, 667, Sampled(2, 2), 8, 300},
        // Restart markers: every row, every two rows, every MCU, an interval that does not
        // divide the rows (bands where its segments allow).
        Case{"restart_row", 1001, 667, Restarts(0, 1), 4, 0}, Case{"restart_2rows", 1001, 1667, Restarts(0, 2), 4, 0},
        Case{"restart1", 300, 900, Restarts(1), 4, 0}, Case{"restart7", 1001, 2667, Restarts(7, 0, 2, 1), 3, 0},
        Case{"restart_grey", 641, 1479, GreyRestarts(1), 4, 0}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(BandedDecodeRefuses, WhatMustBeDecodedWhole) {
    Coding progressive, arithmetic, tall = Sampled(1, 2);
    progressive.Progressive = true;
    arithmetic.Arithmetic = true;
    // Restart segments too long to start any band but the first.
    const Coding sparse = Restarts(0, 64);
    Picture out;
    for (const Coding& c : {progressive, arithmetic, tall, sparse}) {
        const auto jpeg = Encode(600, 800, c);
        for (int scale : {2, 4}) EXPECT_FALSE(Banded(jpeg, scale, true, true, 4, 0, out, 600, 800));
    }
    const auto jpeg = Encode(600, 800, Coding());
    EXPECT_FALSE(Banded(jpeg, 2, false, true, 4, 0, out, 600, 800));  // a colour file not YCbCr
    EXPECT_FALSE(Banded(jpeg, 1, true, true, 4, 0, out, 600, 800));   // scales it does not read
    EXPECT_FALSE(Banded(jpeg, 8, true, true, 4, 0, out, 600, 800));
    EXPECT_FALSE(Banded(jpeg, 2, true, true, 1, 0, out, 600, 800));  // one band
    // Too few rows of MCUs for two bands.
    const auto low = Encode(600, 200, Coding());
    EXPECT_FALSE(Banded(low, 2, true, true, 4, 0, out, 600, 200));
}

// Data that stop early or are damaged: refused (the whole decode then fills what it can).
TEST(BandedDecodeRefuses, DataCutShortOrDamaged) {
    for (const Coding& c : {Coding(), Restarts(0, 1)}) {
        const auto jpeg = Encode(640, 960, c);
        for (size_t keep : {jpeg.size() * 3 / 4, jpeg.size() / 2, jpeg.size() - 3}) {
            std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(keep));
            Picture out;
            EXPECT_FALSE(Banded(cut, 4, true, true, 4, 0, out, 640, 960)) << keep;
        }
    }
}

// The route's boundaries: banded from three threads and two megapixels, at 1/2 and 1/4
// only, never with fewer than eight rows of 16-pixel MCUs in a band.
TEST(ScaledReadBands, SwitchesWhereItPays) {
    struct Row {
        int Width, Height, Scale, Threads, Bands;
    } rows[] = {
        {6000, 4000, 4, 15, 15}, {6000, 4000, 2, 15, 15}, {8000, 6000, 4, 15, 15}, {6000, 4000, 4, 4, 4},
        {6000, 4000, 4, 3, 3},   {6000, 4000, 4, 2, 0},   {6000, 4000, 4, 1, 0},   {6000, 4000, 1, 15, 0},  {6000, 4000, 8, 15, 0},
        {1999, 1000, 4, 15, 0},  {2000, 1000, 4, 15, 7},  {20000, 100, 4, 15, 0},  {20000, 256, 4, 15, 2},
        {1000, 20000, 2, 32, 32},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.Bands, ScaledReadBands(r.Width, r.Height, r.Scale, r.Threads))
            << r.Width << "x" << r.Height << " at " << r.Scale << " on " << r.Threads;
}

}  // namespace
