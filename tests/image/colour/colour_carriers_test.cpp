// Colour descriptions in every format the decoders read, through the plug-ins: each
// carrier's profile or coded colours found and the pixels brought to sRGB as Little CMS
// brings them; sRGB and untagged files left byte for byte; profiles split over JPEG
// segments in and out of order; CMYK JPEGs through their profile; palettes and grey.
#include <png.h>
#include <tiffio.h>
#include <webp/mux.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour_profiles.h"
#include "image/fixtures.h"
#include "image/format_fixtures.h"
#include "picture_files.h"
#include "temp_folder_test.h"

namespace {

using namespace colour_fixtures;
using namespace fixtures;

// Both sides divide by 8, so the reduced read in EveryRouteConverts asks for exactly 6 by 4
// pixels. A row of 48 also runs through enough of Pattern to show a wrong conversion.
constexpr int W = 48, H = 32;

// Packs the rows without padding, three bytes a pixel whatever the picture's type, so that
// palette, grey and 24-bit pictures can all be compared byte for byte. Pixel (x, y) starts at (y *
// Width + x) * 3; the span's last column is inclusive, hence Width() - 1.
std::vector<uint8_t> PixelsOf(const ZIsm& picture) {
    std::vector<uint8_t> bgr(size_t(picture.Width()) * picture.Height * 3);
    for (int y = 0; y < picture.Height; ++y) picture.ReadSpanRGB(0, picture.Width() - 1, y, &bgr[size_t(y) * picture.Width() * 3]);
    return bgr;
}

// A failed load leaves Type at ZISM_NONE and Pixels empty, which the carrier test catches by
// asserting both before it compares any colours.
struct Read {
    std::vector<uint8_t> Pixels;
    std::string Colour;
    int Type = ZISM_NONE;
};
// Loads the file with colour conversion on or off. The description is taken from `read` after the
// load, so it tells what the decoder found in the file and not whether the pixels were converted.
Read ReadCommon(const std::string& path, bool manage) {
    ZIsm picture;
    ReducedRead read;
    read.ManageColour = manage;
    Read r;
    if (!LoadWithCommonDecoder(picture, path, read)) return r;
    r.Type = picture.ImageType;
    r.Pixels = PixelsOf(picture);
    r.Colour = DescribeColour(read.Colour);
    return r;
}

// --- Carriers ---------------------------------------------------------------------

std::vector<uint8_t> Segment(uint8_t marker, const std::vector<uint8_t>& body) {
    // The length is big-endian and counts its own two bytes but not the marker: a body of 300
    // bytes gives 302, stored as 01 2E. A body may have at most 65533 bytes, or the length no
    // longer fits its field.
    std::vector<uint8_t> s = {0xFF, marker, uint8_t((body.size() + 2) >> 8), uint8_t(body.size() + 2)};
    s.insert(s.end(), body.begin(), body.end());
    return s;
}
// The profile cut into `parts` APP2 segments, written in the order of `order` (sequence
// numbers from 1).
std::vector<std::vector<uint8_t>> IccSegments(const std::vector<uint8_t>& profile, const std::vector<int>& order) {
    // Rounded up, so that the pieces together cover the whole profile: 10 bytes in 3 parts become
    // 4, 4 and 2. The declared number of parts is the length of `order`, so an order of {1, 3, 3}
    // announces three chunks yet brings the third twice and the second never.
    const size_t parts = order.size(), piece = (profile.size() + parts - 1) / parts;
    std::vector<std::vector<uint8_t>> segments;
    for (int sequence : order) {
        std::vector<uint8_t> body = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, uint8_t(sequence), uint8_t(parts)};
        // The sequence number, not the place in `order`, selects the bytes, so a shuffled order
        // still labels every piece correctly. The last piece is cut at the profile's end.
        const size_t from = size_t(sequence - 1) * piece, to = std::min(profile.size(), from + piece);
        body.insert(body.end(), profile.begin() + long(from), profile.begin() + long(to));
        segments.push_back(Segment(0xE2, body));
    }
    return segments;
}
// EXIF of a camera that marks Adobe RGB: ColorSpace 0xFFFF, interoperability index "R03".
std::vector<uint8_t> AdobeExif(const char* index = "R03") {
    // The TIFF part starts at 'I', after the six bytes of "Exif" and two zeros, and the offsets
    // written below count from there. "II" makes every number little-endian, which is why u16 and
    // u32 put the low part first.
    std::vector<uint8_t> t = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0};
    auto u16 = [&](unsigned v) { t.push_back(uint8_t(v)), t.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    // A directory takes 2 bytes for its count, 12 for each entry and 4 for the link to the next.
    // One entry from 8 gives 8 + 18 = 26 for the EXIF directory; its two entries give 26 + 30 = 56
    // for the next one. Adding an entry moves every later offset.
    u16(1), u16(0x8769), u16(4), u32(1), u32(26), u32(0);                        // IFD0 at 8
    u16(2), u16(0xA001), u16(3), u32(1), u32(0xFFFF), u16(0xA005), u16(4), u32(1), u32(56), u32(0);  // EXIF at 26
    u16(1), u16(0x0001), u16(2), u32(4);                                        // interoperability at 56
    // Four bytes fit in the entry's value field itself, so no offset is needed. `index` must have
    // three characters, as the fourth byte taken is its terminator.
    for (int i = 0; i < 4; ++i) t.push_back(uint8_t(index[i]));
    u32(0);
    return Segment(0xE1, t);
}
// Writes the usual pattern as a JPEG and slips the segments in right after the two-byte start
// marker, ahead of everything the encoder wrote. The compressed data stays the same for every list
// of segments, which lets the carrier test compare the stored pixels with those of the plain file.
bool WriteJpegWith(const std::string& path, const std::vector<std::vector<uint8_t>>& segments, int quality = 95) {
    if (!WriteJpeg(path, Pattern(W, H), W, H, quality)) return false;
    std::vector<uint8_t> bytes = ReadBytes(path);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + 2);
    for (const auto& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), bytes.begin() + 2, bytes.end());
    return WriteBytes(path, out);
}

// An empty Icc, a Gamma of 0 and the two flags at false each leave their chunk out, so a default
// PngColour gives an RGB file without any colour description.
struct PngColour {
    int ColourType = PNG_COLOR_TYPE_RGB;
    std::vector<uint8_t> Icc;
    double Gamma = 0;
    bool P3Chromaticities = false;
    bool Srgb = false;
};
bool WritePngWith(const std::string& path, const PngColour& c) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this point, so a failure in any later call ends
    // here, where the structures and the file are released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, W, H, 8, c.ColourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const std::vector<uint8_t> bgr = Pattern(W, H);
    png_color palette[64];
    // The 64 entries match the `% 64` of the indices below, so every index has a colour. Entry 1
    // is red 4, green 251, blue 37.
    for (int i = 0; i < 64; ++i) palette[i] = {uint8_t(i * 4), uint8_t(255 - i * 4), uint8_t(i * 37)};
    if (c.ColourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 64);
    if (!c.Icc.empty()) png_set_iCCP(png, info, "icc", 0, c.Icc.data(), png_uint_32(c.Icc.size()));
    if (c.Gamma > 0) png_set_gAMA(png, info, c.Gamma);
    // White, red, green and blue, with the same numbers that P3Gamma22Profile is built from; the
    // expected conversion rests on the two agreeing.
    if (c.P3Chromaticities) png_set_cHRM(png, info, 0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060);
    if (c.Srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Writes the chunks that precede the image data, so every colour setting must be made before
    // this call.
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(W) * 3);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const uint8_t* p = &bgr[(size_t(y) * W + x) * 3];
            // Pattern gives blue first and PNG wants red first. Palette and grey rows use just the
            // first W bytes of the buffer: palette indices come from the position, grey levels
            // from the pattern's blue sample.
            if (c.ColourType == PNG_COLOR_TYPE_RGB) row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
            else if (c.ColourType == PNG_COLOR_TYPE_PALETTE) row[x] = uint8_t((x + y) % 64);
            else row[x] = p[0];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what is still buffered, so a write that fails this late still makes the
    // function return false.
    return std::fclose(f) == 0;
}

// Writes the pattern as a TIFF of one strip, with the profile in its tag if one is given. After
// the first scanline that fails, the remaining ones are skipped and the result is false.
bool WriteTiffWith(const std::string& path, const std::vector<uint8_t>& icc) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, W);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, H);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, H);
    if (!icc.empty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
    const std::vector<uint8_t> bgr = Pattern(W, H);
    std::vector<uint8_t> row(size_t(W) * 3);
    bool ok = true;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 3; ++c) row[3 * x + c] = bgr[(size_t(y) * W + x) * 3 + 2 - c];
        ok = ok && TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// Encodes a plain WebP first, then reads it back, adds the profile as a chunk and overwrites the
// same path. The image data is carried over by the mux, not encoded again.
bool WriteWebpWith(const std::string& path, const std::vector<uint8_t>& icc) {
    if (!WriteWebp(path, Pattern(W, H), W, H)) return false;
    const std::vector<uint8_t> bytes = ReadBytes(path);
    const WebPData input{bytes.data(), bytes.size()};
    WebPMux* mux = WebPMuxCreate(&input, 1);
    if (!mux) return false;
    const WebPData chunk{icc.data(), icc.size()};
    WebPData assembled{};
    // The assembled file is a buffer of its own, so the mux can be deleted before it is saved;
    // WebPDataClear releases it afterwards.
    const bool ok = WebPMuxSetChunk(mux, "ICCP", &chunk, 1) == WEBP_MUX_OK && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    if (!ok) return false;
    const bool saved = WriteBytes(path, std::vector<uint8_t>(assembled.bytes, assembled.bytes + assembled.size));
    WebPDataClear(&assembled);
    return saved;
}

class ColourCarriers : public TempFolderTest {};

// Each carrier: the file, what `info` says of it, and the profile its pixels are in (none:
// shown byte for byte as the file without it).
TEST_F(ColourCarriers, EveryFormatsCarrierIsFoundAndConverted) {
    const std::vector<uint8_t> p3 = DisplayP3Profile(), srgb = SrgbProfile();
    struct Carrier {
        const char* Name;
        std::function<bool(const std::string&)> Write;
        // The exact text DescribeColour must give. Empty leaves it unchecked, as for the JPEG XL
        // case.
        std::string Colour;
        std::vector<uint8_t> Profile;  // the pixels' space; empty: sRGB, left as they are
        bool Heif = false;
    };
    PngColour iccp, gamma, gamma22, chrm, srgbChunk, iccpSrgb;
    // A gAMA of 0.45455 is 1/2.2. With sRGB's primaries it is expected to be reported but to leave
    // the pixels alone, while 1.0 (linear light) or P3 primaries must change them.
    iccp.Icc = p3, gamma.Gamma = 1.0, gamma22.Gamma = 0.45455, chrm.Gamma = 0.45455, chrm.P3Chromaticities = true;
    srgbChunk.Srgb = true, iccpSrgb.Icc = srgb;
    // Colour and Profile are separate expectations: an sRGB profile is named in the description
    // and still has an empty Profile, as its pixels must stay as stored. Where a JPEG has both
    // EXIF and a profile, the profile must win.
    const Carrier carriers[] = {
        {"JPEG, one APP2", [&](const std::string& f) { return WriteJpegWith(f, IccSegments(p3, {1})); }, "profile: Display P3", p3},
        {"JPEG, three APP2 in order", [&](const std::string& f) { return WriteJpegWith(f, IccSegments(p3, {1, 2, 3})); },
         "profile: Display P3", p3},
        {"JPEG, three APP2 out of order", [&](const std::string& f) { return WriteJpegWith(f, IccSegments(p3, {3, 1, 2})); },
         "profile: Display P3", p3},
        {"JPEG, a chunk missing", [&](const std::string& f) { return WriteJpegWith(f, IccSegments(p3, {1, 3, 3})); }, "none", {}},
        {"JPEG, EXIF Adobe RGB", [&](const std::string& f) { return WriteJpegWith(f, {AdobeExif()}); }, "exif: Adobe RGB",
         AdobeRgbProfile()},
        {"JPEG, EXIF uncalibrated without R03", [&](const std::string& f) { return WriteJpegWith(f, {AdobeExif("R98")}); },
         "none", {}},
        {"JPEG, the profile over EXIF", [&](const std::string& f) { return WriteJpegWith(f, {AdobeExif(), IccSegments(p3, {1})[0]}); },
         "profile: Display P3", p3},
        {"JPEG, sRGB profile", [&](const std::string& f) { return WriteJpegWith(f, IccSegments(srgb, {1})); },
         "profile: sRGB built-in", {}},
        {"PNG iCCP", [&](const std::string& f) { return WritePngWith(f, iccp); }, "profile: Display P3", p3},
        {"PNG iCCP sRGB", [&](const std::string& f) { return WritePngWith(f, iccpSrgb); }, "profile: sRGB built-in", {}},
        {"PNG sRGB", [&](const std::string& f) { return WritePngWith(f, srgbChunk); }, "none", {}},
        {"PNG gAMA 0.45455", [&](const std::string& f) { return WritePngWith(f, gamma22); },
         "chromaticities: white 0.3127,0.3290 red 0.6400,0.3300 green 0.3000,0.6000 blue 0.1500,0.0600 gamma 0.45455", {}},
        {"PNG gAMA 1.0", [&](const std::string& f) { return WritePngWith(f, gamma); },
         "chromaticities: white 0.3127,0.3290 red 0.6400,0.3300 green 0.3000,0.6000 blue 0.1500,0.0600 gamma 1.00000",
         LinearSrgbProfile()},
        {"PNG cHRM + gAMA", [&](const std::string& f) { return WritePngWith(f, chrm); },
         "chromaticities: white 0.3127,0.3290 red 0.6800,0.3200 green 0.2650,0.6900 blue 0.1500,0.0600 gamma 0.45455",
         P3Gamma22Profile()},
        {"TIFF tag 34675", [&](const std::string& f) { return WriteTiffWith(f, p3); }, "profile: Display P3", p3},
        {"WebP ICCP", [&](const std::string& f) { return WriteWebpWith(f, p3); }, "profile: Display P3", p3},
        {"JPEG XL, ICC", [&](const std::string& f) { return WriteJxl(f, Pattern(W, H), W, H, 1, {}, false, 0, true, p3); },
         "", p3},
        {"HEIC nclx P3", [&](const std::string& f) { return WriteHeif(f, false, Pattern(W, H), W, H, 1, {}, 90, true, 12); },
         "nclx: Display P3/sRGB", p3, true},
        {"HEIC nclx sRGB", [&](const std::string& f) { return WriteHeif(f, false, Pattern(W, H), W, H, 1, {}, 90, true, 1); },
         "nclx: BT.709/sRGB", {}, true},
        {"HEIC prof", [&](const std::string& f) { return WriteHeif(f, false, Pattern(W, H), W, H, 1, {}, 90, true, 0, p3); },
         "profile: Display P3", p3, true},
    };
    // The same pictures without any description, as they read today.
    const std::string plainJpeg = dir + "plain.jpg", plainPng = dir + "plain.png";
    ASSERT_TRUE(WriteJpegWith(plainJpeg, {}));
    ASSERT_TRUE(WritePngWith(plainPng, PngColour()));
    // Reference pixels for the check at the end of the loop: the same pattern, encoded the same
    // way, with no colour description in the file.
    const Read jpegToday = ReadCommon(plainJpeg, true), pngToday = ReadCommon(plainPng, true);
    EXPECT_EQ(jpegToday.Colour, "none");
    int n = 0;
    for (const Carrier& c : carriers) {
        SCOPED_TRACE(c.Name);
        if (c.Heif && !CanWriteHeif(false)) continue;
        // The name has no extension, so nothing in it tells the reader which format to expect.
        const std::string path = dir + "c" + std::to_string(n++);
        ASSERT_TRUE(c.Write(path));
        // Both reads decode the same file, so coding losses are in both and the reference made
        // from the stored pixels differs from the managed ones by the conversion alone.
        const Read managed = ReadCommon(path, true), stored = ReadCommon(path, false);
        ASSERT_EQ(managed.Type, ZISM_24BIT);
        ASSERT_EQ(managed.Pixels.size(), size_t(W) * H * 3);
        if (!c.Colour.empty()) EXPECT_EQ(managed.Colour, c.Colour);
        // Switching the conversion off must not hide the description that was found.
        EXPECT_EQ(stored.Colour, managed.Colour);
        if (c.Profile.empty()) {
            EXPECT_EQ(managed.Pixels, stored.Pixels) << "sRGB is shown as stored";
        } else {
            // Two levels allow for rounding against the floating-point reference. If the reference
            // could not be made it is empty, MostApart gives 256 and the check fails.
            EXPECT_LE(MostApart(managed.Pixels, ReferenceToSrgb(c.Profile, stored.Pixels)), 2);
            // Without this lower bound, a decoder that ignored a profile close to sRGB could pass
            // the check above.
            EXPECT_GT(MostApart(managed.Pixels, stored.Pixels), 5) << "the colours did change";
        }
        // Off, or a description that says sRGB: the bytes of the file without one.
        if (std::string(c.Name).rfind("JPEG,", 0) == 0) EXPECT_EQ(stored.Pixels, jpegToday.Pixels);
        // A prefix match, as all PNG cases here are RGB and share the plain file's pixels.
        if (std::string(c.Name).rfind("PNG", 0) == 0) EXPECT_EQ(stored.Pixels, pngToday.Pixels);
    }
}

// The per-format plug-ins, the JPEG route of the show and its reduced reads convert too.
TEST_F(ColourCarriers, EveryRouteConverts) {
    const std::string path = dir + "p3.jpg";
    // The two segments are written second one first, so every route below also has to put the
    // profile in order.
    ASSERT_TRUE(WriteJpegWith(path, IccSegments(DisplayP3Profile(), {2, 1})));
    const Read common = ReadCommon(path, true);
    ZIsm own;
    ASSERT_TRUE(LoadWithDecoder(own, path, "wbqjpg32.so"));
    EXPECT_EQ(PixelsOf(own), common.Pixels);
    ZJpegIsm fast(true);
    ASSERT_TRUE(fast.LoadJpegFast(path));
    EXPECT_EQ(PixelsOf(fast), common.Pixels);
    // An eighth of the picture, converted as the whole.
    ReducedRead eighth;
    // Asks for at least 48/8 by 32/8, that is 6 by 4 pixels.
    eighth.AtLeast = [](int, int, int& w, int& h) { w = W / 8, h = H / 8; };
    // Copied before either load, since a load writes its results, such as Scale and Colour, into
    // the structure it is given.
    ReducedRead eighthStored = eighth;
    eighthStored.ManageColour = false;
    ZJpegIsm small(true), smallStored(true);
    ASSERT_TRUE(small.LoadJpegFast(path, eighth));
    ASSERT_TRUE(smallStored.LoadJpegFast(path, eighthStored));
    EXPECT_EQ(eighth.Scale, 1);
    EXPECT_EQ(DescribeColour(eighth.Colour), "profile: Display P3");
    // The reference starts from the unconverted small picture, not from the whole one made
    // smaller, so the way the reduction averages pixels does not count as a difference.
    EXPECT_LE(MostApart(PixelsOf(small), ReferenceToSrgb(DisplayP3Profile(), PixelsOf(smallStored))), 2);
}

// A palette picture must stay one after conversion, and a grey one must stay neutral, with its
// levels moved by the grey profile's curve.
TEST_F(ColourCarriers, PaletteAndGreyPngsKeepTheirKind) {
    PngColour palette;
    palette.ColourType = PNG_COLOR_TYPE_PALETTE, palette.Icc = DisplayP3Profile();
    ASSERT_TRUE(WritePngWith(dir + "palette.png", palette));
    const Read managed = ReadCommon(dir + "palette.png", true), stored = ReadCommon(dir + "palette.png", false);
    EXPECT_EQ(managed.Type, ZISM_8BIT_COLOUR) << "the palette was converted, not the pixels";
    EXPECT_LE(MostApart(managed.Pixels, ReferenceToSrgb(DisplayP3Profile(), stored.Pixels)), 2);

    PngColour grey;
    grey.ColourType = PNG_COLOR_TYPE_GRAY, grey.Icc = LinearGreyProfile();
    ASSERT_TRUE(WritePngWith(dir + "grey.png", grey));
    const Read greyManaged = ReadCommon(dir + "grey.png", true), greyStored = ReadCommon(dir + "grey.png", false);
    EXPECT_EQ(greyManaged.Colour, "profile: Linear grey");
    std::vector<uint8_t> levels, shown;
    // ReferenceGreyToSrgb takes one sample a pixel, so a single byte of each three is kept; the
    // check below makes sure that the other two are equal to it.
    for (size_t i = 0; i < greyStored.Pixels.size(); i += 3) {
        levels.push_back(greyStored.Pixels[i]);
        shown.push_back(greyManaged.Pixels[i]);
        EXPECT_TRUE(greyManaged.Pixels[i] == greyManaged.Pixels[i + 1] && greyManaged.Pixels[i] == greyManaged.Pixels[i + 2]);
    }
    EXPECT_LE(MostApart(shown, ReferenceGreyToSrgb(LinearGreyProfile(), levels)), 1);
    EXPECT_GT(MostApart(shown, levels), 5);
}

// A CMYK JPEG with a profile is brought to sRGB by its plug-in, through the profile; without
// one, or with colour management off, the plain ink rule stays.
TEST_F(ColourCarriers, CmykJpegGoesThroughItsProfile) {
    // The test depends on a profile installed with Ghostscript and is skipped, not failed, on a
    // machine without it.
    const std::vector<uint8_t> cmykProfile = ReadBytes("/usr/share/color/icc/ghostscript/default_cmyk.icc");
    if (cmykProfile.empty()) GTEST_SKIP() << "no CMYK profile installed";
    std::vector<uint8_t> ink(size_t(W) * H * 4);
    // Steps that spread the four inks over the whole range: the first pixel is 0, 37, 74, 111 and
    // the second starts at 4 * 37 + 11 = 159.
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = uint8_t((i * 37 + (i / 4) * 11) % 256);
    ASSERT_TRUE(WriteInkJpeg(dir + "plain.jpg", ink, W, H, false, true));
    std::vector<uint8_t> bytes = ReadBytes(dir + "plain.jpg"), tagged(bytes.begin(), bytes.begin() + 2);
    // In three segments: under 64 KB each.
    for (const auto& s : IccSegments(cmykProfile, {3, 1, 2})) tagged.insert(tagged.end(), s.begin(), s.end());
    // The rest of plain.jpg follows unchanged, so both files hold the same ink samples and any
    // difference between their pictures comes from the profile.
    tagged.insert(tagged.end(), bytes.begin() + 2, bytes.end());
    ASSERT_TRUE(WriteBytes(dir + "tagged.jpg", tagged));
    const Read plain = ReadCommon(dir + "plain.jpg", true), managed = ReadCommon(dir + "tagged.jpg", true);
    EXPECT_EQ(managed.Colour, "none") << "reported as the sRGB it was made";
    // What the decoder got from the file: the stored samples, through the profile.
    const std::vector<uint8_t> reference = ReferenceInkToSrgb(cmykProfile, ink);
    EXPECT_LE(MostApart(managed.Pixels, reference), 3);  // the stored samples are JPEG's, not quite `ink`
    EXPECT_GT(MostApart(managed.Pixels, plain.Pixels), 5);
    EXPECT_EQ(ReadCommon(dir + "tagged.jpg", false).Pixels, plain.Pixels) << "off: the plain ink rule, as before";
    ZJpegIsm own(true);
    ASSERT_TRUE(own.LoadJpegFast(dir + "tagged.jpg"));
    // The direct JPEG route must give the same bytes as the common decoder for ink pictures too.
    EXPECT_EQ(PixelsOf(own), managed.Pixels);
}

}  // namespace
