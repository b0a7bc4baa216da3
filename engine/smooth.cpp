#include "smooth.h"

#include <algorithm>
#include <cfloat>
#include <immintrin.h>

// Everything the scalar path needs is included above, outside the target region below: an
// inline function first compiled there with AVX-512 enabled could be the copy the linker keeps.

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace zevok {

namespace {
    using V = __m512d;
    using M = __mmask8;

    // smooth_detail::log2Of on eight lanes, operation for operation.
    inline V log2Of(V v)
    {
        V e = _mm512_getexp_pd(v);
        V m = _mm512_getmant_pd(v, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src);
        const M high = _mm512_cmp_pd_mask(m, _mm512_set1_pd(1.5), _CMP_GE_OQ);
        m = _mm512_mask_mul_pd(m, high, m, _mm512_set1_pd(0.5));
        e = _mm512_mask_add_pd(e, high, e, _mm512_set1_pd(1));
        const V one = _mm512_set1_pd(1);
        const V t = _mm512_div_pd(_mm512_sub_pd(m, one), _mm512_add_pd(m, one));
        const V t2 = _mm512_mul_pd(t, t);
        V p = _mm512_set1_pd(0.3205988979753252);
        p = _mm512_add_pd(_mm512_mul_pd(p, t2), _mm512_set1_pd(0.41219858311113244));
        p = _mm512_add_pd(_mm512_mul_pd(p, t2), _mm512_set1_pd(0.5770780163555853));
        p = _mm512_add_pd(_mm512_mul_pd(p, t2), _mm512_set1_pd(0.9617966939259757));
        p = _mm512_add_pd(_mm512_mul_pd(p, t2), _mm512_set1_pd(2.8853900817779268));
        return _mm512_add_pd(e, _mm512_mul_pd(t, p));
    }

    // The fractions of the row's first cells, eight at a time; returns how many it did (the
    // rest take the scalar path outside this region). The orbits' last steps and the
    // logarithms go in two passes over a piece of the row: the logarithms' long chains of
    // dependent operations then overlap from cell to cell instead of waiting on each other.
    template <int Power>
    int smoothRowVector(const std::int32_t *counts, const EscapePoint *escapes, const double *re,
        double im, int n, int maxIteration, float *fractions)
    {
        constexpr double R2 = SmoothRadius * SmoothRadius;
        constexpr int Piece = 512, Group = 4;
        static_assert(Piece % (8 * Group) == 0); // a piece's last group stays within it
        alignas(64) double modulus2[Piece], steps[Piece];
        const V r2 = _mm512_set1_pd(R2), Im = _mm512_set1_pd(im);
        const __m256i limit = _mm256_set1_epi32(maxIteration);
        // The pairs are stored x, y, x, y, ...: the even and the odd doubles of two vectors.
        const __m512i evens = _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14);
        const __m512i odds = _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15);
        const int whole = n / 8 * 8;
        for (int from = 0; from < whole; from += Piece) {
            const int to = std::min(whole, from + Piece);
            // Group vectors' orbits step together: each step is a chain of dependent
            // operations, and the chains of several vectors overlap.
            for (int g = from; g < to; g += 8 * Group) {
                V x[Group], y[Group], xx[Group], yy[Group], extra[Group], cr[Group];
                M open[Group];
#pragma GCC unroll 4
                for (int v = 0; v < Group; ++v) {
                    const int c = g + 8 * v;
                    xx[v] = yy[v] = extra[v] = x[v] = y[v] = cr[v] = _mm512_setzero_pd();
                    open[v] = 0;
                    if (c >= to)
                        continue;
                    const M valid = _mm256_cmple_epi32_mask(
                        _mm256_loadu_si256(reinterpret_cast<const __m256i *>(counts + c)), limit);
                    if (!valid)
                        continue;
                    const double *pairs = &escapes[c].x;
                    const V lo = _mm512_loadu_pd(pairs), hi = _mm512_loadu_pd(pairs + 8);
                    // The cells inside hold no pair of theirs: zeros, which never step.
                    x[v] = _mm512_maskz_mov_pd(valid, _mm512_permutex2var_pd(lo, evens, hi));
                    y[v] = _mm512_maskz_mov_pd(valid, _mm512_permutex2var_pd(lo, odds, hi));
                    cr[v] = _mm512_loadu_pd(re + c);
                    xx[v] = _mm512_mul_pd(x[v], x[v]);
                    yy[v] = _mm512_mul_pd(y[v], y[v]);
                    open[v] = M(
                        valid & _mm512_cmp_pd_mask(_mm512_add_pd(xx[v], yy[v]), r2, _CMP_LT_OQ));
                }
                static_assert(Group == 4);
                for (int k = 0; k < 64 && (open[0] | open[1] | open[2] | open[3]); ++k) {
#pragma GCC unroll 4
                    for (int v = 0; v < Group; ++v) {
                        V nx, ny;
                        if constexpr (Power == 2) {
                            nx = _mm512_add_pd(_mm512_sub_pd(xx[v], yy[v]), cr[v]);
                            ny = _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(x[v], x[v]), y[v]), Im);
                        } else {
                            const V sx = _mm512_sub_pd(xx[v], yy[v]);
                            const V sy = _mm512_mul_pd(_mm512_add_pd(x[v], x[v]), y[v]);
                            nx = _mm512_add_pd(
                                _mm512_sub_pd(_mm512_mul_pd(sx, sx), _mm512_mul_pd(sy, sy)), cr[v]);
                            ny = _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(sx, sx), sy), Im);
                        }
                        const M o = open[v];
                        x[v] = _mm512_mask_mov_pd(x[v], o, nx);
                        y[v] = _mm512_mask_mov_pd(y[v], o, ny);
                        xx[v] = _mm512_mask_mul_pd(xx[v], o, x[v], x[v]);
                        yy[v] = _mm512_mask_mul_pd(yy[v], o, y[v], y[v]);
                        extra[v] = _mm512_mask_add_pd(extra[v], o, extra[v], _mm512_set1_pd(1));
                        open[v] = M(
                            o & _mm512_cmp_pd_mask(_mm512_add_pd(xx[v], yy[v]), r2, _CMP_LT_OQ));
                    }
                }
#pragma GCC unroll 4
                for (int v = 0; v < Group; ++v) {
                    // A cell inside keeps |z|^2 = 0, which gives it the fraction 0 below.
                    const int at = g + 8 * v - from;
                    _mm512_store_pd(modulus2 + at, _mm512_add_pd(xx[v], yy[v]));
                    _mm512_store_pd(steps + at, extra[v]);
                }
            }
            for (int c = from; c < to; c += 8) {
                const V m2 = _mm512_load_pd(modulus2 + (c - from));
                const M ok = M(_mm512_cmp_pd_mask(m2, _mm512_set1_pd(1), _CMP_GT_OQ)
                    & _mm512_cmp_pd_mask(m2, _mm512_set1_pd(DBL_MAX), _CMP_LE_OQ));
                if (!ok) { // eight cells inside: no logarithms to take
                    _mm256_storeu_ps(fractions + c, _mm256_setzero_ps());
                    continue;
                }
                const V bits = _mm512_mul_pd(log2Of(m2), _mm512_set1_pd(0.5));
                V f = _mm512_add_pd(_mm512_load_pd(steps + (c - from)), _mm512_set1_pd(1));
                if constexpr (Power == 2)
                    f = _mm512_sub_pd(f, log2Of(bits));
                else
                    f = _mm512_sub_pd(f, _mm512_mul_pd(log2Of(bits), _mm512_set1_pd(0.5)));
                _mm256_storeu_ps(fractions + c, _mm512_maskz_cvtpd_ps(ok, f));
            }
        }
        return whole;
    }
} // namespace

} // namespace zevok

#pragma GCC diagnostic pop
#pragma GCC pop_options

namespace zevok {

template <int Power>
void smoothRow(const std::int32_t *counts, const EscapePoint *escapes, const double *re, double im,
    int n, int maxIteration, float *fractions)
{
    const int c = vectorKernel()
        ? smoothRowVector<Power>(counts, escapes, re, im, n, maxIteration, fractions)
        : 0;
    smoothRowScalar<Power>(counts + c, escapes + c, re + c, im, n - c, maxIteration, fractions + c);
}

template void smoothRow<2>(
    const std::int32_t *, const EscapePoint *, const double *, double, int, int, float *);
template void smoothRow<4>(
    const std::int32_t *, const EscapePoint *, const double *, double, int, int, float *);

} // namespace zevok
