#pragma once

#include "resizer/rgb_image.h"

#include <cstdint>

namespace resizer {

// Exif orientations: how the stored pixels are turned to be seen upright. 1 as stored,
// 2 mirrored left-right, 3 turned half a turn, 4 mirrored top-bottom, 5 transposed,
// 6 turned a quarter clockwise, 7 transversed, 8 turned a quarter anticlockwise.
inline bool swapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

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
