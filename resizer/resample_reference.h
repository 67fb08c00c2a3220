#pragma once

#include "resizer/filter_table.h"
#include "resizer/rgb_image.h"

namespace resizer::detail {

// The resampling arithmetic written out pixel by pixel, in the order it is defined:
// slow, and kept only as the yardstick that every faster pass must match bit for bit.
void referenceStretchImage(const RgbImage& source, RgbImage& destination, WeightFunction filter, float support);

// The stored image turned upright as its Exif orientation says, one pixel at a time from
// the definition of each orientation.
RgbImage referenceOrient(const RgbImage& stored, int orientation);

} // namespace resizer::detail
