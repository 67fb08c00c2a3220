#pragma once

#include "photo/exif.h"
#include "resizer/rgb_image.h"

#include <cstdint>

namespace resizer {

using photo::swapsSides;

// Whether the upright rows can be made as the stored rows arrive (1 and 2); the others
// need the whole stored image first.
inline bool streamsRows(int orientation)
{
    return orientation < 3 || orientation > 8;
}

// A stored row mirrored left-right.
void mirrorRow(const std::uint8_t* in, std::int32_t width, std::uint8_t* out);

// Upright rows first .. first + count - 1 of a whole stored image seen with the
// orientation, 3 bytes per pixel (rows as wide as the upright image).
void uprightRows(const RgbImage& stored, int orientation, std::int32_t first, int count, std::uint8_t* const* out);

} // namespace resizer
