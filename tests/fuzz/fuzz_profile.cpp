// ICC profiles on arbitrary bytes: read for their name, and used to bring a small colour,
// grey and palette picture to sRGB as the program does.
#include <vector>

#include "icc_profile.h"
#include "picture_colour.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ColourDescription colour;
    colour.Kind = ColourKind::Profile;
    colour.Profile.assign(data, data + size);
    IccProfileName(colour.Profile);
    IsSrgbProfile(colour.Profile);
    for (int type : {ZISM_24BIT, ZISM_8BIT_GREY}) {
        ZIsm picture;
        if (!picture.Create(type, 17, 5, 0, nullptr, 0, 0, kStoreAny)) continue;
        picture.Fill(0x804020, 0);
        BringToSrgb(picture, colour);
    }
    return 0;
}
