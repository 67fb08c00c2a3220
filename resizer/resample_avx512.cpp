// The vectorised passes sixteen lanes wide, for processors with AVX-512: a band of 16 rows
// in the horizontal pass, 64 bytes of a row at a time in the vertical one. The sums, the
// watch and the hand-over to the extended arithmetic are those of resample_avx2.cpp.
#include "resizer/resample_kernels.h"

#include <algorithm>
#include <cstring>

// GCC 12 takes the deliberately undefined inputs of its own AVX-512 helpers for mistakes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace resizer::detail {

namespace {

#define WIDE_CODE __attribute__((target("avx512f,avx512bw,avx512vl,avx2,fma")))

// Transposes 16 rows of 16 bytes: out[j] holds byte j of rows 0..15.
WIDE_CODE __attribute__((always_inline)) inline void transpose16x16(const __m128i in[16], __m128i out[16])
{
    // After each step, a vector holds a run of bytes of a group of rows, byte by byte:
    // pairs of rows with 8 bytes each, then fours with 4, eights with 2, all 16 with 1.
    __m128i pairs[8][2], fours[4][4], eights[2][8];
#pragma GCC unroll 8
    for (int p = 0; p < 8; ++p) {
        pairs[p][0] = _mm_unpacklo_epi8(in[2 * p], in[2 * p + 1]);
        pairs[p][1] = _mm_unpackhi_epi8(in[2 * p], in[2 * p + 1]);
    }
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q)
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            fours[q][2 * h] = _mm_unpacklo_epi16(pairs[2 * q][h], pairs[2 * q + 1][h]);
            fours[q][2 * h + 1] = _mm_unpackhi_epi16(pairs[2 * q][h], pairs[2 * q + 1][h]);
        }
#pragma GCC unroll 2
    for (int o = 0; o < 2; ++o)
#pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) {
            eights[o][2 * m] = _mm_unpacklo_epi32(fours[2 * o][m], fours[2 * o + 1][m]);
            eights[o][2 * m + 1] = _mm_unpackhi_epi32(fours[2 * o][m], fours[2 * o + 1][m]);
        }
#pragma GCC unroll 8
    for (int n = 0; n < 8; ++n) {
        out[2 * n] = _mm_unpacklo_epi64(eights[0][n], eights[1][n]);
        out[2 * n + 1] = _mm_unpackhi_epi64(eights[0][n], eights[1][n]);
    }
}

// Transposes 16 rows of 16 dwords: out[d] holds dword d of rows 0..15.
WIDE_CODE __attribute__((always_inline)) inline void transpose16x16Dwords(const __m512i in[16], __m512i out[16])
{
    // Within each 128-bit lane first: pairs of rows, then fours; then the lanes across
    // registers.
    __m512i pairs[16], fours[16];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) {
        pairs[2 * k] = _mm512_unpacklo_epi32(in[2 * k], in[2 * k + 1]);
        pairs[2 * k + 1] = _mm512_unpackhi_epi32(in[2 * k], in[2 * k + 1]);
    }
    // fours[4q + e], lane L: rows 4q..4q+3 at dword 4L + e.
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        fours[4 * q] = _mm512_unpacklo_epi64(pairs[4 * q], pairs[4 * q + 2]);
        fours[4 * q + 1] = _mm512_unpackhi_epi64(pairs[4 * q], pairs[4 * q + 2]);
        fours[4 * q + 2] = _mm512_unpacklo_epi64(pairs[4 * q + 1], pairs[4 * q + 3]);
        fours[4 * q + 3] = _mm512_unpackhi_epi64(pairs[4 * q + 1], pairs[4 * q + 3]);
    }
    // out[4L + e], lane q = fours[4q + e], lane L: a 4x4 transposition of lanes.
#pragma GCC unroll 4
    for (int e = 0; e < 4; ++e) {
        const __m512i c0 = _mm512_shuffle_i32x4(fours[e], fours[4 + e], 0x44);
        const __m512i c1 = _mm512_shuffle_i32x4(fours[e], fours[4 + e], 0xEE);
        const __m512i c2 = _mm512_shuffle_i32x4(fours[8 + e], fours[12 + e], 0x44);
        const __m512i c3 = _mm512_shuffle_i32x4(fours[8 + e], fours[12 + e], 0xEE);
        out[e] = _mm512_shuffle_i32x4(c0, c2, 0x88);
        out[4 + e] = _mm512_shuffle_i32x4(c0, c2, 0xDD);
        out[8 + e] = _mm512_shuffle_i32x4(c1, c3, 0x88);
        out[12 + e] = _mm512_shuffle_i32x4(c1, c3, 0xDD);
    }
}

WIDE_CODE inline __m512 toFloats(__m128i bytes)
{
    return _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(bytes));
}

// Clamped to 0..255 and rounded to nearest, halves to even (the default mode), as bytes.
// The narrowing saturates as unsigned, which clamps above 255 (a sum beyond the integers
// converts to 0x80000000, saturated too); only negative sums need the clamp first.
WIDE_CODE inline __m128i toBytes(__m512 sums)
{
    return _mm512_cvtusepi32_epi8(_mm512_cvtps_epi32(_mm512_max_ps(sums, _mm512_setzero_ps())));
}

// As in the AVX2 passes: the smallest magnitude seen, as its bits less one.
WIDE_CODE inline __m512i watchSum(__m512i smallest, __m512 sum)
{
    const __m512i magnitude = _mm512_and_si512(_mm512_castps_si512(sum), _mm512_set1_epi32(0x7FFFFFFF));
    return _mm512_min_epu32(smallest, _mm512_sub_epi32(magnitude, _mm512_set1_epi32(1)));
}

WIDE_CODE inline bool watchClear(__m512i smallest, float tinySum)
{
    std::uint32_t bound;
    std::memcpy(&bound, &tinySum, sizeof bound);
    return _mm512_cmpge_epu32_mask(smallest, _mm512_set1_epi32(static_cast<int>(bound))) == 0xFFFF;
}

// The running sums of one destination column over a band: a channel per vector, a row
// per lane.
struct ColumnSums {
    __m512 s[3];
    __m512i smallest;

    WIDE_CODE void clear()
    {
        s[0] = s[1] = s[2] = _mm512_setzero_ps();
        smallest = _mm512_set1_epi32(-1);
    }

    template <bool Watched>
    WIDE_CODE void add(const float* sample, float weight)
    {
        if constexpr (Watched)
            smallest = watchSum(watchSum(watchSum(smallest, s[0]), s[1]), s[2]);
        const __m512 w = _mm512_set1_ps(weight);
        s[0] = _mm512_fmadd_ps(_mm512_loadu_ps(sample), w, s[0]);
        s[1] = _mm512_fmadd_ps(_mm512_loadu_ps(sample + 16), w, s[1]);
        s[2] = _mm512_fmadd_ps(_mm512_loadu_ps(sample + 32), w, s[2]);
    }
};

constexpr std::size_t kColumn = 48; // floats of one source column in a band: 3 channels x 16 rows

struct Taps {
    SourceIndexes sources;
    const float* weight;
    std::int32_t count;
};

template <bool WatchA, bool WatchB>
WIDE_CODE inline void sumPair(const float* columns, const Taps& ta, const Taps& tb, ColumnSums& a, ColumnSums& b)
{
    const std::int32_t common = std::min(ta.count, tb.count);
    for (std::int32_t k = 0; k < common; ++k) {
        a.add<WatchA>(columns + std::size_t(ta.sources.at(k)) * kColumn, ta.weight[k]);
        b.add<WatchB>(columns + std::size_t(tb.sources.at(k)) * kColumn, tb.weight[k]);
    }
    for (std::int32_t k = common; k < ta.count; ++k)
        a.add<WatchA>(columns + std::size_t(ta.sources.at(k)) * kColumn, ta.weight[k]);
    for (std::int32_t k = common; k < tb.count; ++k)
        b.add<WatchB>(columns + std::size_t(tb.sources.at(k)) * kColumn, tb.weight[k]);
}

WIDE_CODE inline void sumConsecutivePair(const float* columns, const Taps& ta, const Taps& tb, ColumnSums& a,
                                         ColumnSums& b)
{
    const float* pa = columns + std::size_t(ta.sources.start) * kColumn;
    const float* pb = columns + std::size_t(tb.sources.start) * kColumn;
    const std::int32_t common = std::min(ta.count, tb.count);
    for (std::int32_t k = 0; k < common; ++k, pa += kColumn, pb += kColumn) {
        a.add<false>(pa, ta.weight[k]);
        b.add<false>(pb, tb.weight[k]);
    }
    for (std::int32_t k = common; k < ta.count; ++k, pa += kColumn)
        a.add<false>(pa, ta.weight[k]);
    for (std::int32_t k = common; k < tb.count; ++k, pb += kColumn)
        b.add<false>(pb, tb.weight[k]);
}

} // namespace

WIDE_CODE void transposeBandAvx512(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth,
                                   BandScratch& scratch)
{
    const std::size_t sourceBytes = std::size_t(sourceWidth) * 3;
    scratch.columns.resize(sourceBytes * 16);
    float* columns = scratch.columns.data();

    // Rows missing from a short band read as zeros; their results are not stored.
    const std::uint8_t* in[16];
    if (rowCount < 16)
        scratch.zeros.assign(sourceBytes, 0);
    for (int r = 0; r < 16; ++r)
        in[r] = r < rowCount ? rows[r] : scratch.zeros.data();
    std::size_t j = 0;
    // 64 bytes of each row at a time, transposed as dwords: each dword then holds 4 bytes
    // of one row, taken apart with shifts and masks, which leaves the shuffle unit to the
    // transposition.
    const __m512i low = _mm512_set1_epi32(0xFF);
    for (; j + 64 <= sourceBytes; j += 64) {
        __m512i block[16], transposed[16];
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r)
            block[r] = _mm512_loadu_si512(in[r] + j);
        transpose16x16Dwords(block, transposed);
#pragma GCC unroll 16
        for (int d = 0; d < 16; ++d) {
            float* column = columns + (j + 4 * std::size_t(d)) * 16;
            const __m512i v = transposed[d];
            _mm512_store_ps(column, _mm512_cvtepi32_ps(_mm512_and_si512(v, low)));
            _mm512_store_ps(column + 16, _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(v, 8), low)));
            _mm512_store_ps(column + 32, _mm512_cvtepi32_ps(_mm512_and_si512(_mm512_srli_epi32(v, 16), low)));
            _mm512_store_ps(column + 48, _mm512_cvtepi32_ps(_mm512_srli_epi32(v, 24)));
        }
    }
    for (; j + 16 <= sourceBytes; j += 16) {
        __m128i block[16], transposed[16];
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r)
            block[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in[r] + j));
        transpose16x16(block, transposed);
#pragma GCC unroll 16
        for (int b = 0; b < 16; ++b)
            _mm512_storeu_ps(columns + (j + std::size_t(b)) * 16, toFloats(transposed[b]));
    }
    for (; j < sourceBytes; ++j)
        for (int r = 0; r < 16; ++r)
            columns[j * 16 + std::size_t(r)] = float(in[r][j]);
}

WIDE_CODE void horizontalBandAvx512(const std::uint8_t* const* rows, int rowCount, const float* columns,
                                    const PassPlan& plan, PixelBuffer& resultScratch, std::uint8_t* const* out)
{
    const std::size_t resultBytes = std::size_t(plan.size()) * 3;
    resultScratch.resize(resultBytes * 16);
    std::uint8_t* results = resultScratch.data();
    auto finishColumn = [&](std::int32_t x, const ColumnSums& sums) WIDE_CODE __attribute__((always_inline))
    {
        std::uint8_t* result = results + std::size_t(x) * 48;
        if (!plan.fused[std::size_t(x)] && !watchClear(sums.smallest, plan.tinySum[std::size_t(x)])) {
            extendedColumn(rows, rowCount, plan, x, 16, result);
            return;
        }
        for (int c = 0; c < 3; ++c)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(result + c * 16), toBytes(sums.s[c]));
    };
    // Two columns at a time: six independent sums keep the multiply-add units busy (four
    // at a time measured slower).
    std::int32_t x = 0;
    auto simple = [&](std::int32_t c) { return plan.fused[std::size_t(c)] && plan.consecutive(c); };
    while (x + 1 < plan.size()) {
        ColumnSums a, b;
        a.clear();
        b.clear();
        const Taps ta{plan.sources(x), plan.weights(x), plan.count(x)};
        const Taps tb{plan.sources(x + 1), plan.weights(x + 1), plan.count(x + 1)};
        const auto i = std::size_t(x);
        if (simple(x) && simple(x + 1)) {
            sumConsecutivePair(columns, ta, tb, a, b);
        } else {
            switch (int(plan.fused[i]) * 2 + int(plan.fused[i + 1])) {
            case 3: sumPair<false, false>(columns, ta, tb, a, b); break;
            case 2: sumPair<false, true>(columns, ta, tb, a, b); break;
            case 1: sumPair<true, false>(columns, ta, tb, a, b); break;
            default: sumPair<true, true>(columns, ta, tb, a, b); break;
            }
        }
        finishColumn(x, a);
        finishColumn(x + 1, b);
        x += 2;
    }
    if (x < plan.size()) {
        ColumnSums a, b;
        a.clear();
        b.clear();
        const Taps ta{plan.sources(x), plan.weights(x), plan.count(x)};
        sumPair<true, false>(columns, ta, Taps{SourceIndexes{nullptr, 0}, nullptr, 0}, a, b);
        finishColumn(x, a);
    }

    // Back from [3x + c][row] to rows.
    std::size_t i = 0;
    for (; i + 16 <= resultBytes; i += 16) {
        __m128i block[16], transposed[16];
#pragma GCC unroll 16
        for (int b = 0; b < 16; ++b)
            block[b] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(results + (i + std::size_t(b)) * 16));
        transpose16x16(block, transposed);
        for (int r = 0; r < rowCount; ++r)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out[r] + i), transposed[r]);
    }
    for (; i < resultBytes; ++i)
        for (int r = 0; r < rowCount; ++r)
            out[r][i] = results[i * 16 + std::size_t(r)];
}

WIDE_CODE bool verticalRowAvx512(const std::uint8_t* const* taps, const float* weights, std::int32_t count,
                                 std::size_t paddedBytes, bool watched, float tinySum, std::uint8_t* out)
{
    __m512i smallest = _mm512_set1_epi32(-1);
    for (std::size_t i = 0; i < paddedBytes; i += 64) {
        __m512 s0 = _mm512_setzero_ps(), s1 = _mm512_setzero_ps(), s2 = _mm512_setzero_ps(), s3 = _mm512_setzero_ps();
        for (std::int32_t k = 0; k < count; ++k) {
            if (watched)
                smallest = watchSum(watchSum(watchSum(watchSum(smallest, s0), s1), s2), s3);
            const std::uint8_t* p = taps[k] + i;
            const __m512 w = _mm512_set1_ps(weights[k]);
            s0 = _mm512_fmadd_ps(toFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), w, s0);
            s1 = _mm512_fmadd_ps(toFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))), w, s1);
            s2 = _mm512_fmadd_ps(toFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))), w, s2);
            s3 = _mm512_fmadd_ps(toFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48))), w, s3);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), toBytes(s0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), toBytes(s1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 32), toBytes(s2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 48), toBytes(s3));
    }
    return !watched || watchClear(smallest, tinySum);
}

namespace {

// One tap of a row pair: widened once, added to the sums that take it.
template <bool ToA, bool ToB>
WIDE_CODE __attribute__((always_inline)) inline void pairTap(const std::uint8_t* p, float weightA, float weightB,
                                                             __m512 a[4], __m512 b[4])
{
    const __m512 wa = _mm512_set1_ps(weightA);
    const __m512 wb = _mm512_set1_ps(weightB);
#pragma GCC unroll 4
    for (int q = 0; q < 4; ++q) {
        const __m512 x = toFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * q)));
        if (ToA)
            a[q] = _mm512_fmadd_ps(x, wa, a[q]);
        if (ToB)
            b[q] = _mm512_fmadd_ps(x, wb, b[q]);
    }
}

} // namespace

WIDE_CODE void verticalRowPairAvx512(const std::uint8_t* const* taps, const float* weightsA, std::int32_t countA,
                                     std::int32_t offsetB, const float* weightsB, std::int32_t countB,
                                     std::size_t paddedBytes, std::uint8_t* outA, std::uint8_t* outB)
{
    for (std::size_t i = 0; i < paddedBytes; i += 64) {
        __m512 a[4], b[4];
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q)
            a[q] = b[q] = _mm512_setzero_ps();
        std::int32_t k = 0;
        for (; k < offsetB; ++k)
            pairTap<true, false>(taps[k] + i, weightsA[k], 0.0f, a, b);
        for (; k < countA; ++k)
            pairTap<true, true>(taps[k] + i, weightsA[k], weightsB[k - offsetB], a, b);
        for (; k < offsetB + countB; ++k)
            pairTap<false, true>(taps[k] + i, 0.0f, weightsB[k - offsetB], a, b);
#pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outA + i + 16 * q), toBytes(a[q]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + i + 16 * q), toBytes(b[q]));
        }
    }
}

void horizontalBandAvx512(const std::uint8_t* const* rows, int rowCount, std::int32_t sourceWidth, const PassPlan& plan,
                          BandScratch& scratch, std::uint8_t* const* out)
{
    transposeBandAvx512(rows, rowCount, sourceWidth, scratch);
    horizontalBandAvx512(rows, rowCount, scratch.columns.data(), plan, scratch.results, out);
}

} // namespace resizer::detail
