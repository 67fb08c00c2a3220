/*
 * Builds, for each destination index along one axis, the list of source indices and weights that a
 * resampling filter gives it. Destination i is centred on source position i / scale, where scale
 * is (destination − 1) / (source − 1) so that the first and last pixels line up. When reducing,
 * the filter is stretched by 1 / scale and its weights are divided by it. Taps beyond either edge
 * are mirrored back in. The Lanczos-3 filter is evaluated in batches, all others one offset at a
 * time.
 */
#include "resizer/contributor_list.h"

#include "resizer/extended.h"
#include "resizer/lanczos3_fast.h"

#include <algorithm>
#include <cmath>

namespace resizer {

using detail::extended;
using detail::single;

float scaleFactor(std::int32_t sourceLength, std::int32_t destinationLength)
{
    // E.g. 5 to 3 gives 2 / 4 = 0.5; a single source pixel gives the destination length itself.
    if (sourceLength == 1)
        return single(extended(destinationLength) / sourceLength);
    return single(extended(destinationLength - 1) / (sourceLength - 1));
}

// Mirrors about the edge pixels without repeating them: with length 5, −2 gives 2 and 6 gives 3;
// anything still outside, like −7, is clamped, here to 4.
std::int32_t reflectIndex(std::int64_t position, std::int32_t sourceLength)
{
    std::int64_t index = position;
    if (index < 0)
        index = -index;
    else if (index >= sourceLength)
        index = 2 * std::int64_t(sourceLength) - 1 - index;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, sourceLength - 1));
}

namespace {

// `evaluate(x, n, out)` gives the filter's values at n offsets.
template <typename Evaluate>
std::vector<ContributorList> buildLists(std::int32_t sourceLength, std::int32_t destinationLength, Evaluate evaluate,
                                        float support)
{
    if (sourceLength < 1 || destinationLength < 1)
        throw ResampleError("Contributor lists need lengths of at least 1");

    const float scale = scaleFactor(sourceLength, destinationLength);
    const bool reduction = scale < 1.0f;
    float width = support;
    float filterScale = 1.0f;
    if (reduction) {
        // Reached when one destination pixel comes from several sources, e.g. 10 to 1 gives 0 / 9.
        if (scale == 0.0f)
            throw DivisionByZeroError();
        // E.g. scale 0.5 and support 3: width 6, and both offsets and weights are divided by 2.
        width = single(extended(support) / scale);
        filterScale = single(1.0L / scale);
    }
    // Room for every non-zero weight of the table's filters; push_back grows the list
    // should rounding ever produce one more.
    const auto capacity = static_cast<std::size_t>(std::trunc(2.0L * width + 1.0L));

    std::vector<ContributorList> lists(static_cast<std::size_t>(destinationLength));
    std::vector<float> offsets, values;
    for (std::int32_t i = 0; i < destinationLength; ++i) {
        ContributorList& list = lists[static_cast<std::size_t>(i)];
        list.entries.reserve(capacity);
        const float centre = single(extended(i) / scale);
        // E.g. i = 1 at scale 0.5: centre 2, taps −4 to 8.
        const auto left = static_cast<std::int64_t>(std::floor(extended(centre) - width));
        const auto right = static_cast<std::int64_t>(std::ceil(extended(centre) + width));
        // The filter's offsets for the whole list first, then its values at once.
        offsets.clear();
        for (std::int64_t j = left; j <= right; ++j) {
            const extended offset = extended(centre) - extended(j);
            offsets.push_back(reduction ? single(offset / filterScale) : single(offset));
        }
        values.resize(offsets.size());
        evaluate(offsets.data(), offsets.size(), values.data());
        for (std::int64_t j = left; j <= right; ++j) {
            const float value = values[std::size_t(j - left)];
            const float weight = reduction ? single(extended(value) / filterScale) : value;
            // Zero weights are left out; entries are not merged, so two mirrored taps may name the
            // same source index.
            if (weight == 0.0f)
                continue;
            list.entries.push_back({reflectIndex(j, sourceLength), weight});
        }
    }
    return lists;
}

// Adapts a one-offset filter to the batch call.
auto eachValue(WeightFunction filter)
{
    return [filter](const float* x, std::size_t n, float* out) {
        for (std::size_t k = 0; k < n; ++k)
            out[k] = filter(x[k]);
    };
}

} // namespace

std::vector<ContributorList> buildContributorLists(std::int32_t sourceLength, std::int32_t destinationLength,
                                                   WeightFunction filter, float support)
{
    // Same weights, several times faster to compute.
    if (filter == lanczos3Filter)
        return buildLists(sourceLength, destinationLength, detail::lanczos3FilterBatch, support);
    return buildLists(sourceLength, destinationLength, eachValue(filter), support);
}

// Evaluates one offset at a time, even for lanczos3Filter.
std::vector<ContributorList> detail::buildContributorListsPlain(std::int32_t sourceLength,
                                                                std::int32_t destinationLength, WeightFunction filter,
                                                                float support)
{
    return buildLists(sourceLength, destinationLength, eachValue(filter), support);
}

} // namespace resizer
