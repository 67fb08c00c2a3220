#pragma once

#include "resizer/contributor_list.h"
#include "resizer/filter_table.h"
#include "resizer/rgb_image.h"

#include <functional>
#include <memory>
#include <vector>

namespace resizer {

namespace detail {
struct ResamplerState;
}

// Rows the resampler works on together at best: callers that hand it source rows in bands
// of this many let the widest vectorised pass fill its lanes.
constexpr int kRowsPerBand = 16;

// Resizes a stream of rows: source rows go in top to bottom, and each destination row is
// written as soon as the source rows it needs have arrived, so neither the whole source
// nor the whole intermediate is ever held. Rows are filtered horizontally first (to the
// destination width), rounded to bytes, then vertically.
class Resampler {
public:
    // Takes one destination row (3 bytes per pixel), top to bottom, valid during the call.
    using RowSink = std::function<void(const std::uint8_t* row)>;

    // Throws ResampleError ("Source bitmap too small" for an empty source, an error for an
    // empty destination) or DivisionByZeroError (a destination length of 1 from a longer
    // source) before anything is written. The destination must stay alive until finish().
    Resampler(std::int32_t sourceWidth, std::int32_t sourceHeight, RgbImage& destination, WeightFunction filter,
              float support);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // The next `count` source rows, 3 bytes per pixel.
    void pushRows(const std::uint8_t* const* rows, int count);
    // The same rows to several resamplers of one source (different destinations): each
    // band is read and transposed once for all of them.
    static void pushRowsToAll(const std::vector<Resampler*>& resamplers, const std::uint8_t* const* rows, int count);
    // Bytes this resampler holds or will take once rows arrive (weights, the ring of
    // intermediate rows, scratch), the destination not included. The ring is only
    // allocated with the first rows, so a job can weigh its cost before paying it.
    std::int64_t memoryBytes() const;
    // Hands each destination row to sink as it is made instead of writing it into the
    // destination, whose pixels then need not be allocated (its sides are still read).
    // Set before the first rows; a sink that throws leaves the resampler unusable.
    void sendRowsTo(RowSink sink);
    // After the last source row: every destination row has been written.
    void finish();

private:
    void prepareFor(int count);

    std::unique_ptr<detail::ResamplerState> state_;
};

// Resamples source into destination, whose width and height the caller has set. Throws
// as the Resampler does, before any destination pixel is written.
void StretchImage(const RgbImage& source, RgbImage& destination, WeightFunction filter, float support);

inline void StretchImage(const RgbImage& source, RgbImage& destination, const ResampleFilter& filter)
{
    StretchImage(source, destination, filter.filter, filter.support);
}

} // namespace resizer
