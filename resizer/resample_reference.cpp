/*
 * Builds bit-exact reference results one pixel at a time. The stretch runs two separable passes:
 * first it resamples horizontally into a work image that has the destination width and the source
 * height, then it resamples vertically from that into the destination. Each output channel is a
 * weighted sum over one contributor list, which is clamped and rounded to a byte. Orienting maps
 * every upright pixel back to its stored position.
 */
#include "resizer/resample_reference.h"

#include "resizer/contributor_list.h"
#include "resizer/extended.h"

namespace resizer::detail {

namespace {

// Values above 255 or below 0 saturate; the rest round half to even, so 127.5 and 128.5 both give
// 128.
std::uint8_t clampToByte(float value)
{
    if (value > 255.0f)
        return 255;
    if (value < 0.0f)
        return 0;
    return static_cast<std::uint8_t>(roundHalfEven(value));
}

// With alongRow, fixed is a row and each sourceIndex picks a column; otherwise fixed is a column
// and sourceIndex picks a row. Terms are added in list order, each partial sum passing through
// single, so the order affects the bits.
void accumulatePixel(const ContributorList& list, const RgbImage& image, std::int32_t fixed, bool alongRow,
                     std::uint8_t* out)
{
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (const Contributor& c : list.entries) {
        const std::uint8_t* pixel = alongRow ? image.row(fixed) + std::size_t(c.sourceIndex) * 3
                                             : image.row(c.sourceIndex) + std::size_t(fixed) * 3;
        for (int channel = 0; channel < 3; ++channel)
            sum[channel] = single(sum[channel] + extended(pixel[channel]) * c.weight);
    }
    for (int channel = 0; channel < 3; ++channel)
        out[channel] = clampToByte(sum[channel]);
}

} // namespace

void referenceStretchImage(const RgbImage& source, RgbImage& destination, WeightFunction filter, float support)
{
    if (source.width < 1 || source.height < 1)
        throw ResampleError("Source bitmap too small");
    if (destination.width < 1 || destination.height < 1)
        throw ResampleError("Destination bitmap too small");
    // Only the width changes in this first pass; the second pass then changes only the height.
    RgbImage work(destination.width, source.height);
    const auto columns = buildContributorListsPlain(source.width, destination.width, filter, support);
    for (std::int32_t y = 0; y < source.height; ++y)
        for (std::int32_t x = 0; x < destination.width; ++x)
            accumulatePixel(columns[std::size_t(x)], source, y, true, work.row(y) + std::size_t(x) * 3);
    const auto rows = buildContributorListsPlain(source.height, destination.height, filter, support);
    for (std::int32_t x = 0; x < destination.width; ++x)
        for (std::int32_t y = 0; y < destination.height; ++y)
            accumulatePixel(rows[std::size_t(y)], work, x, false, destination.row(y) + std::size_t(x) * 3);
}

RgbImage referenceOrient(const RgbImage& stored, int orientation)
{
    const std::int32_t w = stored.width;
    const std::int32_t h = stored.height;
    // Orientations 5 to 8 swap the sides, so a 4 x 3 stored image becomes 3 x 4 upright.
    const bool swapped = orientation >= 5 && orientation <= 8;
    RgbImage upright(swapped ? h : w, swapped ? w : h);
    for (std::int32_t y = 0; y < upright.height; ++y)
        for (std::int32_t x = 0; x < upright.width; ++x) {
            // Orientation 1, and any value outside 2 to 8, copies pixels unchanged.
            std::int32_t sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break; // mirrored left-right
            case 3:
                sx = w - 1 - x;
                sy = h - 1 - y;
                break;                     // half a turn
            case 4: sy = h - 1 - y; break; // mirrored top-bottom
            case 5:
                sx = y;
                sy = x;
                break; // transposed
            case 6:
                // With w = 4 and h = 3, upright (0, 0) reads stored (0, 2), the bottom-left pixel.
                sx = y;
                sy = h - 1 - x;
                break; // quarter turn clockwise
            case 7:
                sx = w - 1 - y;
                sy = h - 1 - x;
                break; // transversed
            case 8:
                sx = w - 1 - y;
                sy = x;
                break; // quarter turn anticlockwise
            default: break;
            }
            const std::uint8_t* from = stored.row(sy) + std::size_t(sx) * 3;
            std::uint8_t* to = upright.row(y) + std::size_t(x) * 3;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    return upright;
}

} // namespace resizer::detail
