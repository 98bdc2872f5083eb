/*
 * Builds ICC profiles in memory and works out, in floating point, the pixels a correct conversion
 * should come near to. Every profile maker ends in Save, which turns a Little CMS profile into
 * bytes; every reference conversion ends in Transform, which opens such bytes again. Handles are
 * passed downwards and released by the function that receives them. A failure shows as an empty
 * vector, which MostApart then reports as 256.
 */
#include "colour_profiles.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace colour_fixtures {
namespace {

// Takes over `profile` and closes it. A null profile gives no bytes; a null description leaves the
// one the profile already has.
std::vector<uint8_t> Save(cmsHPROFILE profile, const char* description) {
    std::vector<uint8_t> bytes;
    if (!profile) return bytes;
    if (description) {
        cmsMLU* text = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(text, "en", "US", description);
        cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
        cmsMLUfree(text);
    }
    cmsUInt32Number size = 0;
    // The first call, without a buffer, only finds the size; the second fills the buffer.
    if (cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    return bytes;
}

cmsToneCurve* SrgbCurve() {
    // Type 4 takes g, a, b, c, d: (a * x + b)^g from d upwards and c * x below it. At 0.04045 both
    // branches give about 0.00313. The caller owns the curve.
    const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, p);
}

// Frees `curve` once the profile has its own copy, so callers can pass a freshly built one and
// must not use it afterwards.
std::vector<uint8_t> Rgb(double rx, double ry, double gx, double gy, double bx, double by, cmsToneCurve* curve,
                         const char* description) {
    const cmsCIExyY white = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries = {{rx, ry, 1.0}, {gx, gy, 1.0}, {bx, by, 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    std::vector<uint8_t> bytes = Save(cmsCreateRGBProfile(&white, &primaries, curves), description);
    cmsFreeToneCurve(curve);
    return bytes;
}

// The clamp comes first because a floating-point transform can leave 0 to 1: 1.01 would round to
// 258 and wrap to 2 as a byte.
uint8_t Level(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

// Runs a floating-point transform of `channels`-sample pixels to `outChannels` samples.
std::vector<uint8_t> Transform(const std::vector<uint8_t>& profile, cmsUInt32Number inFormat, int channels, bool invert,
                               cmsHPROFILE out, cmsUInt32Number outFormat, int outChannels,
                               const std::vector<uint8_t>& pixels, bool swapToBgr) {
    cmsHPROFILE in = cmsOpenProfileFromMem(profile.data(), cmsUInt32Number(profile.size()));
    cmsHTRANSFORM t = in && out ? cmsCreateTransform(in, inFormat, out, outFormat, INTENT_PERCEPTUAL,
                                                     cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE)
                                : nullptr;
    std::vector<uint8_t> result;
    if (t) {
        // Bytes beyond the last whole pixel are ignored.
        const size_t n = pixels.size() / size_t(channels);
        result.resize(n * size_t(outChannels));
        std::vector<double> a(static_cast<size_t>(channels)), b(static_cast<size_t>(outChannels));
        for (size_t i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Blue, green, red in; Little CMS wants red first. CMYK as ink percentages.
                const int from = swapToBgr && channels == 3 ? 2 - c : c;
                const double v = pixels[i * size_t(channels) + size_t(from)] / 255.0;
                // Ink goes in as 0 to 100. Inverted, a byte of 0 is 100 percent, 51 is 80 and 255
                // is none.
                a[size_t(c)] = channels == 4 ? 100.0 * (invert ? 1 - v : v) : v;
            }
            cmsDoTransform(t, a.data(), b.data(), 1);
            // Three-channel results come out red first and are stored blue first.
            for (int c = 0; c < outChannels; ++c) result[i * size_t(outChannels) + size_t(c)] = Level(b[size_t(outChannels == 3 ? 2 - c : c)]);
        }
        cmsDeleteTransform(t);
    }
    if (in) cmsCloseProfile(in);
    cmsCloseProfile(out);
    return result;
}

}  // namespace

std::vector<uint8_t> DisplayP3Profile() { return Rgb(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, SrgbCurve(), "Display P3"); }
std::vector<uint8_t> P3Gamma22Profile() {
    // The exponent is the reciprocal of the gAMA value, about 2.2.
    return Rgb(0.680, 0.320, 0.265, 0.690, 0.150, 0.060, cmsBuildGamma(nullptr, 1 / 0.45455), "P3 gamma 2.2");
}
std::vector<uint8_t> SrgbProfile() { return Save(cmsCreate_sRGBProfile(), nullptr); }
std::vector<uint8_t> LinearSrgbProfile() {
    return Rgb(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, cmsBuildGamma(nullptr, 1.0), "sRGB linear");
}
std::vector<uint8_t> AdobeRgbProfile() {
    return Rgb(0.64, 0.33, 0.21, 0.71, 0.15, 0.06, cmsBuildGamma(nullptr, 563.0 / 256.0), "Adobe RGB (1998)");
}
std::vector<uint8_t> LinearGreyProfile() {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.0);
    std::vector<uint8_t> bytes = Save(cmsCreateGrayProfile(cmsD50_xyY(), curve), "Linear grey");
    cmsFreeToneCurve(curve);
    return bytes;
}

std::vector<uint8_t> ReferenceToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& bgr) {
    return Transform(profile, TYPE_RGB_DBL, 3, false, cmsCreate_sRGBProfile(), TYPE_RGB_DBL, 3, bgr, true);
}

std::vector<uint8_t> ReferenceGreyToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& levels) {
    // The output is grey with sRGB's curve, so a level equals the common value of a neutral sRGB
    // pixel.
    cmsToneCurve* curve = SrgbCurve();
    cmsHPROFILE grey = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return Transform(profile, TYPE_GRAY_DBL, 1, false, grey, TYPE_GRAY_DBL, 1, levels, false);
}

std::vector<uint8_t> ReferenceInkToSrgb(const std::vector<uint8_t>& profile, const std::vector<uint8_t>& cmyk) {
    return Transform(profile, TYPE_CMYK_DBL, 4, true, cmsCreate_sRGBProfile(), TYPE_RGB_DBL, 3, cmyk, false);
}

int MostApart(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Above any real difference of two bytes, which is 255 at most, so no tolerance accepts it.
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

}  // namespace colour_fixtures
