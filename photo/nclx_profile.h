#pragma once

#include "photo/colour_profile.h"

namespace photo {

// What a colour description in numbers (ITU-T H.273, as HEIF's nclx and AVIF's colour
// boxes give it) means for a copy: nothing for sRGB's primaries (BT.709) or unknown ones,
// which copies are taken as anyway; otherwise a matrix profile of those primaries, so that
// a Display P3 or BT.2020 photo keeps its colours. `primaries`: red, green, blue and white
// x, y. The curve is sRGB's, but for linear (8) and pure gammas 2.2 (4) and 2.8 (5);
// PQ and HLG (high dynamic range) have no such curve and are taken as sRGB's.
ColourProfile profileForColours(int primariesCode, const float primaries[8], int transferCode);

} // namespace photo
