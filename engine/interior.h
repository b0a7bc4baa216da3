#pragma once

// The regions of the plane whose points never escape, found without iterating: the row kernel
// gives their points maxIteration + 1 at once.
#include "types.h"

#include <array>
#include <cmath>
#include <numbers>

namespace zevok {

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

    // Bins of the slope y / x of a point folded into the angles 0..pi/3 from the cusp at 0:
    // SlopeBins to a unit of slope, BoundBins up to sqrt(3) and a little beyond.
    static constexpr int SlopeBins = 512;
    static constexpr int BoundBins = 888;

    static bool contains(double re, double im)
    {
        const double r2 = re * re + im * im;
        if (r2 < InnerRadius * InnerRadius)
            return true;
        if (!(r2 < OuterRadius * OuterRadius)) // a point that is not a number too
            return false;
        // The fold of byAngle by a turn and a mirror instead of an arc tangent, which cost
        // more than the rest of the test: the bin of the folded slope holds squared radii
        // below and above every edge byAngle can find for a point of it, so only the points
        // between the two ask byAngle, and every point gets byAngle's answer.
        constexpr double Root3 = std::numbers::sqrt3, Half3 = Root3 / 2;
        const double h = std::fabs(im);
        double x = re, y = h;
        if (re * Root3 < -h) { // beyond 2pi/3: turned back by 2pi/3
            x = h * Half3 - re / 2;
            y = -re * Half3 - h / 2;
        }
        if (y > x * Root3) { // beyond pi/3: mirrored in the line at pi/3
            const double mx = y * Half3 - x / 2;
            y = x * Half3 + y / 2;
            x = mx;
        }
        const double s = y / x; // x >= |c| / 2 > 0; s may be a rounding below 0
        const int b = s < double(BoundBins) / SlopeBins ? int(s * SlopeBins) : BoundBins - 1;
        if (r2 < bounds[std::size_t(2 * b)])
            return true;
        if (!(r2 < bounds[std::size_t(2 * b + 1)]))
            return false;
        return byAngle(r2, re, im);
    }

    // The test itself on a point of squared radius r2 between the two discs: the edge at the
    // point's angle from the nearest cusp, between the table's steps.
    static bool byAngle(double r2, double re, double im)
    {
        // The component is symmetric under conjugation and under turns of 2pi/3. fabs, as
        // -0.0 would give an angle of -pi.
        double a = std::atan2(std::fabs(im), re); // 0..pi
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

    // Each step's radius by Newton's method on the edge's angle (made_tables.cpp), kept as
    // numbers: made in the process it cost more than a render of a view wholly inside.
    static constexpr std::array<double, Steps + 1> radius = {
#include "fourth_power_edge.inc"
    };
    // Each bin's squared radii (made_tables.cpp): 2b below, 2b + 1 above.
    static constexpr std::array<double, 2 * BoundBins> bounds = {
#include "fourth_power_bounds.inc"
    };
};

// The three components of the z^4 set where the orbit of 0 is attracted to a cycle of two:
// the bulbs around the cube roots of -1. (x, y) is a point of the orbit of 0 a few steps on,
// from which Newton's method looks for a point z of a cycle of two, a root of
// f(f(z)) - z with f(z) = z^4 + c; the derivative of f(f(z)) at it is the cycle's multiplier.
// Where that is below 1 the cycle is attracting, and an attracting cycle attracts the orbit of 0
// (the only critical point), which therefore stays bounded; a fixed point of f, found instead,
// proves the same (its multiplier squared). A point whose root does not settle
// within a few turns, or whose multiplier is not below 1 - 2^-10, is left to the loop. The test
// costs a few dozen products a turn, too dear for every point of a row: the kernel asks it only
// of the points still inside after the first steps, whose orbit is close to the cycle already.
inline bool inFourthPowerBulb(double re, double im, double x, double y)
{
    constexpr double H = 0.86602540378443865; // the centres: -1 and 1/2 +- H i
    constexpr double R2 = 0.2126 * 0.2126; // the squared radius of a disc around each bulb
    const double u = re + 1, v = re - 0.5, w = (im < 0 ? -im : im) - H;
    if (!(u * u + im * im < R2 || v * v + w * w < R2)) // also where c is not a number
        return false;
    for (int i = 0; i < 10; ++i) {
        // f(z) = z^4 + c, then f(f(z)), and the multiplier 16 (z f(z))^3.
        const double z2r = x * x - y * y, z2i = 2 * x * y;
        const double fr = z2r * z2r - z2i * z2i + re, fi = 2 * z2r * z2i + im;
        const double f2r = fr * fr - fi * fi, f2i = 2 * fr * fi;
        const double gr = f2r * f2r - f2i * f2i + re - x, gi = 2 * f2r * f2i + im - y;
        const double pr = x * fr - y * fi, pi = x * fi + y * fr;
        const double p2r = pr * pr - pi * pi, p2i = 2 * pr * pi;
        const double lr = 16 * (p2r * pr - p2i * pi), li = 16 * (p2r * pi + p2i * pr);
        if (i > 0 && gr * gr + gi * gi < 1e-26) {
            constexpr double Most = (1 - 0x1p-10) * (1 - 0x1p-10);
            return lr * lr + li * li < Most;
        }
        // z -= g / (multiplier - 1)
        const double dr = lr - 1, d2 = dr * dr + li * li;
        if (!(d2 > 0))
            return false;
        x -= (gr * dr + gi * li) / d2;
        y -= (gi * dr - gr * li) / d2;
    }
    return false;
}

// The same for the components of any period n (the kernel asks it for 3 and 4 after the first
// steps, and for the number of steps after which an orbit came back near a point of its
// own): Newton's method for a root of
// f^n(z) - z from the orbit point (x, y), whose derivative there is the multiplier of the
// cycle through it (of period n or one that divides it). There is no disc to rule points out
// at once: a point whose root is not near after three turns is left to the loop.
inline bool attractedToCycle(double re, double im, double x, double y, int n)
{
    for (int i = 0; i < 8; ++i) {
        double zr = x, zi = y, lr = 1, li = 0;
        for (int k = 0; k < n; ++k) {
            // The multiplier takes f'(z) = 4 z^3, then z becomes f(z).
            const double z2r = zr * zr - zi * zi, z2i = 2 * zr * zi;
            const double z3r = z2r * zr - z2i * zi, z3i = z2r * zi + z2i * zr;
            const double dr = 4 * z3r, di = 4 * z3i;
            const double nr = lr * dr - li * di;
            li = lr * di + li * dr;
            lr = nr;
            const double wr = z2r * z2r - z2i * z2i + re;
            zi = 2 * z2r * z2i + im;
            zr = wr;
        }
        const double gr = zr - x, gi = zi - y;
        if (i > 0 && gr * gr + gi * gi < 1e-26) {
            constexpr double Most = (1 - 0x1p-10) * (1 - 0x1p-10);
            return lr * lr + li * li < Most;
        }
        // An orbit point whose n-th step lands this far from it is not near a cycle that
        // proves attracting: on the whole z^4 set none of those proved started farther than
        // 0.1 (squared, n = 3 and 4), and two in three of those that failed did, at the cost
        // of three more turns each.
        if (i == 0 && !(gr * gr + gi * gi < 0.1))
            return false;
        if (i == 3 && !(gr * gr + gi * gi < 1e-6))
            return false;
        const double dr = lr - 1, d2 = dr * dr + li * li;
        if (!(d2 > 0))
            return false;
        x -= (gr * dr + gi * li) / d2;
        y -= (gi * dr - gr * li) / d2;
    }
    return false;
}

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
        return FourthPowerInterior::contains(re, im);
    }
}

} // namespace zevok
