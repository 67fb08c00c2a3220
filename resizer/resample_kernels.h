#pragma once

#include "resizer/contributor_list.h"
#include "resizer/rgb_image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace resizer::detail {

// Where one contributor list reads: entry k at source index at(k).
struct SourceIndexes {
    const std::int32_t* stored; // null for a list of consecutive samples
    std::int32_t start;

    std::int32_t at(std::int32_t k) const { return stored ? stored[k] : start + k; }
};

// The contributor lists of one direction, flattened for the passes: destination sample i
// weighs entries first[i] .. first[i + 1] - 1.
struct PassPlan {
    std::vector<std::int32_t> first;
    std::vector<float> weight;
    // Source indexes are only stored for the lists that do not read consecutive samples
    // (near an edge, where they reflect), from indexFirst[i]; the others, most of them,
    // read start[i] + k. A job of several sizes holds several plans at once.
    std::vector<std::int32_t> start;
    std::vector<std::int32_t> indexFirst; // -1 for a consecutive list
    std::vector<std::int32_t> index;
    // Whether a single-precision fused multiply-add gives the very sums of the extended
    // arithmetic for this list whatever the samples (see fusedMatchesExtended).
    std::vector<std::uint8_t> fused;
    // For the other lists: a running sum this small but not 0 is where the two could part.
    std::vector<float> tinySum;

    std::int32_t size() const { return static_cast<std::int32_t>(first.size()) - 1; }
    std::int32_t count(std::int32_t i) const { return first[std::size_t(i) + 1] - first[std::size_t(i)]; }
    const float* weights(std::int32_t i) const { return weight.data() + first[std::size_t(i)]; }
    // Whether list i reads consecutive source samples (no reflection at an edge).
    bool consecutive(std::int32_t i) const { return indexFirst[std::size_t(i)] < 0; }
    SourceIndexes sources(std::int32_t i) const
    {
        const std::int32_t at = indexFirst[std::size_t(i)];
        return {at < 0 ? nullptr : index.data() + at, start[std::size_t(i)]};
    }
};

PassPlan makePassPlan(const std::vector<ContributorList>& lists);

// Each accumulation step is sum = single(sum + sample * weight), with the product and
// the sum formed at extended precision before the one rounding to single; a fused
// multiply-add rounds the exact sum once, directly. With a sample of 8 bits and a weight
// of 24 the product is exact, and the two roundings differ only when the extended sum
// needs more than 64 bits and lands exactly on a midpoint between two singles: that
// needs a sum that is not 0 yet below 2^-63 of the product being added (tinySum bounds
// it). Before the first step that could part them the two sums are equal, so watching
// the vectorised sums for such a value is enough; and a list needs no watching at all
// when no sum can get that small: a sum of terms of one sign is at least its smallest
// weight, and any sum that is not 0 is a multiple of 2^-24 of the smallest weight added.
bool fusedMatchesExtended(const float* weights, std::int32_t count);

// One intermediate pixel of the horizontal pass, with the extended arithmetic.
void horizontalPixelExtended(const std::uint8_t* row, SourceIndexes sources, const float* weight, std::int32_t count,
                             std::uint8_t* out);
// The column x of a vectorised band whose sums came near 0, with the extended arithmetic:
// channel c of row r into result[c * lanes + r]. Rare, and kept out of the passes' way.
void extendedColumn(const std::uint8_t* const* rows, int rowCount, const PassPlan& plan, std::int32_t x, int lanes,
                    std::uint8_t* result);
// Horizontal pass over a band of source rows into as many intermediate rows.
void horizontalBandExtended(const std::uint8_t* const* rows, int rowCount, const PassPlan& plan,
                            std::uint8_t* const* out);
// Vertical pass: one destination row of `bytes` samples from the intermediate rows that
// its list names (taps[k] is the row of entry k).
void verticalRowExtended(const std::uint8_t* const* taps, const float* weights, std::int32_t count, std::size_t bytes,
                         std::uint8_t* out);

// The vectorised passes: AVX2 with FMA works on bands of 8 rows and 32 bytes of a row at a
// time, AVX-512 on 16 rows and 64 bytes. The widest the processor runs is used, unless
// tests lowered the limit to exercise the narrower passes.
enum class VectorLevel { none, avx2, avx512 };
VectorLevel processorVectorLevel();
VectorLevel vectorLevel(); // the processor's, at most the limit
void limitVectorLevel(VectorLevel limit);
int bandRowsAt(VectorLevel level);

struct BandScratch {
    std::vector<float, LineAligned<float>> columns; // source samples of the band, transposed: [3x + c][row]
    PixelBuffer results;                            // destination samples, transposed likewise
    std::vector<std::uint8_t> zeros;                // stands in for the rows a short band lacks
};
// A band in two steps, so that resamplers of one source at several sizes transpose each
// band once: the band into scratch.columns, then one size's pass from those columns. The
// one-step forms do both.
void transposeBandAvx2(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, BandScratch& scratch);
void horizontalBandAvx2(const std::uint8_t* const* rows, int rowCount, const float* columns, const PassPlan& plan,
                        PixelBuffer& results, std::uint8_t* const* out);
void horizontalBandAvx2(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, const PassPlan& plan,
                        BandScratch& scratch, std::uint8_t* const* out);
void transposeBandAvx512(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, BandScratch& scratch);
void horizontalBandAvx512(const std::uint8_t* const* rows, int rowCount, const float* columns, const PassPlan& plan,
                          PixelBuffer& results, std::uint8_t* const* out);
void horizontalBandAvx512(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, const PassPlan& plan,
                          BandScratch& scratch, std::uint8_t* const* out);
// `paddedBytes`: a multiple of 32 (AVX2) or 64 (AVX-512); every tap row must be readable,
// and out writable, that far. With watch set (a list that is not fused), returns false
// when a sum came within tinySum of 0: the row must then be made with the extended
// arithmetic.
bool verticalRowAvx2(const std::uint8_t* const* taps, const float* weights, std::int32_t count, std::size_t paddedBytes,
                     bool watch, float tinySum, std::uint8_t* out);
bool verticalRowAvx512(const std::uint8_t* const* taps, const float* weights, std::int32_t count,
                       std::size_t paddedBytes, bool watch, float tinySum, std::uint8_t* out);
// Two destination rows of lists that need no watching: the first reads taps 0 .. countA - 1,
// the second taps offsetB .. offsetB + countB - 1, with offsetB <= countA <= offsetB + countB.
void verticalRowPairAvx512(const std::uint8_t* const* taps, const float* weightsA, std::int32_t countA,
                           std::int32_t offsetB, const float* weightsB, std::int32_t countB, std::size_t paddedBytes,
                           std::uint8_t* outA, std::uint8_t* outB);

} // namespace resizer::detail
