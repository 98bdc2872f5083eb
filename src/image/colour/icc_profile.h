// Reading ICC profiles through Little CMS: their names, and whether one is the common
// sRGB profile (whose pictures need no conversion).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Profiles larger than this are not read (the largest a JPEG can carry is about 16 MB).
constexpr size_t kMaxProfileBytes = size_t(32) << 20;

// The profile's description ("Display P3", "sRGB IEC61966-2.1"); empty when the bytes
// are not a profile Little CMS can read.
std::string IccProfileName(const std::vector<uint8_t>& profile);

// True for an RGB profile whose description names sRGB and whose colorants and curves are
// sRGB's: the profiles cameras, phones and editors embed for sRGB pictures.
bool IsSrgbProfile(const std::vector<uint8_t>& profile);
