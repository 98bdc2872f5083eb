// Bringing pictures to sRGB: which descriptions are sRGB already (and cost nothing), the
// rows, palettes and grey levels converted as Little CMS converts them, the bands across
// the cores, and damaged or hostile profiles ignored.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour_profiles.h"
#include "colour_transform.h"
#include "icc_profile.h"
#include "image/fixtures.h"
#include "parallel_rows.h"
#include "picture_colour.h"
#include "zism.h"

namespace {

using namespace colour_fixtures;

ColourDescription ProfileColour(const std::vector<uint8_t>& bytes) {
    ColourDescription c;
    c.Kind = ColourKind::Profile;
    c.Profile = bytes;
    return c;
}

// A 24-bit picture of the given pixels (top row first), and its pixels back.
void MakePicture(ZIsm& picture, const std::vector<uint8_t>& bgr, int width, int height) {
    // A fatal check returns from this helper alone, so the calling test runs on after a failure
    // here. The source rows lie packed at three bytes a pixel with no padding, and the span's ends
    // are both inclusive, hence width - 1.
    ASSERT_TRUE(picture.Create(ZISM_24BIT, width, height, 0, nullptr, 0, 0, kStoreAny));
    for (int y = 0; y < height; ++y) ASSERT_TRUE(picture.WriteSpanRGB(0, width - 1, y, &bgr[size_t(y) * width * 3]));
}
std::vector<uint8_t> PixelsOf(const ZIsm& picture) {
    std::vector<uint8_t> bgr(size_t(picture.Width()) * picture.Height * 3);
    // The rows come back in the packed, top-first layout that MakePicture takes, so a picture that
    // was not changed compares equal to its source vector.
    for (int y = 0; y < picture.Height; ++y) picture.ReadSpanRGB(0, picture.Width() - 1, y, &bgr[size_t(y) * picture.Width() * 3]);
    return bgr;
}

TEST(Colour, SrgbIsKnownByNameAndColorants) {
    EXPECT_TRUE(IsSrgbProfile(SrgbProfile()));
    // The system's own sRGB profile is an extra check: where the read gives no bytes, it is
    // skipped and the test can still pass.
    const std::vector<uint8_t> colord = fixtures::ReadBytes("/usr/share/color/icc/colord/sRGB.icc");
    if (!colord.empty()) {
        EXPECT_TRUE(IsSrgbProfile(colord));
    }
    EXPECT_FALSE(IsSrgbProfile(DisplayP3Profile()));
    EXPECT_FALSE(IsSrgbProfile(LinearSrgbProfile())) << "the name says sRGB, the curve does not";
    EXPECT_FALSE(IsSrgbProfile(LinearGreyProfile()));
    EXPECT_EQ(IccProfileName(DisplayP3Profile()), "Display P3");
}

TEST(Colour, DescriptionsOfSrgbNeedNoTransform) {
    struct Case {
        const char* Name;
        ColourDescription Colour;
        // True means that no transform is expected, which is wider than being sRGB: the 9/16 row
        // is HDR and still true, because such a picture is passed through unmapped.
        bool Srgb;
    };
    ColourDescription coded;
    coded.Kind = ColourKind::Coded;
    ColourDescription p3 = coded;
    p3.Primaries = 12, p3.Transfer = 13;
    ColourDescription bt709 = coded;
    bt709.Primaries = 1, bt709.Transfer = 1;
    ColourDescription srgbCoded = coded;
    srgbCoded.Primaries = 1, srgbCoded.Transfer = 13;
    ColourDescription pq = coded;
    pq.Primaries = 9, pq.Transfer = 16;
    ColourDescription gamma;
    gamma.Kind = ColourKind::Chromaticities;
    // 0.45455 is about 1/2.2, near enough to sRGB's curve to need no transform, while the gamma of
    // 1.0 below does need one.
    gamma.Gamma = 0.45455;
    ColourDescription linear = gamma;
    linear.Gamma = 1.0;
    ColourDescription adobe;
    adobe.Kind = ColourKind::AdobeRgb;
    const Case cases[] = {
        {"none", {}, true},
        {"sRGB profile", ProfileColour(SrgbProfile()), true},
        {"nclx 1/13", srgbCoded, true},
        {"nclx 1/1", bt709, true},
        {"gAMA 0.45455", gamma, true},
        {"nclx 12/13", p3, false},
        {"gAMA 1.0", linear, false},
        {"Adobe RGB", adobe, false},
        {"Display P3 profile", ProfileColour(DisplayP3Profile()), false},
        {"nclx 9/16 (HDR, not mapped)", pq, true},
    };
    // A null transform is how TransformToSrgb says there is nothing to do. The row's name goes
    // into the message, since all rows share this one check.
    for (const Case& c : cases) EXPECT_EQ(TransformToSrgb(c.Colour, ColourInput::Bgr) == nullptr, c.Srgb) << c.Name;
    EXPECT_EQ(DescribeColour(p3), "nclx: Display P3/sRGB");
    EXPECT_EQ(DescribeColour(srgbCoded), "nclx: BT.709/sRGB");
    EXPECT_EQ(DescribeColour(ProfileColour(DisplayP3Profile())), "profile: Display P3");
    EXPECT_EQ(DescribeColour({}), "none");
    EXPECT_EQ(DescribeColour(adobe), "exif: Adobe RGB");
}

TEST(Colour, RowsMatchLittleCmsInBands) {
    // A row of 37 pixels is 111 bytes, not a multiple of four, so a converter that mixed up pixel
    // bytes and padded row bytes would show.
    const int w = 37, h = 301;
    const std::vector<uint8_t> bgr = fixtures::Pattern(w, h);
    const std::vector<uint8_t> reference = ReferenceToSrgb(DisplayP3Profile(), bgr);
    std::vector<uint8_t> oneThread;
    // The single band has to come first: its pixels are kept in oneThread and the pass with seven
    // bands is compared with them.
    for (int bands : {1, 7}) {
        ForceParallelBands(bands);
        ZIsm picture;
        MakePicture(picture, bgr, w, h);
        EXPECT_TRUE(BringToSrgb(picture, ProfileColour(DisplayP3Profile())));
        const std::vector<uint8_t> out = PixelsOf(picture);
        // Two levels of difference from Little CMS are allowed for rounding, but none between one
        // band and seven: where the rows are cut must not alter a pixel.
        EXPECT_LE(MostApart(out, reference), 2) << bands << " bands";
        if (bands == 1) oneThread = out;
        else EXPECT_EQ(out, oneThread) << "the bands give the pixels of one thread";
    }
    // The forced count outlives the pictures, so it is put back for the tests that follow. The
    // checks in the loop are of the EXPECT kind, which do not return early and so cannot skip this
    // line.
    ForceParallelBands(0);
}

TEST(Colour, SrgbAndUntaggedPicturesAreLeftByteForByte) {
    const int w = 20, h = 9;
    const std::vector<uint8_t> bgr = fixtures::Pattern(w, h);
    // A picture with no description and one with an sRGB profile take the same way out:
    // BringToSrgb returns false, meaning that it changed nothing, and the pixels must agree
    // exactly rather than within a tolerance.
    for (const ColourDescription& colour : {ColourDescription(), ProfileColour(SrgbProfile())}) {
        ZIsm picture;
        MakePicture(picture, bgr, w, h);
        EXPECT_FALSE(BringToSrgb(picture, colour));
        EXPECT_EQ(PixelsOf(picture), bgr);
    }
}

TEST(Colour, PalettePicturesConvertThePaletteNotThePixels) {
    const int w = 16, h = 4;
    RGBQUAD table[16];
    std::vector<uint8_t> entries;
    for (int i = 0; i < 16; ++i) {
        // The three ramps stay within a byte up to i = 15 (240, 30 and 175), so the 16 entries are
        // distinct colours and a swapped or skipped entry can be seen.
        table[i] = RGBQUAD{uint8_t(i * 16), uint8_t(255 - i * 15), uint8_t(i * 5 + 100), 0};
        // The entries are laid out blue, green, red like pixels, so that the reference can convert
        // the palette as if it were a picture of 16 pixels.
        entries.insert(entries.end(), {table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
    }
    ZIsm picture;
    ASSERT_TRUE(picture.Create(ZISM_8BIT_COLOUR, w, h, 16, table, 0, 0, kStoreAny));
    std::vector<uint8_t> indices(size_t(w) * h);
    // With 16 pixels to a row, each row holds the indices 0 to 15 once, so the whole palette is in
    // use.
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = uint8_t(i % 16);
    for (int y = 0; y < h; ++y) picture.WriteRow(y, &indices[size_t(y) * w]);
    ASSERT_TRUE(BringToSrgb(picture, ProfileColour(DisplayP3Profile())));
    // The picture must stay a palette picture; turning it into 24 bits could give the right
    // colours and would still fail here.
    EXPECT_EQ(picture.ImageType, ZISM_8BIT_COLOUR);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        picture.ReadRow(y, row.data());
        EXPECT_EQ(0, std::memcmp(row.data(), &indices[size_t(y) * w], size_t(w))) << "the indices stay";
    }
    std::vector<uint8_t> converted;
    for (int i = 0; i < 16; ++i) converted.insert(converted.end(), {picture.Palette[i].rgbBlue, picture.Palette[i].rgbGreen, picture.Palette[i].rgbRed});
    EXPECT_LE(MostApart(converted, ReferenceToSrgb(DisplayP3Profile(), entries)), 2);
}

TEST(Colour, GreyStaysGreyOnSrgbsCurve) {
    const std::vector<uint8_t> grey = LinearGreyProfile();
    std::vector<uint8_t> levels(256);
    for (int i = 0; i < 256; ++i) levels[size_t(i)] = uint8_t(i);
    const std::vector<uint8_t> reference = ReferenceGreyToSrgb(grey, levels);
    // An 8-bit grey picture: its palette (the grey ramp) becomes sRGB's levels, grey still.
    ZIsm picture;
    ASSERT_TRUE(picture.Create(ZISM_8BIT_GREY, 256, 1, 0, nullptr, 0, 0, kStoreAny));
    picture.WriteRow(0, levels.data());
    ASSERT_TRUE(BringToSrgb(picture, ProfileColour(grey)));
    std::vector<uint8_t> bgr(256 * 3);
    // Reading as RGB goes through the palette, so this sees the converted greys although the
    // stored indices are still 0 to 255.
    picture.ReadSpanRGB(0, 255, 0, bgr.data());
    std::vector<uint8_t> out(256);
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(bgr[3 * i] == bgr[3 * i + 1] && bgr[3 * i + 1] == bgr[3 * i + 2]) << i;
        // One channel is enough for the comparison, because the check above has shown the three to
        // be equal.
        out[size_t(i)] = bgr[3 * i];
    }
    EXPECT_LE(MostApart(out, reference), 1);
    // Level 128 is 0.502 of full light; sRGB's curve takes that to about 0.737, which is level
    // 188. An unconverted 128 would fail.
    EXPECT_GT(out[128], 180) << "linear mid grey is light on sRGB's curve";
    // A grey profile on a picture delivered in colour: each channel through the same curve.
    ZIsm colour;
    std::vector<uint8_t> greys(256 * 3);
    // Dividing by three repeats each level over three bytes: bytes 0 to 2 are 0, bytes 3 to 5 are
    // 1, and so on up to 255, a grey ramp in 24 bits.
    for (int i = 0; i < 256 * 3; ++i) greys[size_t(i)] = uint8_t(i / 3);
    MakePicture(colour, greys, 256, 1);
    ASSERT_TRUE(BringToSrgb(colour, ProfileColour(grey)));
    // The palette route and the 24-bit route must agree to the byte, so a grey picture looks the
    // same however it was delivered.
    EXPECT_EQ(PixelsOf(colour), bgr);
}

// Profiles that are damaged or made to hurt: each is ignored, the picture left as it is.
TEST(Colour, BrokenAndHostileProfilesAreIgnored) {
    const std::vector<uint8_t> good = DisplayP3Profile();
    // Overwrites bytes of the good profile in place without growing it, so the offset plus the
    // bytes must stay within its length. An ICC header is 128 bytes, with the class at 12 and the
    // colour space at 16; the tag count follows at 128, and the first tag's offset and size are at
    // 136 and 140.
    auto with = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> p = good;
        std::copy(bytes.begin(), bytes.end(), p.begin() + long(at));
        return p;
    };
    // 200 bytes keep the header, the tag count and room for five whole 12-byte tag entries, but
    // the declared size still speaks of the full profile.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + 200);
    std::vector<uint8_t> noise(600);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 97 + 13);
    std::vector<uint8_t> lyingSize = good;
    // ICC numbers are stored high byte first, so changing byte 0 alone is enough to make the size
    // enormous.
    lyingSize[0] = 0x7F;  // declares 2 GB
    // A tag that cannot be read is left out by Little CMS; the profile may still be usable.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        // Where this is true either outcome is accepted and the pixels are not compared; the case
        // then only has to run to its end.
        bool MayConvert = false;
    } cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 128)},
        {"cut short", truncated},
        {"noise", noise},
        {"size field larger than the bytes", lyingSize},
        {"tag count of 2^32 - 1", with(128, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"first tag far outside", with(136, {0x7F, 0xFF, 0xFF, 0x00}), true},
        {"first tag of 4 GB", with(140, {0xFF, 0xFF, 0xFF, 0xF0}), true},
        {"colour space CMYK on RGB pixels", with(16, {'C', 'M', 'Y', 'K'})},
        {"a device link", with(12, {'l', 'i', 'n', 'k'})},
        {"colour space of zeros", with(16, {0, 0, 0, 0})},
        {"colour space and class no enumerator names", with(12, {0xF7, 'z', 'z', 'z', 0xF7, 'G', 'B', ' '})},
    };
    const int w = 8, h = 3;
    const std::vector<uint8_t> bgr = fixtures::Pattern(w, h);
    for (const auto& c : cases) {
        ZIsm picture;
        MakePicture(picture, bgr, w, h);
        const bool converted = BringToSrgb(picture, ProfileColour(c.Bytes));
        if (!c.MayConvert) {
            EXPECT_FALSE(converted) << c.Name;
            EXPECT_EQ(PixelsOf(picture), bgr) << c.Name;
        }
        (void)IccProfileName(c.Bytes);
    }
    // Every byte of the header and tag table changed in turn: never a crash.
    for (size_t at = 0; at < std::min<size_t>(good.size(), 300); ++at) {
        std::vector<uint8_t> p = good;
        // Flipping bits with a value other than zero is sure to change the byte, and p starts from
        // the good profile in each round, so exactly one byte is wrong at a time. The result is
        // not checked, as some of these bytes may not matter to the conversion.
        p[at] ^= 0xA5;
        ZIsm picture;
        MakePicture(picture, bgr, w, h);
        BringToSrgb(picture, ProfileColour(p));
    }
}

}  // namespace
