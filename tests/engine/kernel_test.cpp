// The row kernel against the one-point loop: every count equal, on the views where orbits end
// early by repeating and where they never do, for both powers and every limit.
#include "escape.h"

#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace zevok;

namespace {

struct View {
    const char *name;
    int power;
    double BottomX, BottomY, dx, dy;
};

std::vector<double> rowPoints(double bottomX, double dx, int n)
{
    std::vector<double> re(static_cast<std::size_t>(n));
    double Re = bottomX;
    for (double &v : re) {
        v = Re;
        Re = double((long double)Re + dx);
    }
    return re;
}

// The points of one row whose kernel count differs from the one-point loop.
int rowMismatches(int power, const std::vector<double> &re, double im, int limit)
{
    std::vector<std::int32_t> counts(re.size(), -7);
    const int n = int(re.size());
    power == 2 ? escapeRow<2>(re.data(), n, im, limit, counts.data())
               : escapeRow<4>(re.data(), n, im, limit, counts.data());
    int bad = 0;
    for (int c = 0; c < n; ++c)
        bad += counts[std::size_t(c)]
            != (power == 2 ? escapeCount<2>(re[std::size_t(c)], im, limit)
                           : escapeCount<4>(re[std::size_t(c)], im, limit));
    return bad;
}

const View Views[] = {
    { "x2 default", 2, -2.5, -1.5, 0.005, 0.005 },
    { "x4 default", 4, -2, -1.5, 0.005, 0.005 },
    { "x2 wholly inside", 2, -0.2, -0.15, 0.0005, 0.0005 },
    { "x4 wholly inside", 4, -0.2, -0.15, 0.0005, 0.0005 },
    { "x2 seahorse boundary", 2, -0.75, 0.0975, 1.25e-5, 1.25e-5 },
    { "x2 period-3 bulb", 2, -0.14, 0.86, 0.0005, 0.0005 },
    { "x4 boundary", 4, -0.9, 0.3, 0.0005, 0.0005 },
    { "x2 deep zoom", 2, -0.743643887037151, 0.131825904205330, 5e-15, 5e-15 },
    { "x4 deep zoom", 4, -0.62, 0.66, 1e-13, 1e-13 },
    // Where the regions taken as inside at once meet the rest of the set, and escape times run
    // long on the outside: the cardioid's cusp, its edge, its neck with the disc, the
    // disc's far end; the z^4 component's cusp, its edge and the middle of a lobe.
    { "x2 cusp", 2, 0.25 - 400 * 1e-6, -300 * 1e-6, 1e-6, 1e-6 },
    { "x2 cardioid edge", 2, 0.3722, 0.1919, 5e-6, 5e-6 },
    { "x2 neck", 2, -0.75 - 400 * 2e-5, -300 * 2e-5, 2e-5, 2e-5 },
    { "x2 disc edge", 2, -1.25 - 400 * 2e-5, -300 * 2e-5, 2e-5, 2e-5 },
    { "x4 cusp", 4, 0.4725 - 400 * 1e-5, -300 * 1e-5, 1e-5, 1e-5 },
    { "x4 edge", 4, 0.6184 - 400 * 1e-5, 0.1588 - 300 * 1e-5, 1e-5, 1e-5 },
    { "x4 lobe", 4, 0.3937 - 400 * 1e-5, 0.6820 - 300 * 1e-5, 1e-5, 1e-5 },
    // The bulbs of period two of z^4, whole, where one meets the main component and at the far
    // end of another.
    { "x4 bulb", 4, -1.25, -0.17, 0.0006, 0.0006 },
    { "x4 bulb root", 4, -0.7874 - 400 * 1e-5, -300 * 1e-5, 1e-5, 1e-5 },
    { "x4 bulb far end", 4, 0.5598 - 400 * 1e-5, 0.9696 - 300 * 1e-5, 1e-5, 1e-5 },
    { "x4 period-3 bulb", 4, -0.78, 0.30, 0.0003, 0.0003 },
    { "x4 period-4 bulb", 4, 0.58, 0.12, 0.0002, 0.0002 },
    // Components of longer periods, whose orbits end where they come back near their saved
    // pair.
    { "x4 period-5 bulb", 4, 0.6950 - 400 * 1e-4, 0.2050 - 300 * 1e-4, 1e-4, 1e-4 },
    { "x4 period-6 bulb", 4, -1.06 - 400 * 1e-4, 0.12 - 300 * 1e-4, 1e-4, 1e-4 },
    { "x4 period-7 bulb", 4, -0.7650 - 400 * 1e-4, 0.1750 - 300 * 1e-4, 1e-4, 1e-4 },
};

// Whole rows of each view, every 23rd row and the edges, at limits on both sides of where the
// kernel starts looking for repeats.
TEST(Kernel, EqualsOnePointLoopOnSampledRows)
{
    for (const View &v : Views) {
        for (int limit : { 1, 15, 16, 64, 99, 199, 200, 599 }) {
            SCOPED_TRACE(std::string(v.name) + " @" + std::to_string(limit));
            const std::vector<double> re = rowPoints(v.BottomX, v.dx, MapWidth);
            int bad = 0;
            double im = v.BottomY;
            for (int r = 0; r < MapHeight; ++r) {
                if (r % 23 == 0 || r == MapHeight - 1)
                    bad += rowMismatches(v.power, re, im, limit);
                im = double((long double)im + v.dy);
            }
            EXPECT_EQ(bad, 0);
        }
    }
}

struct EdgePoint {
    int power;
    double re, im;
};

// The point at parameter t of each region's edge, scaled by s towards the region's centre of
// scaling: the cardioid c = e^(it)/2 - e^(2it)/4 towards its cusp, the disc around -1 of radius
// 1/4 towards -1, and the z^4 component's edge c = r e^(it) (1 - e^(3it)/4) towards 0.
std::array<EdgePoint, 3> edgePoints(double t, double s)
{
    const double r = std::cbrt(0.25) * s;
    return { EdgePoint { 2, 0.25 + (std::cos(t) / 2 - std::cos(2 * t) / 4 - 0.25) * s,
                 (std::sin(t) / 2 - std::sin(2 * t) / 4) * s },
        EdgePoint { 2, -1 + 0.25 * s * std::cos(t), 0.25 * s * std::sin(t) },
        EdgePoint {
            4, r * (std::cos(t) - std::cos(4 * t) / 4), r * (std::sin(t) - std::sin(4 * t) / 4) } };
}

bool takenAsInside(const EdgePoint &p)
{
    return p.power == 2 ? knownInside<2>(p.re, p.im) : knownInside<4>(p.re, p.im);
}

// The claim behind taking points as inside at once, checked where it is closest to failing:
// points just within the edges of the regions, on all sides of them, never escape in the
// one-point loop at the highest limit (nor, then, at any lower one).
TEST(Kernel, PointsTakenAsInsideNeverEscape)
{
    int taken = 0, escaping = 0;
    for (int i = 0; i < 2000; ++i) {
        const double t = 2 * std::numbers::pi * (i + 0.5) / 2000;
        for (double in : { 3e-6, 1e-5, 1e-4, 1e-3 })
            for (const EdgePoint &p : edgePoints(t, 1 - in)) {
                if (!takenAsInside(p))
                    continue;
                ++taken;
                const int count = p.power == 2 ? escapeCount<2>(p.re, p.im, 599)
                                               : escapeCount<4>(p.re, p.im, 599);
                escaping += count != 600;
            }
    }
    EXPECT_GT(taken, 20000); // all but those within the margin, near the cusps and the neck
    EXPECT_EQ(escaping, 0);
    // Outside the regions nothing is taken: just beyond the edges, and the set's far points.
    for (const auto &[re, im] : { std::pair { 0.2501, 0.0 }, { -1.2501, 0.0 }, { 0.38, 0.0 },
             { -0.75, 0.01 }, { -0.75, 0.001 } })
        EXPECT_FALSE(knownInside<2>(re, im)) << re << ", " << im;
    for (const auto &[re, im] : { std::pair { 0.4726, 0.0 }, { -0.2363, 0.4093 },
             { 0.6185, 0.1589 }, { 0.3938, 0.6821 }, { -0.7875, 0.0 } })
        EXPECT_FALSE(knownInside<4>(re, im)) << re << ", " << im;
}

// The regions end short of their true edges: no point on an edge, just within it (closer than
// the margin) or just beyond it is taken, anywhere round it.
TEST(Kernel, EdgesOfTheRegionsAreNotTaken)
{
    int taken = 0;
    for (int i = 0; i < 100000; ++i) {
        const double t = 2 * std::numbers::pi * i / 100000;
        for (double s : { 1 - 1e-7, 1.0, 1 + 1e-9 })
            for (const EdgePoint &p : edgePoints(t, s))
                taken += takenAsInside(p);
    }
    EXPECT_EQ(taken, 0);
}

// The z^4 region's test decides most points by the bounds of their bin and asks the angle
// of the rest: every point gets the answer of the angle's test alone. Across the whole
// component, on its edge taken a millionth short and a hair either side (where the bounds
// must leave the point to the angle), on the lines the fold turns and mirrors at, and on the
// negative real axis with -0.0, whose angle as it comes is -pi.
TEST(Kernel, FourthPowerRegionTakesTheAnglesAnswer)
{
    const auto byAngleAlone = [](double re, double im) {
        const double r2 = re * re + im * im;
        if (r2 < FourthPowerInterior::InnerRadius * FourthPowerInterior::InnerRadius)
            return true;
        if (!(r2 < FourthPowerInterior::OuterRadius * FourthPowerInterior::OuterRadius))
            return false;
        return FourthPowerInterior::byAngle(r2, re, std::fabs(im));
    };
    int differ = 0, inside = 0, points = 0;
    const auto check = [&](double re, double im) {
        const bool got = FourthPowerInterior::contains(re, im);
        differ += got != byAngleAlone(re, im);
        inside += got;
        ++points;
    };
    for (int r = 0; r <= 1600; ++r)
        for (int c = 0; c <= 1600; ++c)
            check(-0.8 + c * 0.001000137, -0.8 + r * 0.001000137);
    for (int i = 0; i < 200000; ++i) {
        const double t = 2 * std::numbers::pi * i / 200000;
        for (double s : { 1 - 1e-6 - 1e-12, 1 - 1e-6, 1 - 1e-6 + 1e-12, 1 - 2e-6, 1 - 5e-7 }) {
            const EdgePoint p = edgePoints(t, s)[2];
            check(p.re, p.im);
            check(std::nextafter(p.re, 0.0), p.im);
            check(std::nextafter(p.re, 1.0), std::nextafter(p.im, 1.0));
        }
    }
    for (int k = 0; k < 12; ++k)
        for (int i = 0; i <= 20000; ++i) {
            const double a = k * std::numbers::pi / 6, r = 0.47 + i * (0.7875 - 0.47) / 20000;
            check(r * std::cos(a), r * std::sin(a));
            check(std::nextafter(r * std::cos(a), 0.0), r * std::sin(a));
        }
    for (int i = 0; i <= 20000; ++i) {
        const double re = -0.7875 + i * 0.0000012;
        EXPECT_EQ(FourthPowerInterior::contains(re, -0.0), byAngleAlone(re, 0.0)) << re;
    }
    EXPECT_EQ(differ, 0) << "of " << points;
    EXPECT_GT(inside, points / 4);
}

// Points of the edges of the three z^4 bulbs of period two, scaled by k: the cycle of two
// whose product is p = k 16^(-1/3) e^(it) has the multiplier 16 p^3 = k^3 e^(3it), its sum s
// is the root of s^3 - 2 p s + 1 that is -1 at p = 0, and c = (s - 1/s^2 + 2 p^2) / 2; turned
// by thirds of a turn for the other two bulbs. n points round each edge, t rising.
std::vector<std::complex<double>> bulbEdge(double k, int n)
{
    using C = std::complex<double>;
    const double rho = std::cbrt(1.0 / 16);
    C s = -1;
    const auto follow = [&](C p) {
        for (int i = 0; i < 30; ++i)
            s -= (s * s * s - 2.0 * p * s + 1.0) / (3.0 * s * s - 2.0 * p);
    };
    for (int i = 1; i <= 100; ++i) // out from the centre along t = 0
        follow(C(k * rho * i / 100));
    std::vector<C> points;
    const C turn = std::polar(1.0, 2 * std::numbers::pi / 3);
    for (int i = 0; i < n; ++i) {
        const C p = std::polar(k * rho, 2 * std::numbers::pi * (i + 0.5) / n);
        follow(p);
        const C c = (s - 1.0 / (s * s) + 2.0 * p * p) / 2.0;
        for (const C &t : { C(1), turn, turn * turn })
            points.push_back(c * t);
    }
    return points;
}

// The bulbs' test, as the kernel asks it: of a point that is still inside after 16 steps.
bool takenAsBulb(std::complex<double> c)
{
    double x = 0, y = 0;
    for (int j = 0; j < 16 && !escaped(x, y); ++j)
        referenceStep<4>(x, y, c.real(), c.imag());
    return !escaped(x, y) && inFourthPowerBulb(c.real(), c.imag(), x, y);
}

// The same claim for the bulbs: points within their edges, where the cycle is attracting, are
// taken as inside, except the last of them; those taken never escape at the highest limit. None
// is taken on the edges or just beyond them, where the cycle repels. (Further out, a point may
// be in the main component, whose fixed point the test may find too.)
TEST(Kernel, BulbPointsTakenAsInsideNeverEscape)
{
    for (const auto &[k, least, most] :
        { std::tuple { 0.3, 1.0, 1.0 }, { 0.9, 1.0, 1.0 }, { 0.999, 0.9, 1.0 },
            { 1 - 1e-5, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, { 1.001, 0.0, 0.0 } }) {
        SCOPED_TRACE("scaled by " + std::to_string(k));
        const std::vector<std::complex<double>> edge = bulbEdge(k, 1000);
        int taken = 0, escaping = 0;
        for (const std::complex<double> &c : edge) {
            if (!takenAsBulb(c))
                continue;
            ++taken;
            escaping += escapeCount<4>(c.real(), c.imag(), 599) != 600;
        }
        EXPECT_EQ(escaping, 0);
        EXPECT_GE(taken, least * double(edge.size()));
        EXPECT_LE(taken, most * double(edge.size()));
    }
    // The centres, and points outside every bulb: the main component, beyond the far end.
    EXPECT_TRUE(takenAsBulb(-1));
    EXPECT_TRUE(takenAsBulb(std::polar(1.0, std::numbers::pi / 3)));
    for (const auto &[re, im] :
        { std::pair { 0.0, 0.0 }, { -0.5, 0.0 }, { -1.2, 0.0 }, { -1.0, 0.2 }, { 1.0, 0.0 } })
        EXPECT_FALSE(takenAsBulb({ re, im })) << re << ", " << im;
}

// The test for cycles of 3 and 4, over the whole z^4 set: every point it takes (of those
// still inside after 16 steps, as the kernel asks it) never escapes at the highest limit; and
// it takes the bulbs of those periods, which the test for 2 leaves.
TEST(Kernel, PointsOnLongerCyclesTakenAsInsideNeverEscape)
{
    int taken[2] = {}, escaping = 0;
    for (int r = 0; r <= 300; ++r)
        for (int c = 0; c <= 400; ++c) {
            const double re = -2 + c * 0.01, im = -1.5 + r * 0.01;
            double x = 0, y = 0;
            for (int j = 0; j < 16 && !escaped(x, y); ++j)
                referenceStep<4>(x, y, re, im);
            if (escaped(x, y) || knownInside<4>(re, im) || inFourthPowerBulb(re, im, x, y))
                continue;
            for (int n : { 3, 4 })
                if (attractedToCycle(re, im, x, y, n)) {
                    ++taken[n - 3];
                    escaping += escapeCount<4>(re, im, 599) != 600;
                }
        }
    EXPECT_EQ(escaping, 0);
    EXPECT_GT(taken[0], 500);
    EXPECT_GT(taken[1], 250);
}

// Every row of the whole z^4 set, on a grid that is not the default view's: the points whose
// orbits come back near their saved pair and are proved attracted there, at any period, have
// the one-point loop's counts, as every other point has.
TEST(Kernel, OrbitsEndedNearTheirSavedPairHaveTheLoopsCounts)
{
    const std::vector<double> re = rowPoints(-1.6013, 0.0081, 401);
    for (int limit : { 250, 599 }) {
        SCOPED_TRACE(limit);
        int bad = 0;
        for (int r = 0; r <= 300; ++r)
            bad += rowMismatches(4, re, -1.2007 + r * 0.0081, limit);
        EXPECT_EQ(bad, 0);
    }
}

// The vector kernel's test of the z^2 regions takes exactly the points knownInside takes: rows
// across the whole cardioid and disc, and rows through points of their edges with real parts
// a few ulps either side.
TEST(Kernel, VectorRegionTestIsKnownInside)
{
    int differ = 0, inside = 0;
    const auto row = [&](const std::vector<double> &re, double im) {
        std::unique_ptr<bool[]> got(new bool[re.size()]);
        kernelInsideTests(re.data(), int(re.size()), im, got.get());
        for (std::size_t c = 0; c < re.size(); ++c) {
            differ += got[c] != knownInside<2>(re[c], im);
            inside += got[c];
        }
    };
    for (int r = 0; r <= 260; ++r)
        row(rowPoints(-1.3, 1.7 / 4096, 4096), -0.65 + r * 0.005);
    for (int i = 0; i < 4000; ++i) {
        const double t = 2 * std::numbers::pi * i / 4000;
        for (double scale : { 1 - 1e-6, 1 - 3e-7, 1.0 })
            for (const EdgePoint &p : edgePoints(t, scale)) {
                if (p.power != 2)
                    continue;
                std::vector<double> re { p.re };
                for (int k = 0; k < 8; ++k) {
                    re.push_back(std::nextafter(re.back(), 1.0));
                    re.insert(re.begin(), std::nextafter(re.front(), -2.0));
                }
                row(re, p.im);
            }
    }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inside, 100000);
}

// Every limit the program allows, on a small patch across the boundary of each power.
TEST(Kernel, EqualsOnePointLoopAtEveryLimit)
{
    for (int power : { 2, 4 }) {
        const std::vector<double> re = rowPoints(-0.80, 0.004, 40);
        for (int limit = 1; limit <= 599; ++limit) {
            int bad = 0;
            for (double im : { 0.0, 0.11, 0.2, 0.3 })
                bad += rowMismatches(power, re, im, limit);
            ASSERT_EQ(bad, 0) << "power " << power << " limit " << limit;
        }
    }
}

// Rows shorter than the lanes, exactly as long, one longer, and the picture's row: the lanes
// fill, refill and drain at these lengths.
TEST(Kernel, EqualsOnePointLoopAtEveryRowLength)
{
    for (int power : { 2, 4 })
        for (int n : { 1, 2, 7, 8, 9, 15, 16, 17, 801 }) {
            SCOPED_TRACE("power " + std::to_string(power) + " n " + std::to_string(n));
            const std::vector<double> re = rowPoints(-0.3 - n * 0.001, 0.002, n);
            EXPECT_EQ(rowMismatches(power, re, 0.1, 599), 0);
            EXPECT_EQ(rowMismatches(power, re, 0.7, 599), 0);
        }
}

// The one-point loop, and where the orbit stands when it ends.
template <int Power> std::int32_t escapeCountAt(double re, double im, int limit, EscapePoint &at)
{
    double x = 0, y = 0;
    std::int32_t j = 0;
    while (!escaped(x, y) && j <= limit) {
        referenceStep<Power>(x, y, re, im);
        ++j;
    }
    at = { x, y };
    return j;
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Each escaped point's escape point is the pair the one-point loop stops at, bit for bit,
// through every pass of the kernel (limits below and above the repeat look, the interior
// regions, rows in pieces); the entries of points that stay inside are not touched.
TEST(Kernel, EscapePointsAreTheOnePointLoops)
{
    const double Untouched = -1234.5;
    long escapesSeen = 0;
    for (const View &v : Views) {
        for (int limit : { 1, 15, 64, 200, 599 }) {
            SCOPED_TRACE(std::string(v.name) + " @" + std::to_string(limit));
            const std::vector<double> re = rowPoints(v.BottomX, v.dx * 801 / 1000, 1000);
            const int n = int(re.size());
            int wrong = 0;
            double im = v.BottomY;
            for (int r = 0; r < MapHeight; r += 37) {
                std::vector<std::int32_t> counts(re.size());
                std::vector<EscapePoint> at(re.size(), EscapePoint { Untouched, Untouched });
                v.power == 2 ? escapeRow<2>(re.data(), n, im, limit, counts.data(), at.data())
                             : escapeRow<4>(re.data(), n, im, limit, counts.data(), at.data());
                for (int c = 0; c < n; ++c) {
                    EscapePoint want;
                    const std::int32_t count = v.power == 2
                        ? escapeCountAt<2>(re[std::size_t(c)], im, limit, want)
                        : escapeCountAt<4>(re[std::size_t(c)], im, limit, want);
                    const EscapePoint got = at[std::size_t(c)];
                    if (escaped(want.x, want.y)) {
                        ++escapesSeen;
                        wrong += !sameBits(got.x, want.x) || !sameBits(got.y, want.y);
                    } else {
                        wrong += got.x != Untouched || got.y != Untouched;
                    }
                    wrong += counts[std::size_t(c)] != count;
                }
                im = double((long double)im + 37 * v.dy);
            }
            EXPECT_EQ(wrong, 0);
        }
    }
    EXPECT_GT(escapesSeen, 100000);
}

// The points and rows the vector kernel hands to x87, and those it takes at its bounds'
// edges: zeros of either sign, real parts below and at 2^-38, rows either side of 2^-19 from
// the axis, among ordinary points so that lanes refill around them.
TEST(Kernel, EqualsOnePointLoopAtTheVectorBounds)
{
    std::vector<double> re = rowPoints(-1.9, 0.0113, 200);
    for (double v : { 0.0, -0.0, 1e-300, -0x1p-39, 0x1p-38, -0x1p-38, 0x1.0000000000001p-38,
             0x1p-20, 0.25, -0.75, -2.0, 1e-5 })
        re.insert(re.begin() + 97, v);
    const double bound = 0x1p-19;
    for (double im :
        { bound, -bound, std::nextafter(bound, 0.0), 2 * bound, 1e-300, 0.1, 0.649, -1.0, 2.0 }) {
        for (int limit : { 1, 99, 599 }) {
            SCOPED_TRACE(std::to_string(im) + " @" + std::to_string(limit));
            EXPECT_EQ(rowMismatches(2, re, im, limit), 0);
        }
    }
}

// The kernel the tests judge: the vector one where the CPU has it, unless ZEVOK_KERNEL=x87
// asks for the other (the tests run both ways).
TEST(Kernel, TheVectorKernelRunsWhereTheCpuHasIt)
{
    const char *asked = std::getenv("ZEVOK_KERNEL");
    const bool x87 = asked && std::string(asked) == "x87";
    __builtin_cpu_init();
    const bool cpu = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl");
    EXPECT_EQ(vectorKernel(), cpu && !x87);
    if (!cpu)
        GTEST_SKIP() << "no AVX-512 here: only the x87 kernel was judged";
}

// The shared z^4 products against the step written out product by product: every bit of both
// new values, on a million pairs spread over the disc. An inexact sharing changes the last bit
// of a double in about one pair of two thousand.
TEST(Kernel, SharedFourthPowerStepIsBitExact)
{
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto uniform = [&] { // in [-1.4, 1.4)
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return double(seed >> 11) / double(1ull << 53) * 2.8 - 1.4;
    };
    int bad = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double x0 = uniform(), y0 = uniform(), re = uniform(), im = uniform();
        double x1 = x0, y1 = y0, x2 = x0, y2 = y0;
        referenceStep<4>(x1, y1, re, im);
        escapeStep<4>(x2, y2, re, im);
        bad += std::bit_cast<std::uint64_t>(x1) != std::bit_cast<std::uint64_t>(x2)
            || std::bit_cast<std::uint64_t>(y1) != std::bit_cast<std::uint64_t>(y2);
    }
    EXPECT_EQ(bad, 0);
}

} // namespace

namespace {

struct StepCase {
    double x, y, re, im;
};

struct Judged {
    long steps = 0, wrong = 0, redone = 0;
};

// Every case stepped by the kernel's step in use against the step as written.
Judged judgeSteps(const std::vector<StepCase> &cases)
{
    const std::size_t n = cases.size();
    std::vector<double> x(n), y(n), re(n), im(n), nx(n), ny(n);
    for (std::size_t i = 0; i < n; ++i)
        std::tie(x[i], y[i], re[i], im[i])
            = std::tuple { cases[i].x, cases[i].y, cases[i].re, cases[i].im };
    Judged j;
    j.steps = long(n);
    j.redone = kernelSteps(x.data(), y.data(), re.data(), im.data(), nx.data(), ny.data(), int(n));
    for (std::size_t i = 0; i < n; ++i) {
        double rx = x[i], ry = y[i];
        referenceStep<2>(rx, ry, re[i], im[i]);
        const bool same = sameBits(rx, nx[i]) && sameBits(ry, ny[i]);
        if (!same && j.wrong < 5)
            ADD_FAILURE() << std::hexfloat << "x " << x[i] << " y " << y[i] << " re " << re[i]
                          << " im " << im[i] << ": " << rx << ", " << ry << " against " << nx[i]
                          << ", " << ny[i];
        j.wrong += !same;
    }
    return j;
}

struct Random {
    std::uint64_t s;
    std::uint64_t next()
    {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return s >> 11;
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next()) * 0x1p-53; }
    // A significand of `bits` bits, often odd, at binade e, either sign: few-bit values make the
    // roundings land on ties.
    double fewBits(int bits, int e)
    {
        std::uint64_t m = (next() & ((1ull << (bits - 1)) - 1)) | (1ull << (bits - 1));
        if (bits > 1 && next() % 2)
            m |= 1;
        const double v = std::ldexp(double(m), e - (bits - 1));
        return next() % 2 ? -v : v;
    }
};

// Whether the exact v lies half-way between two values of a 64-bit significand.
bool tie64(__float128 v)
{
    if (v == 0)
        return false;
    unsigned __int128 b;
    std::memcpy(&b, &v, sizeof b);
    const unsigned __int128 low = b & (((unsigned __int128)1 << 49) - 1); // below the 64th bit
    return low == (unsigned __int128)1 << 48;
}

// Whether the extended v lies half-way between two doubles.
bool tie53(long double v)
{
    std::uint64_t m;
    std::memcpy(&m, &v, sizeof m);
    return (m & 0x7FF) == 0x400;
}

} // namespace

// Every step of orbits from the regions the views meet, from z1 = c to the escape or the limit:
// the seahorse valley, the whole set, a minibrot and a spiral on the boundary, rows close to
// the real axis (where the vector step hands most lanes back to x87).
TEST(KernelStep, EqualsTheStepAsWrittenOnOrbits)
{
    struct Region {
        const char *name;
        double x0, x1, y0, y1;
    };
    const Region regions[] = {
        { "seahorse", -0.747, -0.743, 0.1115, 0.1145 },
        { "whole set", -2.5, 1.5, -1.5, 1.5 },
        { "minibrot", -1.7687, -1.7680, -0.0004, 0.0004 },
        { "spiral", -0.74364, -0.74354, 0.13182, 0.13192 },
        { "near the axis", -2.0, 0.25, -1e-6, 1e-6 },
    };
    Random rng { 20261231 };
    for (const Region &g : regions) {
        SCOPED_TRACE(g.name);
        std::vector<StepCase> cases;
        while (cases.size() < 400000) {
            const double re = rng.uniform(g.x0, g.x1), im = rng.uniform(g.y0, g.y1);
            double x = re, y = im;
            for (int j = 1; j <= 599 && !escaped(x, y); ++j) {
                cases.push_back({ x, y, re, im });
                referenceStep<2>(x, y, re, im);
            }
        }
        const Judged j = judgeSteps(cases);
        EXPECT_EQ(j.wrong, 0);
        if (vectorKernel() && std::string(g.name) != "near the axis") {
            EXPECT_LT(j.redone, j.steps / 100); // the vector step judged, not x87 again
        }
    }
}

// Values of few significant bits, re and im often cancelling x^2 - y^2 and 2xy: the 64-bit
// roundings and the final roundings to double meet ties, which the cases are checked to hold.
// Among them sums next to a power of two (whose rounding grid halves below it) and small
// values (the widest spreads the vector step takes).
TEST(KernelStep, EqualsTheStepAsWrittenOnTies)
{
    Random rng { 77 };
    const int widths[] = { 1, 2, 8, 20, 26, 27, 32, 33, 34, 40, 46, 52, 53 };
    const auto width = [&] { return widths[rng.next() % std::size(widths)]; };
    std::vector<StepCase> cases;
    long ties64 = 0, ties53 = 0;
    while (cases.size() < 2000000) {
        const int ex = -int(rng.next() % 8), ey = ex - int(rng.next() % 6);
        double x = rng.fewBits(width(), ex), y = rng.fewBits(width(), ey);
        if (rng.next() % 2)
            std::swap(x, y);
        const int er = -int(rng.next() % 10);
        double re = rng.fewBits(width(), er), im = rng.fewBits(width(), er - int(rng.next() % 4));
        if (rng.next() % 16 == 0)
            re = 0;
        const long double X = x, Y = y;
        if (rng.next() % 4 == 0)
            re = -double(X * X - Y * Y)
                + rng.fewBits(1 + int(rng.next() % 20), ex - 12 - int(rng.next() % 18));
        if (rng.next() % 4 == 0)
            im = -double(2 * X * Y)
                + rng.fewBits(1 + int(rng.next() % 20), ex - 12 - int(rng.next() % 18));
        switch (rng.next() % 8) {
        case 0: { // x^2 - y^2 next to a power of two, from either side: the binade below
            const double p = std::ldexp(1.0, -int(rng.next() % 5));
            y = rng.uniform(0.05, 0.9) * std::sqrt(p);
            x = std::sqrt(p + y * y);
            for (int k = int(rng.next() % 7) - 3; k != 0; k += k > 0 ? -1 : 1)
                x = std::nextafter(x, k > 0 ? 4.0 : 0.0);
            break;
        }
        case 1: // a small x or y, where the pairs' sums spread widest
            (rng.next() % 2 ? x : y) = rng.fewBits(width(), -19 - int(rng.next() % 16));
            break;
        case 2: { // x^2 - y^2 + re next to a power of two
            const double p = std::ldexp(1.0, -int(rng.next() % 8));
            re = (rng.next() % 2 ? p : -p) - double((long double)x * x - (long double)y * y);
            for (int k = int(rng.next() % 7) - 3; k != 0; k += k > 0 ? -1 : 1)
                re = std::nextafter(re, k > 0 ? 4.0 : -4.0);
            break;
        }
        case 3: { // 2xy + im next to a power of two
            const double p = std::ldexp(1.0, -int(rng.next() % 8));
            im = (rng.next() % 2 ? p : -p) - double(2 * (long double)x * y);
            for (int k = int(rng.next() % 7) - 3; k != 0; k += k > 0 ? -1 : 1)
                im = std::nextafter(im, k > 0 ? 4.0 : -4.0);
            break;
        }
        default:
            break;
        }
        cases.push_back({ x, y, re, im });
        const long double X1 = x, Y1 = y;
        const long double P1 = X1 * X1, P2 = Y1 * Y1, D = P1 - P2, Q = 2 * X1 * Y1;
        ties64 += tie64((__float128)x * x) + tie64((__float128)y * y)
            + tie64((__float128)P1 - (__float128)P2) + tie64((__float128)D + (__float128)re)
            + tie64(2 * (__float128)x * y) + tie64((__float128)Q + (__float128)im);
        ties53 += tie53(D + re) + tie53(Q + im);
    }
    const Judged j = judgeSteps(cases);
    EXPECT_EQ(j.wrong, 0);
    EXPECT_GT(ties64, 100000);
    EXPECT_GT(ties53, 10000);
    if (vectorKernel()) {
        EXPECT_LT(j.redone, j.steps / 4);
    }
}

// States on and a few ulps either side of |z| = 2: the escape test as the kernel decides it,
// and the step from there.
TEST(KernelStep, EscapeTestAndStepNearTheCircle)
{
    Random rng { 5 };
    const int n = 400000;
    std::vector<double> x(n), y(n);
    std::vector<StepCase> cases;
    for (int i = 0; i < n; ++i) {
        const double a = rng.uniform(0, 2 * std::numbers::pi);
        double u = 2 * std::cos(a), v = 2 * std::sin(a);
        for (int k = int(rng.next() % 5); k > 0; --k)
            u = std::nextafter(u, rng.next() % 2 ? 4.0 : -4.0);
        for (int k = int(rng.next() % 5); k > 0; --k)
            v = std::nextafter(v, rng.next() % 2 ? 4.0 : -4.0);
        if (i % 8 == 0) { // x^2 = 4 and a tiny y^2
            u = i % 16 ? 2 : -2;
            v = std::ldexp(double(rng.next() % 4096), -40);
        }
        x[std::size_t(i)] = u;
        y[std::size_t(i)] = v;
        cases.push_back({ u, v, rng.uniform(-2, 2), rng.uniform(-1, 1) });
    }
    std::unique_ptr<bool[]> out(new bool[n]);
    kernelEscapeTests(x.data(), y.data(), n, out.get());
    int wrong = 0, outside = 0;
    for (int i = 0; i < n; ++i) {
        const bool want = escaped(x[std::size_t(i)], y[std::size_t(i)]);
        outside += want;
        wrong += out[std::size_t(i)] != want;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(outside, n / 4);
    EXPECT_LT(outside, 3 * n / 4);
    EXPECT_EQ(judgeSteps(cases).wrong, 0);
}
