/*
 * Makes transforms from a file's colour description to sRGB with Little CMS and applies them to
 * pixels. TransformToSrgb answers from a short list of recent results, or has Build open or
 * synthesise a source profile, check that it fits the pixel layout and make either a 256-entry
 * grey table or a Little CMS transform. A null result stands for either no conversion needed or
 * none possible. The list is shared between threads under a mutex, and results stay alive through
 * shared pointers after leaving it.
 */
#include "colour_transform.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <utility>

#include "icc_profile.h"
#include "lcms_handles.h"

namespace {

// sRGB's curve: y = ((x + 0.055) / 1.055)^2.4 above 0.04045, x / 12.92 below.
cmsToneCurve* SrgbCurve() {
    // The order is Little CMS's: exponent, slope and offset inside the power, slope of the
    // straight part, and the limit between the two. An input of 0.5 gives about 0.214.
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    return cmsBuildParametricToneCurve(nullptr, 4, parameters);
}

// The curve of an H.273 transfer; none for those not mapped (PQ, HLG, unknown).
// BT.709's and BT.2020's camera curves are shown as sRGB's, as displays and browsers
// show such pictures.
cmsToneCurve* TransferCurve(int code) {
    switch (code) {
        case 1: case 2: case 6: case 13: case 14: case 15: return SrgbCurve();
        case 4: return cmsBuildGamma(nullptr, 2.2);
        case 5: return cmsBuildGamma(nullptr, 2.8);
        case 8: return cmsBuildGamma(nullptr, 1.0);
        // A code without a case, 7 among them, gives null, which RgbProfile passes on as no
        // profile.
        default: return nullptr;
    }
}

struct Primaries {
    double White[2], Red[2], Green[2], Blue[2];
};
bool PrimariesOf(int code, Primaries& p) {
    switch (code) {
        case 1: case 2: p = {{0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}; return true;
        case 4: p = {{0.310, 0.316}, {0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}}; return true;
        case 5: p = {{0.3127, 0.3290}, {0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}}; return true;
        case 6: case 7: p = {{0.3127, 0.3290}, {0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}}; return true;
        case 9: p = {{0.3127, 0.3290}, {0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}}; return true;
        // Same primaries as code 12; only the white point differs.
        case 11: p = {{0.314, 0.351}, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}; return true;
        case 12: p = {{0.3127, 0.3290}, {0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}}; return true;
        case 22: p = {{0.3127, 0.3290}, {0.630, 0.340}, {0.295, 0.605}, {0.155, 0.077}}; return true;
        default: return false;
    }
}

// Keeps out values that describe no real chromaticity: y = 0 would be divided by, and x + y above
// 1, such as 0.7 and 0.4, leaves a negative z. Red at 0.68 and 0.32 sums to 1 and passes.
bool Sane(double x, double y) { return std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0 && x < 1 && y < 1 && x + y <= 1; }

// Takes ownership of the curve and frees it on each path, so a call that makes one can stand as
// the argument; a null curve gives no profile.
ProfileHandle RgbProfile(const Primaries& p, cmsToneCurve* curve) {
    if (!curve) return nullptr;
    if (!Sane(p.White[0], p.White[1]) || !Sane(p.Red[0], p.Red[1]) || !Sane(p.Green[0], p.Green[1]) ||
        !Sane(p.Blue[0], p.Blue[1])) {
        cmsFreeToneCurve(curve);
        return nullptr;
    }
    const cmsCIExyY white = {p.White[0], p.White[1], 1.0};
    const cmsCIExyYTRIPLE primaries = {{p.Red[0], p.Red[1], 1.0}, {p.Green[0], p.Green[1], 1.0}, {p.Blue[0], p.Blue[1], 1.0}};
    cmsToneCurve* curves[3] = {curve, curve, curve};
    ProfileHandle profile(cmsCreateRGBProfile(&white, &primaries, curves));
    // The profile holds its own copies, and the one curve used for all three channels is freed
    // once.
    cmsFreeToneCurve(curve);
    return profile;
}

bool Near(const double a[2], double x, double y) { return std::fabs(a[0] - x) < 0.001 && std::fabs(a[1] - y) < 0.001; }

// The file's profile, or the one its description stands for; none when unusable.
ProfileHandle SourceProfile(const ColourDescription& c, ColourInput input) {
    if (input == ColourInput::Grey && c.Kind == ColourKind::Chromaticities) {
        // A grey picture's gamma (PNG): its levels are this power of the light.
        if (c.Gamma == 0 || !std::isfinite(c.Gamma) || c.Gamma < 0.1 || c.Gamma > 10) return nullptr;
        // The file holds the encoding exponent, the profile needs the decoding one: 0.45455 gives
        // about 2.2.
        cmsToneCurve* curve = cmsBuildGamma(nullptr, 1 / c.Gamma);
        if (!curve) return nullptr;
        ProfileHandle profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
        cmsFreeToneCurve(curve);
        return profile;
    }
    switch (c.Kind) {
        case ColourKind::None: return nullptr;
        case ColourKind::Profile: return OpenIccProfile(c.Profile);
        case ColourKind::Coded: {
            Primaries p;
            // The curve is made only once the primaries are known, so an unknown code leaves none
            // to free.
            return PrimariesOf(c.Primaries, p) ? RgbProfile(p, TransferCurve(c.Transfer)) : nullptr;
        }
        case ColourKind::Chromaticities: {
            const Primaries p = {{c.White[0], c.White[1]}, {c.Red[0], c.Red[1]}, {c.Green[0], c.Green[1]}, {c.Blue[0], c.Blue[1]}};
            if (c.Gamma == 0) return RgbProfile(p, SrgbCurve());
            if (!std::isfinite(c.Gamma) || c.Gamma < 0.1 || c.Gamma > 10) return nullptr;
            return RgbProfile(p, cmsBuildGamma(nullptr, 1 / c.Gamma));
        }
        case ColourKind::AdobeRgb: {
            // Adobe RGB (1998): D65, a gamma of 563/256.
            const Primaries p = {{0.3127, 0.3290}, {0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}};
            return RgbProfile(p, cmsBuildGamma(nullptr, 563.0 / 256.0));
        }
    }
    return nullptr;
}

ProfileHandle SrgbGreyProfile() {
    cmsToneCurve* curve = SrgbCurve();
    ProfileHandle profile(cmsCreateGrayProfile(cmsD50_xyY(), curve));
    cmsFreeToneCurve(curve);
    return profile;
}

std::shared_ptr<const ColourTransform> Build(const ColourDescription& colour, ColourInput input) {
    const ProfileHandle source = SourceProfile(colour, input);
    if (!source) return nullptr;
    // A profile's class and colour space are its header's bytes as they are, which need not
    // be one of Little CMS's enumerators: held as numbers, not as the enum types.
    const uint32_t kind = uint32_t(cmsGetDeviceClass(source.get()));
    // Such profiles join, alter or name colours rather than describe a device's pixels, so they
    // cannot serve as a source.
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass) return nullptr;
    const uint32_t space = uint32_t(cmsGetColorSpace(source.get()));
    const uint32_t wanted =
        input == ColourInput::Grey ? cmsSigGrayData : input == ColourInput::Bgr ? cmsSigRgbData : cmsSigCmykData;
    // The profile's channels must be those of the pixels, or the format given to Little CMS would
    // not match it: an RGB profile on a grey picture is turned down.
    if (space != wanted) return nullptr;
    if (input == ColourInput::Bgr && IsSrgbProfile(source.get())) return nullptr;
    const cmsUInt32Number flags = cmsFLAGS_BLACKPOINTCOMPENSATION;
    if (input == ColourInput::Grey) {
        const ProfileHandle grey = SrgbGreyProfile();
        if (!grey) return nullptr;
        // Made once into a table of the 256 levels, unoptimised: Little CMS's joined 8-bit
        // curves are several levels off in the shadows of steep curves.
        const TransformHandle t(cmsCreateTransform(source.get(), TYPE_GRAY_8, grey.get(), TYPE_GRAY_8, INTENT_PERCEPTUAL,
                                                   flags | cmsFLAGS_NOOPTIMIZE));
        if (!t) return nullptr;
        uint8_t in[256], levels[256];
        for (int i = 0; i < 256; ++i) in[i] = uint8_t(i);
        cmsDoTransform(t.get(), in, levels, 256);
        bool same = true;
        for (int i = 0; i < 256; ++i) same = same && levels[i] == i;
        if (same) return nullptr;  // sRGB's own grey curve
        return std::make_shared<ColourTransform>(levels);
    }
    const ProfileHandle srgb(cmsCreate_sRGBProfile());
    if (!srgb) return nullptr;
    const cmsUInt32Number format =
        input == ColourInput::InvertedCmyk ? TYPE_CMYK_8_REV : input == ColourInput::Cmyk ? TYPE_CMYK_8 : TYPE_BGR_8;
    // The transform needs neither profile once made, so both handles may close at the end of
    // Build.
    void* t = cmsCreateTransform(source.get(), format, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL, flags);
    if (!t) return nullptr;
    return std::make_shared<ColourTransform>(input, std::shared_ptr<void>(t, TransformDeleter()));
}

// What a transform is made of, as a key for the transforms kept.
std::string KeyOf(const ColourDescription& c, ColourInput input) {
    // Input and kind come first: the same description gives different transforms for different
    // pixel layouts, and the kind settles what the remaining bytes are.
    std::string key(1, char('0' + int(input)));
    key += char('0' + int(c.Kind));
    if (c.Kind == ColourKind::Profile) {
        key.append(reinterpret_cast<const char*>(c.Profile.data()), c.Profile.size());
    } else {
        const double values[] = {double(c.Primaries), double(c.Transfer), c.White[0], c.White[1], c.Red[0], c.Red[1],
                                 c.Green[0], c.Green[1], c.Blue[0], c.Blue[1], c.Gamma};
        // Compared as raw bytes, so even a NaN matches itself and is found again.
        key.append(reinterpret_cast<const char*>(values), sizeof values);
    }
    return key;
}

}  // namespace

ColourTransform::ColourTransform(ColourInput input, std::shared_ptr<void> transform) : In(input), Transform(std::move(transform)) {}
ColourTransform::ColourTransform(const uint8_t* levels) : In(ColourInput::Grey) { std::memcpy(Levels, levels, 256); }

void ColourTransform::Apply(const uint8_t* in, uint8_t* out, size_t pixels) const {
    if (In == ColourInput::Grey) {
        for (size_t i = 0; i < pixels; ++i) out[i] = Levels[in[i]];
        return;
    }
    // Little CMS counts pixels in 32 bits.
    constexpr size_t kChunk = size_t(1) << 30;
    // BGR has 3 bytes a pixel and both CMYK forms 4, while the output has 3 either way, so for
    // CMYK the two offsets below advance differently.
    const size_t inBytes = In == ColourInput::Bgr ? 3 : 4;
    for (size_t done = 0; done < pixels; done += kChunk) {
        const size_t n = std::min(kChunk, pixels - done);
        cmsDoTransform(Transform.get(), in + done * inBytes, out + done * 3, cmsUInt32Number(n));
    }
}

bool DescribesSrgb(const ColourDescription& c) {
    switch (c.Kind) {
        case ColourKind::None: return true;
        case ColourKind::Coded:
            // These transfers are the ones TransferCurve answers with sRGB's curve; the two lists
            // have to change together.
            return (c.Primaries == 1 || c.Primaries == 2) &&
                   (c.Transfer == 1 || c.Transfer == 2 || c.Transfer == 6 || c.Transfer == 13 || c.Transfer == 14 ||
                    c.Transfer == 15);
        case ColourKind::Chromaticities:
            return Near(c.White, 0.3127, 0.3290) && Near(c.Red, 0.64, 0.33) && Near(c.Green, 0.30, 0.60) &&
                   Near(c.Blue, 0.15, 0.06) && (c.Gamma == 0 || std::fabs(c.Gamma - 0.45455) < 0.0005);
        default: return false;
    }
}

std::shared_ptr<const ColourTransform> TransformToSrgb(const ColourDescription& colour, ColourInput input) {
    if (DescribesSrgb(colour)) return nullptr;
    // The last few descriptions met, with what they gave (none included).
    static std::mutex lock;
    static std::list<std::pair<std::string, std::shared_ptr<const ColourTransform>>> kept;
    constexpr size_t kKept = 8;
    std::string key = KeyOf(colour, input);
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->first == key) {
                // Moves the hit to the front without invalidating the iterator, so the list stays
                // ordered by last use.
                kept.splice(kept.begin(), kept, it);
                return it->second;
            }
    }
    // Built without the lock, so that other threads are not held up. Two threads may then build
    // and keep the same key; the search meets the newer entry first and the older one drifts out.
    std::shared_ptr<const ColourTransform> made = Build(colour, input);
    const std::lock_guard<std::mutex> hold(lock);
    // A null is kept as well, so an unusable profile is not opened again while it stays in the
    // list.
    kept.emplace_front(std::move(key), made);
    // Drops the entry unused for longest; callers still holding its transform keep it alive.
    if (kept.size() > kKept) kept.pop_back();
    return made;
}
