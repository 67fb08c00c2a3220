#include "resizer/lanczos3_fast.h"

#include "resizer/extended.h"
#include "resizer/filter_table.h"
#include "resizer/resample_kernels.h"

#include <cmath>

// GCC 12 takes the deliberately undefined inputs of its own AVX-512 helpers for mistakes.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace resizer::detail {

namespace {

constexpr extended kPi = 3.14159265358979323846264338327950288L;

// pi/2 in three parts of 33 bits: n * part is exact for the n (at most 7) used here.
constexpr double kPio2Part1 = 1.57079632673412561417e+00;
constexpr double kPio2Part2 = 6.07710050630396597660e-11;
constexpr double kPio2Part3 = 2.02226624871116645580e-21;

// sin(y) for 0 < y < 10, relative error a few units of 2^-53.
double sinDouble(double y)
{
    const double n = std::nearbyint(y * 0.63661977236758134308);
    // y and n * part1 share their leading bits: the first difference is exact.
    const double r = ((y - n * kPio2Part1) - n * kPio2Part2) - n * kPio2Part3;
    const double r2 = r * r;
    const int quadrant = static_cast<int>(n) & 3;
    double value;
    if (quadrant == 0 || quadrant == 2) {
        // clang-format off
        // Taylor terms to r^17; the first omitted one is below 2^-60 of the result.
        value = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880
                    + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0
                    + r2 * (1.0 / 355687428096000.0))))))));
    } else {
        value = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320
                    + r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600 + r2 * (-1.0 / 87178291200.0
                    + r2 * (1.0 / 20922789888000.0 + r2 * (-1.0 / 6402373705728000.0)))))))));
    }
    // clang-format on
    return quadrant >= 2 ? -value : value;
}

// The single nearest to value when every number within 2^-44 of it (relative) rounds to
// the same single; nothing otherwise.
bool certainSingle(double value, float& result)
{
    constexpr double margin = 0x1p-44;
    const float low = static_cast<float>(value - std::fabs(value) * margin);
    const float high = static_cast<float>(value + std::fabs(value) * margin);
    if (low != high)
        return false;
    result = low;
    return true;
}

double sincDouble(float x)
{
    const float y = single(x * kPi);
    return sinDouble(y) / y;
}

} // namespace

float lanczos3FilterFast(float x)
{
    const float a = std::fabs(x);
    if (a >= 3.0f)
        return 0.0f;
    if (a == 0.0f)
        return 1.0f;
    float first;
    float result;
    const float third = single(a / 3.0L);
    if (certainSingle(sincDouble(a), first) && certainSingle(double(first) * sincDouble(third), result))
        return result;
    return lanczos3Filter(x);
}

namespace {

#define WIDE_CODE __attribute__((target("avx512f,avx512vl,avx2,fma")))

// pi rounded to double: x * kPiDouble is within 2^-52 of x * kPi (relative).
constexpr double kPiDouble = 3.14159265358979323846;

struct CertainSingles {
    __m256 value;
    __mmask8 certain;
};

// certainSingle, lane by lane.
WIDE_CODE inline CertainSingles certainSingles(__m512d value)
{
    const __m512d magnitude =
        _mm512_castsi512_pd(_mm512_and_si512(_mm512_castpd_si512(value), _mm512_set1_epi64(0x7FFFFFFFFFFFFFFF)));
    const __m512d margin = _mm512_mul_pd(magnitude, _mm512_set1_pd(0x1p-44));
    const __m256 low = _mm512_cvtpd_ps(_mm512_sub_pd(value, margin));
    const __m256 high = _mm512_cvtpd_ps(_mm512_add_pd(value, margin));
    return {low, _mm256_cmp_ps_mask(low, high, _CMP_EQ_OQ)};
}

// sinDouble, lane by lane, with the very same operations.
WIDE_CODE inline __m512d sinDoubles(__m512d y)
{
    const __m512d n = _mm512_roundscale_pd(_mm512_mul_pd(y, _mm512_set1_pd(0.63661977236758134308)),
                                           _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d r = _mm512_sub_pd(_mm512_sub_pd(_mm512_sub_pd(y, _mm512_mul_pd(n, _mm512_set1_pd(kPio2Part1))),
                                                  _mm512_mul_pd(n, _mm512_set1_pd(kPio2Part2))),
                                    _mm512_mul_pd(n, _mm512_set1_pd(kPio2Part3)));
    const __m512d r2 = _mm512_mul_pd(r, r);
    auto horner = [&](std::initializer_list<double> coefficients) WIDE_CODE {
        // c0 + r2 * (c1 + r2 * (... + r2 * cn))
        const double* c = coefficients.end();
        __m512d acc = _mm512_set1_pd(*--c);
        while (c != coefficients.begin())
            acc = _mm512_add_pd(_mm512_set1_pd(*--c), _mm512_mul_pd(r2, acc));
        return acc;
    };
    const __m512d sine =
        _mm512_add_pd(r,
                      _mm512_mul_pd(_mm512_mul_pd(r, r2),
                                    horner({-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800,
                                            1.0 / 6227020800.0, -1.0 / 1307674368000.0, 1.0 / 355687428096000.0})));
    const __m512d cosine =
        _mm512_add_pd(_mm512_set1_pd(1.0),
                      _mm512_mul_pd(r2,
                                    horner({-0.5, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600,
                                            -1.0 / 87178291200.0, 1.0 / 20922789888000.0, -1.0 / 6402373705728000.0})));
    const __m256i quadrant = _mm256_and_si256(_mm512_cvtpd_epi32(n), _mm256_set1_epi32(3));
    const __mmask8 odd = _mm256_test_epi32_mask(quadrant, _mm256_set1_epi32(1));
    const __mmask8 negative = _mm256_test_epi32_mask(quadrant, _mm256_set1_epi32(2));
    const __m512d value = _mm512_mask_blend_pd(odd, sine, cosine);
    return _mm512_castsi512_pd(_mm512_mask_xor_epi64(_mm512_castpd_si512(value), negative, _mm512_castpd_si512(value),
                                                     _mm512_set1_epi64(std::int64_t(0x8000000000000000ULL))));
}

// sincDouble for singles x known certain of their product with pi; `certain` loses the
// lanes where that product is not.
WIDE_CODE inline __m512d sincDoubles(__m512d x, __mmask8& certain)
{
    const CertainSingles y = certainSingles(_mm512_mul_pd(x, _mm512_set1_pd(kPiDouble)));
    certain &= y.certain;
    const __m512d yd = _mm512_cvtps_pd(y.value);
    return _mm512_div_pd(sinDoubles(yd), yd);
}

WIDE_CODE void lanczos3FilterWide(const float* x, std::size_t n, float* out)
{
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 a = _mm256_castsi256_ps(
            _mm256_and_si256(_mm256_castps_si256(_mm256_loadu_ps(x + i)), _mm256_set1_epi32(0x7FFFFFFF)));
        const __mmask8 inside = _mm256_cmp_ps_mask(a, _mm256_set1_ps(3.0f), _CMP_LT_OQ)
            & _mm256_cmp_ps_mask(a, _mm256_setzero_ps(), _CMP_GT_OQ);
        // Lanes outside (0, 3) compute at 1 and are replaced below.
        const __m512d ad = _mm512_mask_blend_pd(inside, _mm512_set1_pd(1.0), _mm512_cvtps_pd(a));
        // The double quotient rounds to the single quotient: its bits repeat 01 after the
        // point, never near a rounding boundary, as the extended one's.
        const __m512d third = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_div_pd(ad, _mm512_set1_pd(3.0))));
        __mmask8 certain = inside;
        const CertainSingles first = certainSingles(sincDoubles(ad, certain));
        certain &= first.certain;
        const CertainSingles result =
            certainSingles(_mm512_mul_pd(_mm512_cvtps_pd(first.value), sincDoubles(third, certain)));
        certain &= result.certain;
        // 1 at 0, 0 from 3 on, as the filter has them.
        const __m256 outside = _mm256_mask_blend_ps(_mm256_cmp_ps_mask(a, _mm256_setzero_ps(), _CMP_EQ_OQ),
                                                    _mm256_setzero_ps(), _mm256_set1_ps(1.0f));
        _mm256_storeu_ps(out + i, _mm256_mask_blend_ps(inside, outside, result.value));
        for (__mmask8 doubtful = inside & ~certain; doubtful; doubtful &= doubtful - 1)
            out[i + std::size_t(__builtin_ctz(doubtful))] =
                lanczos3FilterFast(x[i + std::size_t(__builtin_ctz(doubtful))]);
    }
    for (; i < n; ++i)
        out[i] = lanczos3FilterFast(x[i]);
}

} // namespace

void lanczos3FilterBatch(const float* x, std::size_t n, float* out)
{
    if (processorVectorLevel() == VectorLevel::avx512) {
        lanczos3FilterWide(x, n, out);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = lanczos3FilterFast(x[i]);
}

} // namespace resizer::detail
