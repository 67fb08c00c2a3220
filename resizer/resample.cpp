/*
 * Resizes RGB rows in two passes. Each arriving source row is filtered horizontally to the
 * destination width into a ring of byte rows, and each destination row is then filtered vertically
 * from the ring rows it needs once all of them are there. makePassPlan packs the contributor lists
 * into flat arrays, with a per-list flag from fusedMatchesExtended and a bound for tiny sums that
 * the vector routines receive. The vector level is the lower of what the processor supports and a
 * settable limit, and it picks the AVX-512, AVX2 or extended routines. pushRowsToAll feeds one
 * source to several resamplers and shares a band's transpose when they all use one vector level.
 */
#include "resizer/resample.h"

#include "resizer/extended.h"
#include "resizer/resample_kernels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace resizer {

namespace detail {

namespace {

std::uint8_t toByte(float value)
{
    if (value > 255.0f)
        return 255;
    if (value < 0.0f)
        return 0;
    // The default rounding mode: nearest, halves to even.
    return static_cast<std::uint8_t>(_mm_cvtss_si32(_mm_set_ss(value)));
}

// Forms the product and sum through extended(), and single() brings the sum back to float after
// every term, so a sum depends on the order of its terms; every caller here adds them in k order.
inline float accumulate(float sum, std::uint8_t sample, float weight)
{
    return single(sum + extended(sample) * weight);
}

} // namespace

namespace {
// Starts at the highest level, so only limitVectorLevel can lower what vectorLevel returns.
// Relaxed order is used because no other memory is ordered by this value.
std::atomic<VectorLevel> vectorLevelLimit{VectorLevel::avx512};
}

VectorLevel processorVectorLevel()
{
    // Probed once, on the first call. AVX-512 needs the F, BW and VL features together, and AVX2
    // also needs FMA.
    static const VectorLevel level = [] {
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vl"))
            return VectorLevel::avx512;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
            return VectorLevel::avx2;
        return VectorLevel::none;
    }();
    return level;
}

VectorLevel vectorLevel()
{
    // A Resampler reads this once, when it is built, so a later limit leaves existing resamplers
    // at their level.
    return std::min(processorVectorLevel(), vectorLevelLimit.load(std::memory_order_relaxed));
}

void limitVectorLevel(VectorLevel limit)
{
    vectorLevelLimit.store(limit, std::memory_order_relaxed);
}

int bandRowsAt(VectorLevel level)
{
    // AVX2 bands hold 8 rows; AVX-512 and the extended path use kRowsPerBand.
    return level == VectorLevel::avx2 ? 8 : kRowsPerBand;
}

// Walks the weights in order, keeping the smallest magnitude so far and whether any sign has
// differed from the first. It returns false once a weight is more than 2^54 times that floor, and
// the floor drops from half the smallest to 2^-25 of it after a sign change. Example: weights 1,
// -1, 2^30: at k = 1 the floor 0.5 passes; at k = 2 the floor 2^-25 is below 2^30·2^-54 = 2^-24,
// so it fails. Weights 2^-60 then 1 also fail, since 2^-61 < 2^-54. Zero or one weight always
// passes.
bool fusedMatchesExtended(const float* weights, std::int32_t count)
{
    float smallest = INFINITY;
    bool mixedSigns = false;
    for (std::int32_t k = 0; k < count; ++k) {
        const float w = std::fabs(weights[k]);
        // The smallest sum that is not 0, with margin, against 2^-63 of 255 times w.
        const float floor = mixedSigns ? smallest * 0x1p-25f : smallest * 0.5f;
        if (k > 0 && floor < w * 0x1p-54f)
            return false;
        smallest = std::min(smallest, w);
        mixedSigns = mixedSigns || (k > 0 && std::signbit(weights[k]) != std::signbit(weights[0]));
    }
    return true;
}

namespace {

float tinySumBound(const float* weights, std::int32_t count)
{
    float largest = 0.0f;
    for (std::int32_t k = 0; k < count; ++k)
        largest = std::max(largest, std::fabs(weights[k]));
    // Example: a largest weight of 1 gives 255·2^-60; makeRow hands this value to the vector
    // routines.
    return largest * 255.0f * 0x1p-60f;
}

} // namespace

// A list whose source indexes rise by one from the first is kept only as start plus its slice of
// weight, first[i] to first[i+1]. Any other list also copies its indexes into index, at
// indexFirst[i], which is -1 for runs. An empty list counts as a run starting at 0.
PassPlan makePassPlan(const std::vector<ContributorList>& lists)
{
    PassPlan plan;
    std::vector<bool> consecutive;
    consecutive.reserve(lists.size());
    std::size_t entries = 0;
    std::size_t stored = 0;
    for (const ContributorList& list : lists) {
        bool inOrder = true;
        for (std::int32_t k = 1; k < list.size() && inOrder; ++k)
            inOrder = list.entries[std::size_t(k)].sourceIndex == list.entries[0].sourceIndex + k;
        consecutive.push_back(inOrder);
        entries += list.entries.size();
        if (!inOrder)
            stored += list.entries.size();
    }
    // Sized exactly: a job of several sizes holds several plans at once.
    plan.weight.reserve(entries);
    plan.index.reserve(stored);
    plan.first.reserve(lists.size() + 1);
    for (auto* perList : {&plan.start, &plan.indexFirst})
        perList->reserve(lists.size());
    plan.fused.reserve(lists.size());
    plan.tinySum.reserve(lists.size());
    plan.first.push_back(0);
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const ContributorList& list = lists[i];
        plan.start.push_back(list.entries.empty() ? 0 : list.entries[0].sourceIndex);
        plan.indexFirst.push_back(consecutive[i] ? -1 : static_cast<std::int32_t>(plan.index.size()));
        for (const Contributor& c : list.entries) {
            if (!consecutive[i])
                plan.index.push_back(c.sourceIndex);
            plan.weight.push_back(c.weight);
        }
        plan.first.push_back(static_cast<std::int32_t>(plan.weight.size()));
        // The weights just pushed for list i: first now holds i + 2 entries, and the second-last
        // one is where list i begins.
        const float* weights = plan.weight.data() + plan.first[plan.first.size() - 2];
        plan.fused.push_back(fusedMatchesExtended(weights, list.size()));
        plan.tinySum.push_back(tinySumBound(weights, list.size()));
    }
    return plan;
}

void horizontalPixelExtended(const std::uint8_t* row, SourceIndexes sources, const float* weight, std::int32_t count,
                             std::uint8_t* out)
{
    // Each channel is summed separately, term by term, then clamped and rounded to a byte.
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint8_t* pixel = row + std::size_t(sources.at(k)) * 3;
        sum[0] = accumulate(sum[0], pixel[0], weight[k]);
        sum[1] = accumulate(sum[1], pixel[1], weight[k]);
        sum[2] = accumulate(sum[2], pixel[2], weight[k]);
    }
    out[0] = toByte(sum[0]);
    out[1] = toByte(sum[1]);
    out[2] = toByte(sum[2]);
}

__attribute__((noinline, cold)) void extendedColumn(const std::uint8_t* const* rows, int rowCount, const PassPlan& plan,
                                                    std::int32_t x, int lanes, std::uint8_t* result)
{
    for (int r = 0; r < rowCount; ++r) {
        std::uint8_t pixel[3];
        horizontalPixelExtended(rows[r], plan.sources(x), plan.weights(x), plan.count(x), pixel);
        // Channel-major layout: channel c of band row r goes to result[c * lanes + r], so with 16
        // lanes the green of row 2 lands at 18.
        for (int c = 0; c < 3; ++c)
            result[c * lanes + r] = pixel[c];
    }
}

void horizontalBandExtended(const std::uint8_t* const* rows, int rowCount, const PassPlan& plan,
                            std::uint8_t* const* out)
{
    for (int r = 0; r < rowCount; ++r)
        for (std::int32_t x = 0; x < plan.size(); ++x)
            horizontalPixelExtended(rows[r], plan.sources(x), plan.weights(x), plan.count(x),
                                    out[r] + std::size_t(x) * 3);
}

void verticalRowExtended(const std::uint8_t* const* taps, const float* weights, std::int32_t count, std::size_t bytes,
                         std::uint8_t* out)
{
    // Four samples at a time: independent sums the processor can overlap.
    std::size_t i = 0;
    for (; i + 4 <= bytes; i += 4) {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        for (std::int32_t k = 0; k < count; ++k) {
            const std::uint8_t* in = taps[k] + i;
            s0 = accumulate(s0, in[0], weights[k]);
            s1 = accumulate(s1, in[1], weights[k]);
            s2 = accumulate(s2, in[2], weights[k]);
            s3 = accumulate(s3, in[3], weights[k]);
        }
        out[i] = toByte(s0);
        out[i + 1] = toByte(s1);
        out[i + 2] = toByte(s2);
        out[i + 3] = toByte(s3);
    }
    // The last bytes % 4 samples, one at a time.
    for (; i < bytes; ++i) {
        float s = 0.0f;
        for (std::int32_t k = 0; k < count; ++k)
            s = accumulate(s, taps[k][i], weights[k]);
        out[i] = toByte(s);
    }
}

struct ResamplerState {
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    RgbImage* destination;
    PassPlan columns;
    PassPlan rows;
    VectorLevel level;

    // Intermediate rows in a ring: row r lives in slot r % capacity until no pending
    // destination row needs it.
    std::size_t rowBytes;
    // rowBytes rounded up to a multiple of 64, so each slot starts on a 64-byte step; 100 pixels
    // give 300 bytes, padded to 320.
    std::size_t paddedBytes;
    std::int32_t capacity;
    std::vector<std::uint8_t> ring;
    // Destination row y can be made once source rows up to lastNeeded[y] have arrived.
    std::vector<std::int32_t> lastNeeded;

    // Source rows filtered so far, which is also the ring row the next band starts filling.
    std::int32_t rowsIn = 0;
    // Destination rows made so far, always in order.
    std::int32_t rowsOut = 0;
    BandScratch scratch;
    std::vector<const std::uint8_t*> taps;
    // paddedBytes long; it holds a vector-made row until deliver copies it or hands it on.
    std::vector<std::uint8_t> outRow;
    Resampler::RowSink sink; // when set, takes each row instead of the destination
    std::vector<std::uint8_t> outRow2;

    // Example: with capacity 20 and 320 padded bytes, row 23 lives at byte 3·320 = 960.
    std::uint8_t* slot(std::int32_t row) { return ring.data() + std::size_t(row % capacity) * paddedBytes; }

    void transpose(const std::uint8_t* const* band, int count)
    {
        // Any level but AVX-512 takes the AVX2 routine, so both callers call this only when the
        // level is not none.
        if (level == VectorLevel::avx512)
            transposeBandAvx512(band, count, sourceWidth, scratch);
        else
            transposeBandAvx2(band, count, sourceWidth, scratch);
    }

    // A band of at most bandRowsAt(level) rows. `transposed`: the band already transposed
    // for the vectorised pass, or null.
    void filterBand(const std::uint8_t* const* band, int count, const float* transposed)
    {
        // Sized for kRowsPerBand, so count must not exceed it.
        std::uint8_t* out[kRowsPerBand];
        for (int r = 0; r < count; ++r)
            out[r] = slot(rowsIn + r);
        // A transpose already shared by pushRowsToAll is reused; otherwise this resampler makes
        // its own into its scratch.
        if (level != VectorLevel::none && !transposed) {
            transpose(band, count);
            transposed = scratch.columns.data();
        }
        switch (level) {
        case VectorLevel::avx512: horizontalBandAvx512(band, count, transposed, columns, scratch.results, out); break;
        case VectorLevel::avx2: horizontalBandAvx2(band, count, transposed, columns, scratch.results, out); break;
        case VectorLevel::none: horizontalBandExtended(band, count, columns, out); break;
        }
        rowsIn += count;
        // Makes every destination row whose source rows have all arrived, two at once when the
        // next row is ready too and makeRowPair accepts them. Example: lastNeeded {3, 5, 9} with
        // rowsIn now 8 makes rows 0 and 1, and row 2 waits for a later band.
        while (rowsOut < destination->height && lastNeeded[std::size_t(rowsOut)] < rowsIn)
            if (rowsOut + 1 < destination->height && lastNeeded[std::size_t(rowsOut) + 1] < rowsIn
                && makeRowPair(rowsOut))
                rowsOut += 2;
            else
                makeRow(rowsOut++);
    }

    // Rows y and y + 1 at once, with AVX-512, when both read consecutive rows that overlap
    // and need no watching: each intermediate row they share is widened to floats once for
    // both. False when they do not qualify.
    bool makeRowPair(std::int32_t y)
    {
        if (level != VectorLevel::avx512 || !rows.fused[std::size_t(y)] || !rows.fused[std::size_t(y) + 1])
            return false;
        const SourceIndexes a = rows.sources(y);
        const SourceIndexes b = rows.sources(y + 1);
        const std::int32_t countA = rows.count(y);
        const std::int32_t countB = rows.count(y + 1);
        const std::int32_t offsetB = b.start - a.start;
        // Both lists must be runs, b must start within a's range, and a must not run past b's end,
        // so the rows a.start through b.start + countB - 1 cover both. Example: a is 10..15 and b
        // is 12..17, so offsetB is 2 and there are 8 taps.
        if (a.stored || b.stored || offsetB < 0 || offsetB > countA || countA > offsetB + countB)
            return false;
        // offsetB + countB is at most countA + countB, which fits in the 2 × widest taps.
        for (std::int32_t k = 0; k < offsetB + countB; ++k)
            taps[std::size_t(k)] = slot(a.start + k);
        verticalRowPairAvx512(taps.data(), rows.weights(y), countA, offsetB, rows.weights(y + 1), countB, paddedBytes,
                              outRow.data(), outRow2.data());
        deliver(y, outRow.data());
        deliver(y + 1, outRow2.data());
        return true;
    }

    void makeRow(std::int32_t y)
    {
        const std::int32_t count = rows.count(y);
        const SourceIndexes sources = rows.sources(y);
        for (std::int32_t k = 0; k < count; ++k)
            taps[std::size_t(k)] = slot(sources.at(k));
        const float* weights = rows.weights(y);
        // On when the weights failed fusedMatchesExtended; it and tinySum go to the vector
        // routines, whose false return sends the row to the extended pass.
        const bool watch = !rows.fused[std::size_t(y)];
        const float tinySum = rows.tinySum[std::size_t(y)];
        bool made = false;
        if (level == VectorLevel::avx512)
            made = verticalRowAvx512(taps.data(), weights, count, paddedBytes, watch, tinySum, outRow.data());
        else if (level == VectorLevel::avx2)
            made = verticalRowAvx2(taps.data(), weights, count, paddedBytes, watch, tinySum, outRow.data());
        if (!made)
            verticalRowExtended(taps.data(), weights, count, rowBytes, sink ? outRow.data() : destination->row(y));
        // A row in outRow still has to be copied or handed to the sink; a row written in place
        // needs nothing more.
        if (made || sink)
            deliver(y, outRow.data());
    }

    void deliver(std::int32_t y, const std::uint8_t* row)
    {
        if (sink)
            sink(row);
        else
            std::memcpy(destination->row(y), row, rowBytes);
    }
};

} // namespace detail

Resampler::Resampler(std::int32_t sourceWidth, std::int32_t sourceHeight, RgbImage& destination, WeightFunction filter,
                     float support)
{
    if (sourceWidth < 1 || sourceHeight < 1)
        throw ResampleError("Source bitmap too small");
    if (destination.width < 1 || destination.height < 1)
        throw ResampleError("Destination bitmap too small");

    auto s = std::make_unique<detail::ResamplerState>();
    s->sourceWidth = sourceWidth;
    s->sourceHeight = sourceHeight;
    s->destination = &destination;
    // The column plan spreads source columns over the destination width, and the row plan spreads
    // source rows over its height.
    s->columns = detail::makePassPlan(buildContributorLists(sourceWidth, destination.width, filter, support));
    s->rows = detail::makePassPlan(buildContributorLists(sourceHeight, destination.height, filter, support));
    s->level = detail::vectorLevel();

    std::int32_t span = 0;
    std::int32_t last = 0;
    std::int32_t widest = 0;
    s->lastNeeded.resize(std::size_t(destination.height));
    for (std::int32_t y = 0; y < destination.height; ++y) {
        const std::int32_t count = s->rows.count(y);
        const detail::SourceIndexes sources = s->rows.sources(y);
        // For a run, the first and last indexes are its extremes; a stored list may be in any
        // order, so it is searched.
        std::int32_t lowest = sources.at(0);
        std::int32_t highest = sources.at(count - 1);
        if (sources.stored) {
            const auto [low, high] = std::minmax_element(sources.stored, sources.stored + count);
            lowest = *low;
            highest = *high;
        }
        // Rows are made in order, so a row may wait for rows an earlier one needs.
        last = std::max(last, highest);
        // lastNeeded never decreases, which lets filterBand make rows strictly in order.
        s->lastNeeded[std::size_t(y)] = last;
        // The ring rows one destination row keeps alive, from its lowest source row to the highest
        // needed so far. Example: a row needs 8..12, but an earlier row needed up to 14, so the
        // span is 8..14, 7 rows.
        span = std::max(span, last - lowest + 1);
        widest = std::max(widest, count);
    }
    // A band of rows arrives at once on top of the rows still needed.
    s->capacity = std::min(sourceHeight, span + kRowsPerBand);
    s->rowBytes = destination.rowBytes();
    s->paddedBytes = (s->rowBytes + 63) / 64 * 64;
    // Room for a pair of rows: the second starts at most one list length after the first.
    s->taps.resize(std::size_t(widest) * 2);
    state_ = std::move(s);
}

std::int64_t Resampler::memoryBytes() const
{
    const detail::ResamplerState& s = *state_;
    auto planBytes = [](const detail::PassPlan& p) {
        return std::int64_t((p.index.capacity() + p.first.capacity() + p.start.capacity() + p.indexFirst.capacity())
                                * sizeof(std::int32_t)
                            + (p.weight.capacity() + p.tinySum.capacity()) * sizeof(float) + p.fused.capacity());
    };
    // Counted at the size prepareFor will allocate, whether or not rows have arrived yet.
    const std::int64_t ring = std::int64_t(s.capacity) * std::int64_t(s.paddedBytes);
    // The vectorised horizontal pass transposes a band into floats (counted for each
    // resampler, though resamplers fed together share one) and its results back.
    const std::int64_t bandRows = detail::bandRowsAt(s.level);
    // Example: width 1000 at AVX2 (8 rows) with 320 padded bytes: 3000·(8·4 + 1) + 320·9 = 99000 +
    // 2880 = 101880 bytes.
    const std::int64_t scratch = std::int64_t(s.sourceWidth) * 3 * (bandRows * std::int64_t(sizeof(float)) + 1)
        + std::int64_t(s.paddedBytes) * (bandRows + 1);
    return planBytes(s.columns) + planBytes(s.rows) + ring + scratch
        + std::int64_t(s.lastNeeded.capacity() * sizeof(std::int32_t) + s.taps.capacity() * sizeof(void*));
}

Resampler::~Resampler() = default;

void Resampler::sendRowsTo(RowSink sink)
{
    state_->sink = std::move(sink);
}

void Resampler::prepareFor(int count)
{
    detail::ResamplerState& s = *state_;
    // Rejects a push that would pass the source height before any of its rows is filtered.
    if (count > s.sourceHeight - s.rowsIn)
        throw ResampleError("More source rows than the source height");
    // The ring, zeroed, and both output rows are allocated on the first push only.
    if (s.ring.empty()) {
        s.ring.assign(std::size_t(s.capacity) * s.paddedBytes, 0);
        s.outRow.resize(s.paddedBytes);
        s.outRow2.resize(s.paddedBytes);
    }
}

void Resampler::pushRows(const std::uint8_t* const* rows, int count)
{
    pushRowsToAll(std::vector<Resampler*>{this}, rows, count);
}

void Resampler::pushRowsToAll(const std::vector<Resampler*>& resamplers, const std::uint8_t* const* rows, int count)
{
    if (resamplers.empty())
        return;
    detail::ResamplerState& lead = *resamplers.front()->state_;
    // Each resampler is checked and prepared before any band is filtered, so a width mismatch or
    // too many rows throws with no rows taken.
    for (Resampler* r : resamplers) {
        if (r->state_->sourceWidth != lead.sourceWidth)
            throw ResampleError("Resamplers of different sources");
        r->prepareFor(count);
    }
    bool share = resamplers.size() > 1 && lead.level != detail::VectorLevel::none;
    int bandRows = detail::bandRowsAt(lead.level);
    for (Resampler* r : resamplers) {
        share = share && r->state_->level == lead.level;
        // Sharing needs several resamplers on one level other than none. Bands take the shortest
        // band length among them, so a mix of AVX2 and AVX-512 resamplers works in bands of 8.
        bandRows = std::min(bandRows, detail::bandRowsAt(r->state_->level));
    }
    while (count > 0) {
        const int band = std::min(count, bandRows);
        const float* transposed = nullptr;
        if (share) {
            lead.transpose(rows, band);
            transposed = lead.scratch.columns.data();
        }
        for (Resampler* r : resamplers)
            r->state_->filterBand(rows, band, transposed);
        rows += band;
        count -= band;
    }
}

void Resampler::finish()
{
    // Only checks the counts; every row was already made during the pushes.
    if (state_->rowsIn != state_->sourceHeight || state_->rowsOut != state_->destination->height)
        throw ResampleError("Source rows missing");
}

void StretchImage(const RgbImage& source, RgbImage& destination, WeightFunction filter, float support)
{
    Resampler resampler(source.width, source.height, destination, filter, support);
    std::vector<const std::uint8_t*> rows(std::size_t(source.height));
    for (std::int32_t y = 0; y < source.height; ++y)
        rows[std::size_t(y)] = source.row(y);
    // The whole source in one call; pushRowsToAll cuts it into bands.
    resampler.pushRows(rows.data(), source.height);
    resampler.finish();
}

} // namespace resizer
