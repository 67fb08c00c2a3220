/*
 * Produces rows of the upright image from a stored RGB image and an orientation code. Codes that
 * keep the sides copy or mirror one stored row per upright row, taken from the top or the bottom.
 * The others build each upright row from a stored column, walking every stored row once per band
 * so the band's columns are read together.
 */
#include "resizer/orientation.h"

#include <cstring>

namespace resizer {

void mirrorRow(const std::uint8_t* in, std::int32_t width, std::uint8_t* out)
{
    // Starts one pixel past the end and steps back, so out receives the pixels right to left.
    const std::uint8_t* from = in + std::size_t(width) * 3;
    for (std::int32_t x = 0; x < width; ++x) {
        from -= 3;
        out[0] = from[0];
        out[1] = from[1];
        out[2] = from[2];
        out += 3;
    }
}

void uprightRows(const RgbImage& stored, int orientation, std::int32_t first, int count, std::uint8_t* const* out)
{
    const std::int32_t w = stored.width;
    const std::int32_t h = stored.height;
    if (!swapsSides(orientation)) {
        const bool bottomUp = orientation == 3 || orientation == 4;
        const bool mirrored = orientation == 2 || orientation == 3;
        for (int k = 0; k < count; ++k) {
            const std::int32_t y = first + k;
            const std::uint8_t* row = stored.row(bottomUp ? h - 1 - y : y);
            if (mirrored)
                mirrorRow(row, w, out[k]);
            else
                std::memcpy(out[k], row, stored.rowBytes());
        }
        return;
    }
    // Upright row y is a stored column; upright column x a stored row. A band of rows is
    // a few neighbouring columns, read a few bytes at a time down the stored rows.
    const bool columnsFromLeft = orientation == 5 || orientation == 6;
    const bool rowsFromTop = orientation == 5 || orientation == 8;
    // Room for 16 offsets, so count must be at most 16.
    std::size_t column[16];
    for (int k = 0; k < count; ++k) {
        const std::int32_t y = first + k;
        // Example, orientation 6 with height 3: upright row 1 is stored column 1, and its pixel x
        // = 0 comes from stored row 2.
        column[k] = std::size_t(columnsFromLeft ? y : w - 1 - y) * 3;
    }
    for (std::int32_t x = 0; x < h; ++x) {
        const std::uint8_t* row = stored.row(rowsFromTop ? x : h - 1 - x);
        const std::size_t at = std::size_t(x) * 3;
        for (int k = 0; k < count; ++k) {
            const std::uint8_t* pixel = row + column[k];
            std::uint8_t* target = out[k] + at;
            target[0] = pixel[0];
            target[1] = pixel[1];
            target[2] = pixel[2];
        }
    }
}

} // namespace resizer
