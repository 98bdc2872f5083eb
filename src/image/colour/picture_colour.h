// Brings a decoded picture to sRGB as its file's colour description says: the rows of a
// true-colour picture (in bands across the cores), the palette of a palette picture, the
// grey levels of a grey one. Pictures without a description, or in sRGB already, are left
// exactly as they are, as are pictures whose description cannot be used.
#pragma once

#include "colour_description.h"
#include "zism.h"

// True when the pixels were changed.
bool BringToSrgb(ZIsm& picture, const ColourDescription& colour);
