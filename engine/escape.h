#pragma once

#include "types.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zevok {

// One step of z -> z^Power + c. x and y are held as doubles between steps; each new value is
// formed in extended precision and rounded to double when stored, terms left to right.
template <int Power> inline void escapeStep(double &x, double &y, double re, double im)
{
    const long double X = x, Y = y;
    if constexpr (Power == 2) {
        x = double(X * X - Y * Y + re);
        y = double(2 * X * Y + im);
    } else {
        static_assert(Power == 4);
        // The terms X*X*X*X, 6*Y*Y*X*X, Y*Y*Y*Y, 4*X*X*X*Y and 4*X*Y*Y*Y, multiplied left to
        // right. Scaling by 4 is exact in extended precision and commutes with rounding, so
        // (4X)XXY = 4((XX)X Y) and 4a - 4b rounds to 4(a - b): X*X*X is shared by the first and
        // fourth term and the two factors 4 become one. 6Y is exact too, but (6Y)Y is not 6(YY).
        const long double XX = X * X, YY = Y * Y;
        const long double XXX = XX * X;
        const long double x4 = XXX * X;
        const long double x2y2 = 6 * Y * Y * X * X;
        const long double y4 = YY * Y * Y;
        const long double x3y = XXX * Y;
        const long double xy3 = X * Y * Y * Y;
        x = double(x4 - x2y2 + y4 + re);
        y = double(4 * (x3y - xy3) + im);
    }
}

// The step as written, every product formed on its own: the reference for the shared form.
template <int Power> inline void referenceStep(double &x, double &y, double re, double im)
{
    const long double X = x, Y = y;
    if constexpr (Power == 2) {
        x = double(X * X - Y * Y + re);
        y = double(2 * X * Y + im);
    } else {
        static_assert(Power == 4);
        const long double x4 = X * X * X * X;
        const long double x2y2 = 6 * Y * Y * X * X;
        const long double y4 = Y * Y * Y * Y;
        const long double x3y = 4 * X * X * X * Y;
        const long double xy3 = 4 * X * Y * Y * Y;
        x = double(x4 - x2y2 + y4 + re);
        y = double(x3y - xy3 + im);
    }
}

inline bool escaped(double x, double y)
{
    const long double X = x, Y = y;
    return X * X + Y * Y >= 4;
}

// The count of one point, one step at a time: the reference the row kernel must equal.
template <int Power> inline std::int32_t escapeCount(double re, double im, int maxIteration)
{
    double x = 0, y = 0;
    std::int32_t j = 0;
    while (!escaped(x, y) && j <= maxIteration) {
        referenceStep<Power>(x, y, re, im);
        ++j;
    }
    return j;
}

// A point that goes on in the second pass: where it stands after the first pass.
struct OrbitState {
    double x, y;
    int col;
};

constexpr int Lanes = 8;

// First pass of a row. Each point is one long dependency chain (every step rounds to double), so
// several points of the row are kept in flight: each lane takes the row's next point when its
// own has finished. A point still inside after limit + 1 steps gets the count limit + 1, or goes
// to `later` where that is given.
template <int Power>
void firstPass(const double *re, int n, double im, int limit, std::int32_t *counts,
    OrbitState *later, int &laterCount, const OrbitState *from = nullptr, std::int32_t fromStep = 0)
{
    double x[Lanes], y[Lanes], cr[Lanes];
    std::int32_t j[Lanes];
    int col[Lanes];
    int next = 0;
    // Point `next` into lane l: from z = 0, or from where an earlier pass left it.
    const auto take = [&](int l) {
        if (from) {
            x[l] = from[next].x;
            y[l] = from[next].y;
            col[l] = from[next].col;
            j[l] = fromStep;
        } else {
            x[l] = y[l] = 0;
            col[l] = next;
            j[l] = 0;
        }
        cr[l] = re[col[l]];
        ++next;
    };
    // Out of line: inlined, it costs the hot loop the constants it keeps in x87 registers.
    const auto finish = [&](int l) [[gnu::noinline, gnu::cold]] {
        if (later && !escaped(x[l], y[l]))
            later[laterCount++] = { x[l], y[l], col[l] };
        else
            counts[col[l]] = j[l];
    };
    const auto finishAndTake = [&](int l) [[gnu::noinline, gnu::cold]] {
        finish(l);
        if (next < n)
            take(l);
        else
            col[l] = -1;
    };
    const int first = n < Lanes ? n : Lanes;
    for (int l = 0; l < first; ++l)
        take(l);
    // Every lane busy while points are left; a finished lane takes the next point at once.
    while (next < n) {
        for (int l = 0; l < Lanes; ++l) {
            if (escaped(x[l], y[l]) || j[l] > limit) [[unlikely]] {
                finishAndTake(l);
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
    // The last points of the row, still interleaved, lanes dropping out as they finish.
    int active = 0;
    for (int l = 0; l < first; ++l)
        active += col[l] >= 0;
    while (active > 0) {
        for (int l = 0; l < first; ++l) {
            if (col[l] < 0)
                continue;
            if (escaped(x[l], y[l]) || j[l] > limit) [[unlikely]] {
                finish(l);
                col[l] = -1;
                --active;
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
}

// Second pass: the points of `from` go on from where the first pass left them, and end
// early when their pair (x, y) repeats bit for bit. A step is a pure function of the stored pair
// and the point, and the escape test reads only the pair, so such an orbit cycles without ever
// escaping: its count is maxIteration + 1, which the one-point loop reaches after all its steps.
template <int Power>
int secondPass(const double *re, const OrbitState *from, int n, double im, int maxIteration,
    int start, std::int32_t *counts)
{
    constexpr std::uint64_t NoPair = 0x7FF8DEADBEEF0000ull; // a NaN: no stored pair has it
    double x[Lanes], y[Lanes], cr[Lanes];
    std::uint64_t sx[Lanes], sy[Lanes];
    // j the steps made; save the step after which the pair is saved next; due the next step
    // at which something else than a step happens (a save or the limit).
    std::int32_t j[Lanes], save[Lanes], due[Lanes];
    int col[Lanes];
    int next = 0;
    const auto take = [&](int l) {
        x[l] = from[next].x;
        y[l] = from[next].y;
        col[l] = from[next].col;
        cr[l] = re[col[l]];
        j[l] = save[l] = due[l] = start;
        sx[l] = sy[l] = NoPair;
        ++next;
    };
    int repeats = 0;
    // The rare turns, out of line (see firstPass): true when lane l's point has ended.
    const auto rare = [&](int l) [[gnu::noinline, gnu::cold]] {
        const std::uint64_t bx = std::bit_cast<std::uint64_t>(x[l]);
        const std::uint64_t by = std::bit_cast<std::uint64_t>(y[l]);
        if (escaped(x[l], y[l]) || j[l] > maxIteration) {
            counts[col[l]] = j[l];
            return true;
        }
        if (bx == sx[l] && by == sy[l]) {
            counts[col[l]] = maxIteration + 1;
            ++repeats;
            return true;
        }
        if (j[l] >= save[l]) {
            sx[l] = bx;
            sy[l] = by;
            save[l] *= 2;
        }
        due[l] = save[l] <= maxIteration ? save[l] : maxIteration + 1;
        return false;
    };
    // One turn of lane l: true when its point has ended, else it has made one step. Only x is
    // compared here; the rare turn compares the whole pair.
    const auto turn = [&](int l) {
        if (escaped(x[l], y[l]) || j[l] >= due[l] || std::bit_cast<std::uint64_t>(x[l]) == sx[l])
            [[unlikely]] {
            if (rare(l))
                return true;
        }
        escapeStep<Power>(x[l], y[l], cr[l], im);
        ++j[l];
        return false;
    };
    const int first = n < Lanes ? n : Lanes;
    for (int l = 0; l < first; ++l)
        take(l);
    if (first == Lanes) {
        while (next < n) {
            for (int l = 0; l < Lanes; ++l) {
                if (turn(l)) [[unlikely]] {
                    if (next < n)
                        take(l);
                    else
                        col[l] = -1;
                }
            }
        }
    }
    int active = 0;
    for (int l = 0; l < first; ++l)
        active += col[l] >= 0;
    while (active > 0) {
        for (int l = 0; l < first; ++l) {
            if (col[l] >= 0 && turn(l)) {
                col[l] = -1;
                --active;
            }
        }
    }
    return repeats;
}

// The step after which a point that has not escaped starts looking for a repeat of its pair,
// or 0 for no look (the start is never beyond the limit). A z^2 step is so cheap that below a limit
// of about 200 the look costs more than it saves; a z^4 step is dear and its orbits settle fast.
// Measured on the default, boundary and inner views of both powers.
template <int Power> constexpr int repeatStart(int maxIteration)
{
    if constexpr (Power == 2)
        return maxIteration >= 200 ? 48 : 0;
    else
        return maxIteration >= 64 ? 16 : 0;
}

// How many of a row's points that go on the look is tried on first.
constexpr int ProbePoints = 32;

// The main component of the z^4 set, where the orbit of 0 is attracted to a fixed point w:
// its edge is c = w - w^4 with |4 w^3| = 1, that is w = r e^(i phi), r = 4^(-1/3), and
// c = r e^(i phi) (1 - e^(3 i phi) / 4). Seen from 0 the edge has one radius per angle: least,
// (3/4) r = 0.4724, at the three cusps (angles 0 and +-2pi/3) and rising to (5/4) r = 0.7874
// half-way between them. The table holds the radius at angles from a cusp of 0 to pi/3 in
// equal steps; between them the line from one to the next is taken, a millionth short. That
// line lies within the edge because the radius is concave in the angle there (it rises ever
// more slowly from the cusp to the middle; the tests check the edge itself).
class FourthPowerInterior {
public:
    static constexpr int Steps = 1024;
    static constexpr double Pi = std::numbers::pi;
    static constexpr double InnerRadius = 0.47; // a disc within every radius
    static constexpr double OuterRadius = 0.7875; // a disc around the whole component

    static const FourthPowerInterior &get()
    {
        static const FourthPowerInterior table;
        return table;
    }

    bool contains(double re, double im) const
    {
        const double r2 = re * re + im * im;
        if (r2 < InnerRadius * InnerRadius)
            return true;
        if (!(r2 < OuterRadius * OuterRadius)) // a point that is not a number too
            return false;
        // The component is symmetric under conjugation and under turns of 2pi/3.
        double a = std::atan2(im < 0 ? -im : im, re); // 0..pi
        if (a > 2 * Pi / 3)
            a -= 2 * Pi / 3;
        const double fromCusp = a < Pi / 3 ? a : 2 * Pi / 3 - a;
        const double t = fromCusp * (Steps / (Pi / 3)); // 0..Steps
        const int k = t < Steps ? int(t) : Steps - 1;
        const double f = t - k;
        const double lo = radius[std::size_t(k)], hi = radius[std::size_t(k) + 1];
        const double edge = (lo + (hi - lo) * f) * (1 - 1e-6);
        return r2 < edge * edge;
    }

private:
    FourthPowerInterior()
    {
        const double r = std::cbrt(0.25);
        // The edge point at phi: its angle seen from 0, the angle's rise, and its radius; angle
        // and radius rise with phi from the cusp (phi = 0) to the middle (phi = pi/3).
        const auto angle = [](double phi) {
            return phi + std::atan2(-std::sin(3 * phi) / 4, 1 - std::cos(3 * phi) / 4);
        };
        const auto rise = [](double phi) {
            const double c = std::cos(3 * phi);
            return 1 - 3 * (c / 4 - 1.0 / 16) / (1 - c / 2 + 1.0 / 16);
        };
        const auto radiusAt
            = [r](double phi) { return r * std::sqrt(1 - std::cos(3 * phi) / 2 + 1.0 / 16); };
        // Each step's phi by Newton's method, kept within a shrinking bracket [lo, hi] with
        // angle(lo) <= want, and lo taken: a few turns a step, where halving takes fifty (the
        // table is made once, on the first z^4 render, and should cost little).
        double from = 0;
        for (int k = 0; k <= Steps; ++k) {
            const double want = k * (Pi / 3) / Steps;
            double lo = from, hi = Pi / 3, phi = from;
            for (int i = 0; i < 100 && hi - lo > 1e-15; ++i) {
                const double a = angle(phi);
                (a <= want ? lo : hi) = phi;
                const double d = rise(phi);
                double next = d > 0 ? phi - (a - want) / d : lo;
                if (!(next > lo && next < hi))
                    next = (lo + hi) / 2;
                if (next == phi)
                    break;
                phi = next;
            }
            radius[std::size_t(k)] = radiusAt(lo);
            from = lo;
        }
    }

    std::array<double, Steps + 1> radius;
};

// Whether row im can hold a point of the region knownInside takes: a row that cannot pays
// nothing for the test.
template <int Power> inline bool rowMeetsInterior(double im)
{
    const double a = im < 0 ? -im : im;
    if constexpr (Power == 2)
        return a < 0.65; // the cardioid's highest point is 3 sqrt(3) / 8 = 0.6495...
    else
        return a < FourthPowerInterior::OuterRadius;
}

// Points whose orbit of 0 is attracted to a fixed point (z^2: the main cardioid; z^4: the
// component above) or to a cycle of two (z^2: the disc around -1). Such an orbit stays well
// inside the set: the escape test never passes however long it goes on, so the count is
// maxIteration + 1, as the one-point loop finds. The regions are taken a millionth smaller
// than they are, which keeps points the rounding of the test could misplace, and the slow
// orbits next to the edge, with the loop.
template <int Power> inline bool knownInside(double re, double im)
{
    if constexpr (Power == 2) {
        constexpr double Grow = 1 + 0x1p-20; // of the distance to the cusp or to the centre
        const double a = (re - 0.25) * Grow, b = im * Grow;
        const double q = a * a + b * b;
        if (q * (q + a) < 0.25 * b * b)
            return true;
        const double u = (re + 1) * Grow;
        return u * u + b * b < 0.0625;
    } else {
        return FourthPowerInterior::get().contains(re, im);
    }
}

// Counts of one row: those of escapeCount, bit for bit. Points inside the regions of knownInside
// take maxIteration + 1 at once. Points that have made `start` steps without escaping are looked
// at again for a repeating orbit; the others never pay for it.
template <int Power>
void escapeRow(const double *re, int n, double im, int maxIteration, std::int32_t *counts)
{
    if (n > MapWidth)
        n = MapWidth;
    OrbitState open[MapWidth]; // the points left to iterate, from z = 0
    const OrbitState *from = nullptr;
    if (rowMeetsInterior<Power>(im)) {
        int k = 0;
        for (int c = 0; c < n; ++c) {
            if (knownInside<Power>(re[c], im))
                counts[c] = maxIteration + 1;
            else
                open[k++] = { 0, 0, c };
        }
        if (k < n) {
            from = open;
            n = k;
        }
    }
    int laterCount = 0;
    const int start = repeatStart<Power>(maxIteration);
    if (start == 0) {
        firstPass<Power>(re, n, im, maxIteration, counts, nullptr, laterCount, from);
        return;
    }
    OrbitState later[MapWidth];
    firstPass<Power>(re, n, im, start - 1, counts, later, laterCount, from);
    // The row's first points that go on tell whether looking pays: where none of them repeats
    // (the boundary), the others go on without the look, as fast as the first pass. The counts
    // are the same either way.
    const int probe = laterCount < ProbePoints ? laterCount : ProbePoints;
    const int repeats = secondPass<Power>(re, later, probe, im, maxIteration, start, counts);
    int none = 0; // the rest goes nowhere else
    if (repeats > 0)
        secondPass<Power>(re, later + probe, laterCount - probe, im, maxIteration, start, counts);
    else
        firstPass<Power>(
            re, laterCount - probe, im, maxIteration, counts, nullptr, none, later + probe, start);
}

} // namespace zevok
