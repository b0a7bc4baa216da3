#pragma once

#include "reference.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <vector>

namespace zevok::deep {

// A bilinear approximation of `length` steps from reference step m: dz_(m + length) =
// A dz_m + B dc, valid while |dz_m|^2 < r2. The step's nonlinear part (dz^2 beside 2 Z dz) is
// dropped only where it is below the rounding of T (2^-53 for double, 2^-64 for long double), so
// the counts are those of the plain perturbation.
template <class T> struct Bla {
    T ar, ai, br, bi;
    T r2;
};

// The table: level q holds blocks of 2^(BaseShift + q) steps, block k starting at step
// 1 + k 2^(BaseShift + q). Shorter blocks are not kept: plain steps cost about as much as
// applying one (in double, whose plain steps run in vector lanes, fewer than 32 of them do),
// and leaving them out keeps the table within 20 bytes a reference step.
template <class T> class BlaTable {
public:
    // The shortest block: 2^BaseShift steps.
    static constexpr int BaseShift = std::is_same_v<T, double> ? 5 : 3;

    // power: 2 or 4; dcMax: the largest |dc| of the view's cells. tick, when given, is called
    // every 4096 blocks made (a long orbit's table takes a second): where a Stop may throw.
    BlaTable(int power, const ReferenceOrbit &orbit, long double dcMax,
        const std::function<void()> &tick = {})
    {
        const Complex *Z = orbit.data();
        const std::int64_t end = orbit.length() - 1; // the last stored step
        const T eps = std::numeric_limits<T>::epsilon() / 2;
        const T c = T(dcMax);
        const std::int64_t base = std::int64_t(1) << BaseShift;
        const std::int64_t blocks = end > 1 ? (end - 1) / base : 0;
        levels.emplace_back();
        levels[0].reserve(std::size_t(blocks));
        for (std::int64_t k = 0; k < blocks; ++k) {
            if (tick && (k & 4095) == 4095)
                tick();
            Bla<T> acc {};
            for (std::int64_t s = 0; s < base; ++s) {
                const std::int64_t m = 1 + k * base + s;
                const T zr = T(Z[m].re), zi = T(Z[m].im);
                Bla<T> one;
                T az;
                if (power == 2) {
                    one.ar = 2 * zr;
                    one.ai = 2 * zi;
                    az = std::sqrt(zr * zr + zi * zi);
                    one.r2 = eps * 2 * az; // |dz| < eps |2Z|
                } else {
                    const T z2r = zr * zr - zi * zi, z2i = 2 * zr * zi;
                    one.ar = 4 * (z2r * zr - z2i * zi);
                    one.ai = 4 * (z2r * zi + z2i * zr);
                    az = std::sqrt(zr * zr + zi * zi);
                    one.r2 = eps * az / 2; // |6 Z^2 dz^2| < eps |4 Z^3 dz|, with room
                }
                one.br = 1;
                one.bi = 0;
                // Near the escape radius the count depends on each step's test: never skipped.
                if (az * az > T(4) * (1 - T(1e-6)))
                    one.r2 = 0;
                acc = s == 0 ? one : merge(acc, one, c);
            }
            levels[0].push_back(square(acc));
        }
        for (const Bla<T> &b : levels[0])
            largestR2 = std::max(largestR2, b.r2);
        while (levels.back().size() >= 2) {
            const std::vector<Bla<T>> &low = levels.back();
            std::vector<Bla<T>> high;
            high.reserve(low.size() / 2);
            for (std::size_t k = 0; k + 1 < low.size(); k += 2) {
                if (tick && (k & 8191) == 8190)
                    tick();
                high.push_back(square(merge(unsquare(low[k]), unsquare(low[k + 1]), c)));
            }
            levels.push_back(std::move(high));
        }
        // The whole orbit from step 1 to its end in one approximation, composed of the blocks a
        // cell would take: a periodic reference's cells inside the minibrot then cost a few
        // steps a period.
        std::int64_t m = 1;
        bool first = true;
        Bla<T> acc {};
        while (blocks > 0 && m < end) {
            const std::int64_t block = (m - 1) >> BaseShift;
            if (((m - 1) & (base - 1)) != 0)
                break;
            int q = block == 0 ? int(levels.size()) - 1
                               : std::min(int(levels.size()) - 1, __builtin_ctzll(std::uint64_t(block)));
            for (; q >= 0; --q)
                if (std::size_t(block >> q) < levels[std::size_t(q)].size())
                    break;
            if (q < 0)
                break;
            const Bla<T> b = unsquare(levels[std::size_t(q)][std::size_t(block >> q)]);
            acc = first ? b : merge(acc, b, c);
            first = false;
            m += base << q;
        }
        if (!first && m > 1) {
            whole = square(acc);
            wholeEnd = m;
        }
    }

    // The approximation from step 1 to step wholeStop(), if any.
    const Bla<T> *fromStart() const { return wholeEnd > 1 ? &whole : nullptr; }
    std::int64_t wholeStop() const { return wholeEnd; }

    int levelCount() const { return int(levels.size()); }
    // The largest r2 of the first level: no approximation holds for a larger |dz|^2.
    T largestRadius2() const { return largestR2; }
    const std::vector<Bla<T>> &level(int q) const { return levels[std::size_t(q)]; }
    std::size_t bytes() const
    {
        std::size_t n = 0;
        for (const auto &l : levels)
            n += l.size() * sizeof(Bla<T>);
        return n;
    }

private:
    // While building, r2 holds the radius itself.
    static Bla<T> merge(const Bla<T> &x, const Bla<T> &y, T c)
    {
        Bla<T> z;
        z.ar = y.ar * x.ar - y.ai * x.ai;
        z.ai = y.ar * x.ai + y.ai * x.ar;
        z.br = y.ar * x.br - y.ai * x.bi + y.br;
        z.bi = y.ar * x.bi + y.ai * x.br + y.bi;
        const T ax = std::sqrt(x.ar * x.ar + x.ai * x.ai);
        const T bx = std::sqrt(x.br * x.br + x.bi * x.bi);
        T r = (y.r2 - bx * c) / ax;
        r = std::min(x.r2, r);
        z.r2 = std::isfinite(r) && r > 0 ? r : T(0);
        return z;
    }
    static Bla<T> square(Bla<T> b)
    {
        b.r2 = b.r2 * b.r2;
        return b;
    }
    static Bla<T> unsquare(Bla<T> b)
    {
        b.r2 = std::sqrt(b.r2);
        return b;
    }

    std::vector<std::vector<Bla<T>>> levels;
    Bla<T> whole {};
    std::int64_t wholeEnd = 0;
    T largestR2 = 0;
};

} // namespace zevok::deep
