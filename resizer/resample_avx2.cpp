// The vectorised passes. Each lane runs the same sums as the extended arithmetic, as a
// single-precision fused multiply-add per step; where the two could part (see
// fusedMatchesExtended) the sums are watched, and the extended arithmetic redoes the
// few pixels whose sums came near 0.
#include "resizer/resample_kernels.h"

#include <algorithm>
#include <cstring>

#include <immintrin.h>

namespace resizer::detail {

namespace {

// Lets these functions use AVX2 and FMA instructions in a build that otherwise does not assume
// them, so they must only be called on processors that run those instructions.
#define VECTOR_CODE __attribute__((target("avx2,fma")))

// Transposes 8 rows of 8 bytes: out[j] holds byte j of rows 0..7 in its low 8 bytes.
VECTOR_CODE inline void transpose8x8(const __m128i in[8], __m128i out[8])
{
    // Interleaving bytes, then 16-bit pairs, then 32-bit quads gathers 2, 4 and 8 rows per column:
    // v0 ends with column 0 in its low 8 bytes and column 1 in its high 8, v1 with columns 2 and
    // 3, and so on.
    const __m128i t0 = _mm_unpacklo_epi8(in[0], in[1]);
    const __m128i t1 = _mm_unpacklo_epi8(in[2], in[3]);
    const __m128i t2 = _mm_unpacklo_epi8(in[4], in[5]);
    const __m128i t3 = _mm_unpacklo_epi8(in[6], in[7]);
    const __m128i u0 = _mm_unpacklo_epi16(t0, t1);
    const __m128i u1 = _mm_unpackhi_epi16(t0, t1);
    const __m128i u2 = _mm_unpacklo_epi16(t2, t3);
    const __m128i u3 = _mm_unpackhi_epi16(t2, t3);
    const __m128i v0 = _mm_unpacklo_epi32(u0, u2);
    const __m128i v1 = _mm_unpackhi_epi32(u0, u2);
    const __m128i v2 = _mm_unpacklo_epi32(u1, u3);
    const __m128i v3 = _mm_unpackhi_epi32(u1, u3);
    out[0] = v0;
    // The high half of each v is moved down for the odd columns; the high halves of the outputs
    // are left over and never read.
    out[1] = _mm_unpackhi_epi64(v0, v0);
    out[2] = v1;
    out[3] = _mm_unpackhi_epi64(v1, v1);
    out[4] = v2;
    out[5] = _mm_unpackhi_epi64(v2, v2);
    out[6] = v3;
    out[7] = _mm_unpackhi_epi64(v3, v3);
}

VECTOR_CODE inline __m256 toFloats(__m128i bytes)
{
    // Zero-extends the low 8 bytes to 32-bit integers and then to floats, which is exact for
    // 0..255.
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
}

// Clamped to 0..255 and rounded to nearest, halves to even (the default mode), as bytes.
VECTOR_CODE inline __m128i toBytes(__m256 sums)
{
    // With the clamp first, both packs below see only 0..255 and never saturate. For example,
    // 255.6 becomes 255, 2.5 becomes 2 and 3.5 becomes 4.
    const __m256 clamped = _mm256_max_ps(_mm256_min_ps(sums, _mm256_set1_ps(255.0f)), _mm256_setzero_ps());
    const __m256i ints = _mm256_cvtps_epi32(clamped);
    // Packing the two 128-bit halves in order keeps lanes 0..7 in order. The second pack repeats
    // them, and only its low 8 bytes are stored.
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(ints), _mm256_extracti128_si256(ints, 1));
    return _mm_packus_epi16(words, words);
}

// Sums are watched for a value that is not 0 but at most tinySum. `smallest` keeps the
// smallest magnitude seen, as its bits less one, so that 0 counts as the largest; it
// starts as all ones.
VECTOR_CODE inline __m256i watchSum(__m256i smallest, __m256 sum)
{
    // Clearing the sign bit leaves the bits of |sum|, and these order as unsigned integers. Less
    // one, 0 wraps to 0xFFFFFFFF, so an exact 0 never lowers the minimum. For example, -1.0f has
    // bits 0xBF800000, which becomes 0x3F800000 and then 0x3F7FFFFF.
    const __m256i magnitude = _mm256_and_si256(_mm256_castps_si256(sum), _mm256_set1_epi32(0x7FFFFFFF));
    return _mm256_min_epu32(smallest, _mm256_sub_epi32(magnitude, _mm256_set1_epi32(1)));
}

// True when every sum seen was 0 or above tinySum.
VECTOR_CODE inline bool watchClear(__m256i smallest, float tinySum)
{
    std::uint32_t bound;
    // memcpy reads the float's bits without breaking aliasing rules.
    std::memcpy(&bound, &tinySum, sizeof bound);
    const __m256i limit = _mm256_set1_epi32(static_cast<int>(bound));
    // Lane by lane, unsigned: smallest >= bound.
    const __m256i atLeast = _mm256_cmpeq_epi32(_mm256_max_epu32(smallest, limit), smallest);
    // The byte mask has 32 bits, so -1 means that all eight lanes passed.
    return _mm256_movemask_epi8(atLeast) == -1;
}

// The running sums of one destination column over a band: a channel per vector, a row
// per lane.
struct ColumnSums {
    // s[c], lane r: channel c of row r. smallest tracks all three channels together, one lane per
    // row.
    __m256 s[3];
    __m256i smallest;

    VECTOR_CODE void clear()
    {
        s[0] = s[1] = s[2] = _mm256_setzero_ps();
        // All ones is the largest unsigned value, so a column that was never watched passes
        // watchClear for any tinySum.
        smallest = _mm256_set1_epi32(-1);
    }

    template <bool Watched>
    VECTOR_CODE void add(const float* sample, float weight)
    {
        // Each sum is watched before a product is added to it, because the header's condition
        // concerns the sum about to take the product. The final sums are not watched.
        if constexpr (Watched)
            smallest = watchSum(watchSum(watchSum(smallest, s[0]), s[1]), s[2]);
        const __m256 w = _mm256_set1_ps(weight);
        // Layout [3x + c][row]: pixel x starts at float 24x, and sample + 8 is the next channel of
        // the same 8 rows.
        s[0] = _mm256_fmadd_ps(_mm256_loadu_ps(sample), w, s[0]);
        s[1] = _mm256_fmadd_ps(_mm256_loadu_ps(sample + 8), w, s[1]);
        s[2] = _mm256_fmadd_ps(_mm256_loadu_ps(sample + 16), w, s[2]);
    }
};

// One destination sample's contributor list. Count 0 with null pointers serves as an absent
// partner.
struct Taps {
    SourceIndexes sources;
    const float* weight;
    std::int32_t count;
};

template <bool WatchA, bool WatchB>
VECTOR_CODE inline void sumPair(const float* columns, const Taps& ta, const Taps& tb, ColumnSums& a, ColumnSums& b)
{
    // Interleaving two lists gives six independent multiply-add chains. Each list still adds its
    // entries in order k = 0, 1, …, and the step-by-step match with the extended arithmetic relies
    // on that order. The loops after this one finish whichever list is longer.
    const std::int32_t common = std::min(ta.count, tb.count);
    for (std::int32_t k = 0; k < common; ++k) {
        // Scaled by 24 floats per source pixel in an 8-row band.
        a.add<WatchA>(columns + std::size_t(ta.sources.at(k)) * 24, ta.weight[k]);
        b.add<WatchB>(columns + std::size_t(tb.sources.at(k)) * 24, tb.weight[k]);
    }
    for (std::int32_t k = common; k < ta.count; ++k)
        a.add<WatchA>(columns + std::size_t(ta.sources.at(k)) * 24, ta.weight[k]);
    for (std::int32_t k = common; k < tb.count; ++k)
        b.add<WatchB>(columns + std::size_t(tb.sources.at(k)) * 24, tb.weight[k]);
}

// The common case: two lists that need no watching and read consecutive samples, so the
// sample pointers just advance.
VECTOR_CODE inline void sumConsecutivePair(const float* columns, const Taps& ta, const Taps& tb, ColumnSums& a,
                                           ColumnSums& b)
{
    // A consecutive list reads start + k, so the pointer steps one pixel (24 floats) per entry
    // instead of calling at(k).
    const float* pa = columns + std::size_t(ta.sources.start) * 24;
    const float* pb = columns + std::size_t(tb.sources.start) * 24;
    const std::int32_t common = std::min(ta.count, tb.count);
    for (std::int32_t k = 0; k < common; ++k, pa += 24, pb += 24) {
        a.add<false>(pa, ta.weight[k]);
        b.add<false>(pb, tb.weight[k]);
    }
    for (std::int32_t k = common; k < ta.count; ++k, pa += 24)
        a.add<false>(pa, ta.weight[k]);
    for (std::int32_t k = common; k < tb.count; ++k, pb += 24)
        b.add<false>(pb, tb.weight[k]);
}

} // namespace

VECTOR_CODE void transposeBandAvx2(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth,
                                   BandScratch& scratch)
{
    // With three bytes per pixel and 8 floats per byte, a width of 100 gives 300 bytes and 2400
    // floats.
    const std::size_t sourceBytes = std::size_t(sourceWidth) * 3;
    scratch.columns.resize(sourceBytes * 8);
    float* columns = scratch.columns.data();

    // Rows missing from a short band read as zeros; their results are not stored.
    const std::uint8_t* in[8];
    // zeros is filled only for short bands. It is one row long, so loads from it stay within
    // bounds.
    if (rowCount < 8)
        scratch.zeros.assign(sourceBytes, 0);
    for (int r = 0; r < 8; ++r)
        in[r] = r < rowCount ? rows[r] : scratch.zeros.data();
    std::size_t j = 0;
    // For 300 bytes, 37 blocks cover 296 of them and the scalar loop below does the last 4.
    // transposed[b] holds byte j + b of rows 0..7.
    for (; j + 8 <= sourceBytes; j += 8) {
        __m128i block[8], transposed[8];
#pragma GCC unroll 8
        for (int r = 0; r < 8; ++r)
            block[r] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[r] + j));
        transpose8x8(block, transposed);
#pragma GCC unroll 8
        for (int b = 0; b < 8; ++b)
            _mm256_storeu_ps(columns + (j + std::size_t(b)) * 8, toFloats(transposed[b]));
    }
    for (; j < sourceBytes; ++j)
        for (int r = 0; r < 8; ++r)
            columns[j * 8 + std::size_t(r)] = float(in[r][j]);
}

VECTOR_CODE void horizontalBandAvx2(const std::uint8_t* const* rows, int rowCount, const float* columns,
                                    const PassPlan& plan, PixelBuffer& resultScratch, std::uint8_t* const* out)
{
    const std::size_t resultBytes = std::size_t(plan.size()) * 3;
    // results uses the same layout as columns, with 8 bytes (one per row) for each destination
    // byte.
    resultScratch.resize(resultBytes * 8);
    std::uint8_t* results = resultScratch.data();
    // Two columns at a time: six independent sums keep the multiply-add units busy.
    auto finishColumn = [&](std::int32_t x, const ColumnSums& sums) VECTOR_CODE __attribute__((always_inline))
    {
        // Column x takes 24 bytes, with channel c of row r at c * 8 + r, which is what
        // extendedColumn writes with lanes 8.
        std::uint8_t* result = results + std::size_t(x) * 24;
        // Fused lists skip the check. For the others, a tripped watch redoes all 8 lanes of the
        // column from the source bytes.
        if (!plan.fused[std::size_t(x)] && !watchClear(sums.smallest, plan.tinySum[std::size_t(x)])) {
            extendedColumn(rows, rowCount, plan, x, 8, result);
            return;
        }
        for (int c = 0; c < 3; ++c)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(result + c * 8), toBytes(sums.s[c]));
    };
    std::int32_t x = 0;
    for (; x + 1 < plan.size(); x += 2) {
        ColumnSums a, b;
        a.clear();
        b.clear();
        const Taps ta{plan.sources(x), plan.weights(x), plan.count(x)};
        const Taps tb{plan.sources(x + 1), plan.weights(x + 1), plan.count(x + 1)};
        const auto i = std::size_t(x);
        // The fast path needs both lists unwatched and consecutive.
        if (plan.fused[i] && plan.fused[i + 1] && plan.consecutive(x) && plan.consecutive(x + 1)) {
            sumConsecutivePair(columns, ta, tb, a, b);
            finishColumn(x, a);
            finishColumn(x + 1, b);
            continue;
        }
        // 3 means both are fused. 2 means only x is fused, so b is watched. 1 means only x + 1 is
        // fused, so a is watched. 0 means both are watched. The templates fix the choice at
        // compile time.
        switch (int(plan.fused[i]) * 2 + int(plan.fused[i + 1])) {
        case 3: sumPair<false, false>(columns, ta, tb, a, b); break;
        case 2: sumPair<false, true>(columns, ta, tb, a, b); break;
        case 1: sumPair<true, false>(columns, ta, tb, a, b); break;
        default: sumPair<true, true>(columns, ta, tb, a, b); break;
        }
        finishColumn(x, a);
        finishColumn(x + 1, b);
    }
    if (x < plan.size()) {
        ColumnSums a, b;
        a.clear();
        b.clear();
        const Taps ta{plan.sources(x), plan.weights(x), plan.count(x)};
        // When the plan size is odd, the last column gets an empty partner, so b is never touched.
        // It is watched whatever fused says, but finishColumn ignores the watch for fused lists.
        sumPair<true, false>(columns, ta, Taps{SourceIndexes{nullptr, 0}, nullptr, 0}, a, b);
        finishColumn(x, a);
    }

    // Back from [3x + c][row] to rows.
    std::size_t i = 0;
    // block[b] holds the 8 row bytes of destination byte i + b. After the transposition,
    // transposed[r] holds bytes i..i+7 of row r. Only rowCount rows are stored, which drops a
    // short band's zero rows.
    for (; i + 8 <= resultBytes; i += 8) {
        __m128i block[8], transposed[8];
        for (int b = 0; b < 8; ++b)
            block[b] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(results + (i + std::size_t(b)) * 8));
        transpose8x8(block, transposed);
        for (int r = 0; r < rowCount; ++r)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out[r] + i), transposed[r]);
    }
    for (; i < resultBytes; ++i)
        for (int r = 0; r < rowCount; ++r)
            out[r][i] = results[i * 8 + std::size_t(r)];
}

VECTOR_CODE bool verticalRowAvx2(const std::uint8_t* const* taps, const float* weights, std::int32_t count,
                                 std::size_t paddedBytes, bool watched, float tinySum, std::uint8_t* out)
{
    // A single watch state covers the whole row: one tripped lane in any chunk fails the row.
    __m256i smallest = _mm256_set1_epi32(-1);
    // There is no loop for a remainder, so this relies on paddedBytes being a multiple of 32.
    for (std::size_t i = 0; i < paddedBytes; i += 32) {
        __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps(), s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
        for (std::int32_t k = 0; k < count; ++k) {
            // Unlike the horizontal pass, watched is a runtime flag here. The sums are still
            // watched before each addition.
            if (watched)
                smallest = watchSum(watchSum(watchSum(watchSum(smallest, s0), s1), s2), s3);
            // The row of entry k, at this chunk's offset.
            const std::uint8_t* p = taps[k] + i;
            const __m256 w = _mm256_broadcast_ss(weights + k);
            s0 = _mm256_fmadd_ps(toFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))), w, s0);
            s1 = _mm256_fmadd_ps(toFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8))), w, s1);
            s2 = _mm256_fmadd_ps(toFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16))), w, s2);
            s3 = _mm256_fmadd_ps(toFloats(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 24))), w, s3);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), toBytes(s0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + 8), toBytes(s1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + 16), toBytes(s2));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + 24), toBytes(s3));
    }
    // An unwatched row always succeeds.
    return !watched || watchClear(smallest, tinySum);
}

void horizontalBandAvx2(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, const PassPlan& plan,
                        BandScratch& scratch, std::uint8_t* const* out)
{
    // The transposition must come first, because the pass reads scratch.columns. rows is passed on
    // as well, so that extendedColumn can redo columns from the source bytes.
    transposeBandAvx2(rows, rowCount, sourceWidth, scratch);
    horizontalBandAvx2(rows, rowCount, scratch.columns.data(), plan, scratch.results, out);
}

} // namespace resizer::detail
