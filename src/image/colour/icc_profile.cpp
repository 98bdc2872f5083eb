/*
 * Opens ICC profiles held in memory, reads their description and decides whether they are plain
 * sRGB. The functions that take bytes go through OpenIccProfile, which checks the declared size
 * before Little CMS sees the data and returns a handle that closes the profile when it goes out of
 * scope. The sRGB test uses the description as a cheap first filter and then compares colorants
 * and curves, so the name alone is not enough to skip a conversion.
 */
#include "icc_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "lcms_handles.h"

std::string IccProfileName(const std::vector<uint8_t>& profile) {
    const ProfileHandle handle = OpenIccProfile(profile);
    return handle ? ProfileDescription(handle.get()) : std::string();
}

std::string ProfileDescription(cmsHPROFILE profile) {
    char text[256] = {};
    if (cmsGetProfileInfoASCII(profile, cmsInfoDescription, "en", "US", text, sizeof text) == 0) return {};
    std::string name(text);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    return name;
}

bool IsSrgbProfile(cmsHPROFILE profile) {
    if (cmsGetColorSpace(profile) != cmsSigRgbData) return false;
    std::string name = ProfileDescription(profile);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name.find("srgb") == std::string::npos) return false;
    // The colorants adapted to D50, as every sRGB profile stores them (to 4 places).
    static constexpr double kColorants[3][3] = {{0.4361, 0.2225, 0.0139}, {0.3851, 0.7169, 0.0971}, {0.1431, 0.0606, 0.7141}};
    static constexpr cmsTagSignature kColorantTags[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    static constexpr cmsTagSignature kCurveTags[3] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    for (int c = 0; c < 3; ++c) {
        // The tag pointers belong to the open profile, so they are not freed here and must not
        // outlive it.
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile, kColorantTags[c]));
        if (!xyz || std::fabs(xyz->X - kColorants[c][0]) > 0.002 || std::fabs(xyz->Y - kColorants[c][1]) > 0.002 ||
            std::fabs(xyz->Z - kColorants[c][2]) > 0.002)
            return false;
        // sRGB's curve: a linear foot and a 2.4 power; mid grey 0.5 is 0.214 of the light.
        const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, kCurveTags[c]));
        if (!curve) return false;
        // Two points are needed: a plain 2.2 power gives 0.2176 at 0.5, within the 0.004 allowed,
        // but about 0.0002 at 0.02 where sRGB's linear foot gives 0.00155, so the dark point
        // refuses it.
        const double dark = cmsEvalToneCurveFloat(curve, 0.02f), mid = cmsEvalToneCurveFloat(curve, 0.5f);
        if (std::fabs(mid - 0.2140) > 0.004 || std::fabs(dark - 0.02 / 12.92) > 0.0006) return false;
    }
    return true;
}

bool IsSrgbProfile(const std::vector<uint8_t>& profile) {
    const ProfileHandle handle = OpenIccProfile(profile);
    return handle && IsSrgbProfile(handle.get());
}

ProfileHandle OpenIccProfile(const std::vector<uint8_t>& profile) {
    // The header alone is 128 bytes; its size field must agree with the bytes there are.
    if (profile.size() < 132 || profile.size() > kMaxProfileBytes) return nullptr;
    // ICC numbers are big-endian, whatever the machine's own order.
    const uint32_t declared = uint32_t(profile[0]) << 24 | uint32_t(profile[1]) << 16 | uint32_t(profile[2]) << 8 | profile[3];
    if (declared < 132 || declared > profile.size()) return nullptr;
    return ProfileHandle(cmsOpenProfileFromMem(profile.data(), declared));
}
