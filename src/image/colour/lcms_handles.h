// Little CMS objects owned as C++ values, for the colour code only.
#pragma once

#include <lcms2.h>

#include <memory>
#include <string>
#include <vector>

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformHandle = std::unique_ptr<void, TransformDeleter>;

// The profile in `bytes`, or none when they are not one (checked against the size its
// header declares before Little CMS reads it).
ProfileHandle OpenIccProfile(const std::vector<uint8_t>& bytes);
std::string ProfileDescription(cmsHPROFILE profile);
bool IsSrgbProfile(cmsHPROFILE profile);
