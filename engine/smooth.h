#pragma once

// The smooth fraction of an escaped cell (the formula and its index shift are explained in
// colouring.h), kept apart from the colours so that the row source can compute it on its
// workers.
#include "escape.h"
#include "types.h"

#include <bit>
#include <cstdint>
#include <limits>

namespace zevok {

// The radius the orbit of an escaped cell is continued to for its fraction.
constexpr double SmoothRadius = 1024;

namespace smooth_detail {
    // log2 of a finite v > 0: its exponent, and log2 of its significand m in [0.75, 1.5) by
    // the series of atanh((m - 1) / (m + 1)), within 6e-9. Each operation is one IEEE double
    // operation (no fused ones), the same as the lanes of smoothRow's vector path take, so
    // both give the same bits.
    inline double log2Of(double v)
    {
        const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
        double e = double(int(b >> 52 & 0x7FF) - 1023);
        double m = std::bit_cast<double>((b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
        if (m >= 1.5) {
            m = m * 0.5;
            e = e + 1;
        }
        const double t = (m - 1) / (m + 1), t2 = t * t;
        // 2 / ((2k + 1) ln 2), k = 0 .. 4
        double p = 0.3205988979753252;
        p = p * t2 + 0.41219858311113244;
        p = p * t2 + 0.5770780163555853;
        p = p * t2 + 0.9617966939259757;
        p = p * t2 + 2.8853900817779268;
        return e + t * p;
    }
} // namespace smooth_detail

// The fraction f = nu - n of a cell that escaped after n steps, from (x, y), the pair stored
// after the escaping step, and its point (re, im). The count is fixed by then and the fraction
// need only run on continuously, so the orbit goes on in plain doubles: at |z| >= 2 their
// rounding moves nu by about 1e-16.
template <int Power> inline float smoothFraction(double x, double y, double re, double im)
{
    constexpr double R2 = SmoothRadius * SmoothRadius;
    double xx = x * x, yy = y * y;
    int extra = 0;
    // An escaped orbit at least doubles its size each step from |z| >= 2 on (with |c| <= |z|),
    // so a few steps reach R; the bound keeps a pathological pair from looping.
    while (xx + yy < R2 && extra < 64) {
        if constexpr (Power == 2) {
            const double nx = xx - yy + re;
            y = (x + x) * y + im;
            x = nx;
        } else {
            static_assert(Power == 4);
            const double sx = xx - yy, sy = (x + x) * y;
            x = sx * sx - sy * sy + re;
            y = (sx + sx) * sy + im;
        }
        xx = x * x;
        yy = y * y;
        ++extra;
    }
    const double m2 = xx + yy;
    if (!(m2 > 1 && m2 <= std::numeric_limits<double>::max()))
        return 0;
    // log_p(log|z| / log 2) = log2(log2(|z|^2) / 2) / log2(p)
    constexpr double InversePower = Power == 2 ? 1.0 : 0.5; // 1 / log2(p)
    const double bits = smooth_detail::log2Of(m2) * 0.5;
    return float(double(extra + 1) - smooth_detail::log2Of(bits) * InversePower);
}

// The fractions of one row of cells, from their counts and the pairs at escape (re, im: the
// row's points); cells that reached the limit get 0. Eight cells at a time on AVX-512 where the
// vector kernel runs (smooth.cpp), with smoothFraction's bits.
template <int Power>
void smoothRow(const std::int32_t *counts, const EscapePoint *escapes, const double *re, double im,
    int n, int maxIteration, float *fractions);

// smoothRow on the scalar path alone, wherever it runs: what the tests hold the lanes to.
template <int Power>
void smoothRowScalar(const std::int32_t *counts, const EscapePoint *escapes, const double *re,
    double im, int n, int maxIteration, float *fractions)
{
    for (int c = 0; c < n; ++c)
        fractions[c] = counts[c] > maxIteration
            ? 0.0f
            : smoothFraction<Power>(escapes[c].x, escapes[c].y, re[c], im);
}

// A cell's count and the pair after its escaping step, one step at a time from z = 0 (the
// one-point loop); the pair is where the loop stopped when the cell reached the limit.
template <int Power>
std::int32_t escapeCountAndPair(double re, double im, int maxIteration, double &x, double &y)
{
    x = 0;
    y = 0;
    std::int32_t j = 0;
    while (!escaped(x, y) && j <= maxIteration) {
        escapeStep<Power>(x, y, re, im);
        ++j;
    }
    return j;
}

} // namespace zevok
