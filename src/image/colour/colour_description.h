// What a picture file says about the colour space of its pixels: nothing (sRGB is
// assumed), an embedded ICC profile, coded primaries and transfer (HEIF's "nclx"), PNG's
// chromaticities and gamma, or the Adobe RGB of a camera's EXIF data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ColourKind { None, Profile, Coded, Chromaticities, AdobeRgb };

struct ColourDescription {
    ColourKind Kind = ColourKind::None;
    std::vector<uint8_t> Profile;  // Profile: the ICC profile's bytes
    // Coded: ITU-T H.273 code points (1 BT.709, 9 BT.2020, 12 Display P3; 13 sRGB, ...).
    int Primaries = 2, Transfer = 2;
    // Chromaticities: CIE xy of the white point and the primaries, and the encoding gamma
    // (0.45455 for a 2.2 display); a gamma of 0 means the sRGB curve.
    double White[2] = {0.3127, 0.3290};
    double Red[2] = {0.64, 0.33}, Green[2] = {0.30, 0.60}, Blue[2] = {0.15, 0.06};
    double Gamma = 0;

    bool operator==(const ColourDescription&) const = default;
};

// The description as `brisu-render info` prints it: "none", "profile: Display P3",
// "nclx: BT.709/sRGB", "chromaticities: ...", "exif: Adobe RGB".
std::string DescribeColour(const ColourDescription& colour);
// The names of H.273 code points ("BT.709", "Display P3", "sRGB", ...; the number when
// unknown).
std::string PrimariesName(int code);
std::string TransferName(int code);
