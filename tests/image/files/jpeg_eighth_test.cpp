// The 1/8 decoder against libjpeg-turbo's own decoding at 1/8: the same bytes for every
// sampling, size, restart layout and cut of the entropy data into pieces; and the files
// it must leave to libjpeg.
#include <turbojpeg.h>

// jpeglib.h needs the declarations of stdio.h before it.
#include <cstdio>

#include <jpeglib.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "coded_jpeg.h"
#include "jpeg_eighth.h"
#include "jpeg_markers.h"

namespace {

using decoders::DecodeEighth;
using decoders::EighthPicture;

using Coding = fixtures::JpegCoding;

std::vector<uint8_t> Encode(int width, int height, const Coding& c, uint32_t seed = 1) {
    return fixtures::EncodeJpeg(width, height, c, seed);
}

// libjpeg-turbo's own 1/8 decoding: blue, green, red (or grey) rows, top-down.
EighthPicture Reference(const std::vector<uint8_t>& jpeg, bool grey) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, sub = 0, colour = 0;
    tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &w, &h, &sub, &colour);
    EighthPicture p;
    p.Width = (w + 7) / 8, p.Height = (h + 7) / 8, p.Channels = grey ? 1 : 3;
    p.Pixels.resize(size_t(p.Width) * p.Height * p.Channels);
    // Damaged data give a warning (extra bytes at the end, say); the picture still comes.
    if (tjDecompress2(tj, jpeg.data(), jpeg.size(), p.Pixels.data(), p.Width, 0, p.Height,
                      grey ? TJPF_GRAY : TJPF_BGR, 0) != 0) {
        EXPECT_EQ(TJERR_WARNING, tjGetErrorCode(tj)) << tjGetErrorStr2(tj);
    }
    tjDestroy(tj);
    return p;
}

void ExpectSamePicture(const EighthPicture& want, const EighthPicture& got) {
    ASSERT_EQ(want.Width, got.Width);
    ASSERT_EQ(want.Height, got.Height);
    ASSERT_EQ(want.Channels, got.Channels);
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < want.Pixels.size(); ++i)
        if (want.Pixels[i] != got.Pixels[i] && differ++ == 0) first = i;
    EXPECT_EQ(0u, differ) << "first at byte " << first << ": " << int(want.Pixels[first]) << " against "
                          << int(got.Pixels[first]);
}

struct Case {
    const char* Name;
    int Width, Height;
    Coding Code;
    int Pieces;
};

class EighthDecode : public testing::TestWithParam<Case> {};

TEST_P(EighthDecode, GivesLibjpegTurbosPicture) {
    const Case& c = GetParam();
    const auto jpeg = Encode(c.Width, c.Height, c.Code);
    EighthPicture got;
    ASSERT_TRUE(DecodeEighth(jpeg.data(), jpeg.size(), !c.Code.Grey, got, c.Pieces));
    ExpectSamePicture(Reference(jpeg, c.Code.Grey), got);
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
Coding Restarts(int mcus, int h = 2, int v = 2) {
    Coding c = Sampled(h, v);
    c.RestartMcus = mcus;
    return c;
}
Coding Quality(int q, int noise) {
    Coding c;
    c.Quality = q, c.Noise = noise;
    return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EighthDecode,
    testing::Values(
        // Sampling, with sizes that end inside an MCU, a block and a pixel of 1/8.
        Case{"s420", 1001, 667, Sampled(2, 2), 1}, Case{"s422", 1001, 667, Sampled(2, 1), 1},
        Case{"s440", 667, 1001, Sampled(1, 2), 1}, Case{"s444", 999, 555, Sampled(1, 1), 1},
        Case{"grey", 641, 479, Grey(), 1}, Case{"one_pixel", 1, 1, Sampled(2, 2), 1},
        Case{"one_pixel_grey", 1, 1, Grey(), 1}, Case{"part_block", 7, 9, Sampled(2, 2), 1},
        Case{"part_mcu", 17, 33, Sampled(2, 1), 1}, Case{"one_row", 1500, 8, Sampled(2, 2), 1},
        Case{"one_column", 8, 1500, Sampled(1, 1), 1},
        // Large and small coefficients, and blocks with nothing but their DC.
        Case{"q100", 800, 600, Quality(100, 80), 1}, Case{"q10", 800, 600, Quality(10, 40), 1},
        Case{"flat", 800, 600, Quality(90, 0), 1},
        // The data cut into pieces decoded apart, down to pieces shorter than an MCU.
        Case{"pieces2", 1001, 667, Sampled(2, 2), 2}, Case{"pieces7", 1001, 667, Sampled(2, 2), 7},
        Case{"pieces16_422", 1001, 667, Sampled(2, 1), 16}, Case{"pieces16_444", 999, 555, Sampled(1, 1), 16},
        Case{"pieces16_grey", 641, 479, Grey(), 16}, Case{"pieces300", 1001, 667, Sampled(2, 2), 300},
        Case{"pieces5000", 400, 300, Sampled(2, 2), 5000}, Case{"pieces_q100", 800, 600, Quality(100, 80), 9},
        Case{"pieces_flat", 800, 600, Quality(90, 0), 9}, Case{"pieces_default", 1001, 667, Sampled(2, 2), 0},
        // Restart markers: every MCU, a row of MCUs, an interval that does not divide the
        // rows, more threads than segments.
        Case{"restart1", 300, 200, Restarts(1), 4}, Case{"restart_row", 1001, 667, Restarts(63), 8},
        Case{"restart7", 1001, 667, Restarts(7, 2, 1), 3},
        Case{"restart_grey", 641, 479, Restarts(5, 1, 1), 16},
        Case{"restart_big", 640, 480, Restarts(1000), 8}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.Name); });

TEST(EighthDecodeRefuses, WhatLibjpegMustDecode) {
    Coding progressive, arithmetic, wide = Sampled(4, 1);
    progressive.Progressive = true;
    arithmetic.Arithmetic = true;
    EighthPicture out;
    for (const Coding& c : {progressive, arithmetic, wide}) {
        const auto jpeg = Encode(200, 100, c);
        EXPECT_FALSE(DecodeEighth(jpeg.data(), jpeg.size(), true, out, 4));
        EXPECT_TRUE(out.Pixels.empty());
    }
    // A colour file whose header says it is not YCbCr.
    const auto jpeg = Encode(200, 100, Coding());
    EXPECT_FALSE(DecodeEighth(jpeg.data(), jpeg.size(), false, out, 1));
    EXPECT_FALSE(DecodeEighth(jpeg.data(), 100, true, out, 1));
    EXPECT_FALSE(DecodeEighth(jpeg.data(), 0, true, out, 1));
}

// Data that stop early, at each of several cuts: refused (libjpeg then fills the rest),
// never read past the end.
TEST(EighthDecodeRefuses, DataCutShort) {
    for (const Coding& c : {Coding(), Restarts(10)}) {
        const auto jpeg = Encode(640, 480, c);
        for (size_t keep : {jpeg.size() * 3 / 4, jpeg.size() / 2, size_t(700)}) {
            std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + long(keep));
            for (int pieces : {1, 5}) {
                EighthPicture out;
                EXPECT_FALSE(DecodeEighth(cut.data(), cut.size(), true, out, pieces))
                    << keep << " " << pieces;
            }
        }
    }
}

// Damaged entropy data: either refused, or (where every code is still in its table) the
// very picture libjpeg makes of it.
TEST(EighthDecodeRefuses, DamagedDataNeverGiveAnotherPicture) {
    const auto jpeg = Encode(640, 480, Coding());
    std::mt19937 random(3);
    int refused = 0;
    for (int trial = 0; trial < 40; ++trial) {
        auto bad = jpeg;
        const size_t at = bad.size() / 4 + random() % (bad.size() / 2);
        bad[at] = uint8_t(bad[at] ^ (1u << (random() % 8)));
        if (bad[at] == 0xFF || bad[at - 1] == 0xFF) continue;  // no new markers
        for (int pieces : {1, 6}) {
            EighthPicture got;
            if (!DecodeEighth(bad.data(), bad.size(), true, got, pieces)) {
                ++refused;
                continue;
            }
            ExpectSamePicture(Reference(bad, false), got);
        }
    }
    EXPECT_GT(refused, 0);
}

// The scan's data unstuffed over the file's own bytes: stuffed 0xFF, fill bytes before a
// marker, restart markers in order (wrapping after RST7) and out of order, data running
// to the file's end; the padding follows, and with room for it no copy is made.
TEST(EighthUnstuff, WritesTheDataOverTheFilesOwnBytes) {
    struct Case {
        const char* Name;
        std::vector<uint8_t> Data;  // from the start of the scan's data to the file's end
        int Interval;
        bool Read;
        std::vector<uint8_t> Want;
        std::vector<size_t> Segments, Ends;
    };
    std::vector<uint8_t> wrap, wrapWant;
    std::vector<size_t> wrapStarts, wrapEnds;
    for (int k = 0; k < 10; ++k) {
        wrap.push_back(uint8_t(k + 1)), wrapWant.push_back(uint8_t(k + 1));
        wrapStarts.push_back(size_t(k)), wrapEnds.push_back(size_t(k + 1));
        if (k < 9) wrap.push_back(0xFF), wrap.push_back(uint8_t(0xD0 + k % 8));
    }
    wrap.push_back(0xFF), wrap.push_back(0xD9);
    const Case cases[] = {
        {"plain", {0x12, 0x34, 0x56, 0xFF, 0xD9}, 0, true, {0x12, 0x34, 0x56}, {0}, {3}},
        {"stuffed", {0xFF, 0x00, 0x12, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xD9}, 0, true, {0xFF, 0x12, 0xFF, 0xFF}, {0}, {4}},
        {"fill_bytes", {0x12, 0xFF, 0xFF, 0xFF, 0xD9, 0x77}, 0, true, {0x12}, {0}, {1}},
        {"to_the_end", {0x12, 0xFF, 0x00, 0x34}, 0, true, {0x12, 0xFF, 0x34}, {0}, {3}},
        {"lone_ff_at_the_end", {0x12, 0xFF}, 0, true, {0x12}, {0}, {1}},
        {"restarts", {0x12, 0xFF, 0xD0, 0x34, 0xFF, 0x00, 0xFF, 0xD1, 0xFF, 0xD9}, 1, true, {0x12, 0x34, 0xFF}, {0, 1, 3}, {1, 3, 3}},
        {"restarts_wrap", wrap, 1, true, wrapWant, wrapStarts, wrapEnds},
        {"restart_out_of_order", {0x12, 0xFF, 0xD1, 0x34, 0xFF, 0xD9}, 1, false, {}, {}, {}},
        {"restart_without_interval", {0x12, 0xFF, 0xD0, 0x34, 0xFF, 0xD9}, 0, false, {}, {}, {}},
    };
    constexpr size_t kHeader = 40, kPad = 24;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> file(kHeader, 0xAB);
        file.insert(file.end(), c.Data.begin(), c.Data.end());
        file.reserve(file.size() + kPad);
        const uint8_t* buffer = file.data();
        decoders::JpegStream s;
        s.DataStart = kHeader, s.RestartInterval = c.Interval;
        std::vector<size_t> segments, ends;
        ASSERT_EQ(decoders::UnstuffScan(file, s, kPad, segments, ends), c.Read);
        if (!c.Read) continue;
        std::vector<uint8_t> want = c.Want;
        want.resize(want.size() + kPad, 0);
        EXPECT_EQ(file, want);
        EXPECT_EQ(file.data(), buffer);
        EXPECT_EQ(segments, c.Segments);
        EXPECT_EQ(ends, c.Ends);
    }
}

// Decoded in the file's own buffer: the same picture, and the buffer freed; a file refused
// before its bytes are touched is handed back as it was, one refused after is not kept.
TEST(EighthDecodeInPlace, GivesThePictureAndFreesTheFile) {
    Coding progressive, restarts = Restarts(7);
    progressive.Progressive = true;
    struct Case {
        const char* Name;
        Coding Code;
        size_t Keep;  // bytes of the file kept, 0 for all
        int Pieces;
        bool Decoded, Untouched;
    } cases[] = {
        {"one_piece", Coding(), 0, 1, true, false},
        {"pieces", Coding(), 0, 5, true, false},
        {"restarts", restarts, 0, 3, true, false},
        {"grey", Grey(), 0, 2, true, false},
        {"progressive", progressive, 0, 1, false, true},
        {"wide_sampling", Sampled(4, 1), 0, 1, false, true},
        {"cut_short", Coding(), 5000, 1, false, false},
        {"cut_short_restarts", restarts, 5000, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> jpeg = Encode(640, 480, c.Code);
        if (c.Keep) jpeg.resize(c.Keep);
        std::vector<uint8_t> file = jpeg;
        file.reserve(file.size() + decoders::kEighthSlack);
        EighthPicture got;
        ASSERT_EQ(DecodeEighth(file, !c.Code.Grey, got, c.Pieces), c.Decoded);
        if (c.Decoded) ExpectSamePicture(Reference(jpeg, c.Code.Grey), got);
        if (c.Untouched)
            EXPECT_EQ(file, jpeg);
        else
            EXPECT_TRUE(file.empty() && file.capacity() == 0);
    }
}

}  // namespace
