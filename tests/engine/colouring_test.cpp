// Colours after the counts: the designed gradient's colours kept, the smooth fraction against
// independent long double and MPFR orbits, the mix in linear light, continuity across band
// edges, and maps that never change with the colouring.
#include "colouring.h"
#include "gradient.h"
#include "picture.h"
#include "recorder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mpfr.h>
#include <string>
#include <type_traits>
#include <vector>

using namespace zevok;

namespace {

// nu = N + 1 - log_p(log|z_N| / log 2) of an orbit followed to |z| >= 1e100, where the
// remaining error of the formula is far below a float's: the value the fraction approximates.
struct Reference {
    int count; // steps until |z|^2 >= 4
    long double nu;
};

template <int Power> Reference longDoubleNu(long double re, long double im)
{
    long double x = 0, y = 0;
    int n = 0, steps = 0;
    bool escapedOnce = false;
    while (x * x + y * y < 1e200L) {
        if (!escapedOnce && x * x + y * y >= 4) {
            escapedOnce = true;
            n = steps;
        }
        for (int k = 0; k < Power / 2; ++k) {
            const long double t = x * x - y * y;
            y = 2 * x * y;
            x = t;
        }
        x += re;
        y += im;
        ++steps;
    }
    if (!escapedOnce)
        n = steps;
    const long double logModulus = std::log(x * x + y * y) / 2;
    return { n, steps + 1 - std::log(logModulus / std::log(2.0L)) / std::log((long double)Power) };
}

template <int Power> Reference mpfrNu(double re, double im)
{
    constexpr mpfr_prec_t Bits = 256;
    mpfr_t x, y, t, u, cr, ci, m;
    for (mpfr_ptr v : { x, y, t, u, cr, ci, m })
        mpfr_init2(v, Bits);
    mpfr_set_d(cr, re, MPFR_RNDN);
    mpfr_set_d(ci, im, MPFR_RNDN);
    mpfr_set_zero(x, 1);
    mpfr_set_zero(y, 1);
    int n = -1, steps = 0;
    const auto modulus2 = [&] {
        mpfr_sqr(t, x, MPFR_RNDN);
        mpfr_sqr(u, y, MPFR_RNDN);
        mpfr_add(m, t, u, MPFR_RNDN);
    };
    for (;;) {
        modulus2();
        if (n < 0 && mpfr_cmp_ui(m, 4) >= 0)
            n = steps;
        if (mpfr_cmp_d(m, 1e200) >= 0)
            break;
        for (int k = 0; k < Power / 2; ++k) {
            mpfr_sqr(t, x, MPFR_RNDN);
            mpfr_sqr(u, y, MPFR_RNDN);
            mpfr_mul(y, x, y, MPFR_RNDN);
            mpfr_mul_2ui(y, y, 1, MPFR_RNDN);
            mpfr_sub(x, t, u, MPFR_RNDN);
        }
        mpfr_add(x, x, cr, MPFR_RNDN);
        mpfr_add(y, y, ci, MPFR_RNDN);
        ++steps;
    }
    // log_p(log|z| / log 2) = log(log(|z|^2) / (2 log 2)) / log p
    mpfr_log(m, m, MPFR_RNDN);
    mpfr_const_log2(t, MPFR_RNDN);
    mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
    mpfr_div(m, m, t, MPFR_RNDN);
    mpfr_log(m, m, MPFR_RNDN);
    mpfr_set_ui(u, Power, MPFR_RNDN);
    mpfr_log(u, u, MPFR_RNDN);
    mpfr_div(m, m, u, MPFR_RNDN);
    const long double lp = mpfr_get_ld(m, MPFR_RNDN);
    for (mpfr_ptr v : { x, y, t, u, cr, ci, m })
        mpfr_clear(v);
    return { n, steps + 1 - lp };
}

struct Point {
    const char *name;
    int power;
    double re, im;
};

const Point Points[] = {
    { "x2 far outside", 2, 1.5, 1.2 },
    { "x2 escapes at once", 2, -2.5, -1.5 },
    { "x2 near the top", 2, -0.3, 1.05 },
    { "x2 seahorse valley", 2, -0.7452, 0.1102 },
    { "x2 left of the disc", 2, -1.8, 0.05 },
    { "x2 elephant valley", 2, 0.2813, 0.0101 },
    { "x4 outside", 4, 1.1, 0.4 },
    { "x4 near a lobe", 4, -0.45, 0.73 },
    { "x4 between lobes", 4, 0.82, 0.12 },
};

template <int Power> void checkFraction(const Point &p)
{
    double x, y;
    const int n = escapeCountAndPair<Power>(p.re, p.im, 100000, x, y);
    const long double nu = n + (long double)smoothFraction<Power>(x, y, p.re, p.im);
    const Reference ld = longDoubleNu<Power>(p.re, p.im);
    const Reference mp = mpfrNu<Power>(p.re, p.im);
    EXPECT_EQ(n, mp.count);
    EXPECT_EQ(ld.count, mp.count);
    // A float fraction holds nu to 6e-8 here, and the formula's own error at R = 2^10 (the
    // steps its large radius leaves out) is of that order.
    EXPECT_NEAR(double(nu), double(mp.nu), 2e-7);
    EXPECT_NEAR(double(ld.nu), double(mp.nu), 1e-9);
    // The shift puts nu by the count: within (n - 1, n + 2) even where c is large.
    EXPECT_GT(double(nu), n - 1);
    EXPECT_LT(double(nu), n + 2);
}

TEST(SmoothFraction, AgreesWithLongDoubleAndMpfrOrbits)
{
    for (const Point &p : Points) {
        SCOPED_TRACE(p.name);
        p.power == 2 ? checkFraction<2>(p) : checkFraction<4>(p);
    }
}

// The vector path's lanes give the scalar path's bits: the picture of a cell must not depend on
// where in its row, or on which CPU, its fraction was made.
TEST(SmoothFraction, RowsOnLanesAreTheScalarFractions)
{
    if (!vectorKernel())
        GTEST_SKIP() << "no vector path on this CPU or with ZEVOK_KERNEL=x87";
    const struct Row {
        const char *name;
        int power;
        double re, dre, im;
        int n, limit;
    } rows[] = {
        { "x2 through the set", 2, -2.5, 0.005, 0.3, 801, 599 },
        { "x2 seahorse, low limit", 2, -0.75, 1.25e-5, 0.1, 801, 60 },
        { "x2 escaping at once, odd length", 2, 2.5, 0.37, -1.7, 37, 99 },
        { "x2 too large to square", 2, 1e154, 3e153, 1.2e154, 45, 99 },
        { "x4 through the set", 4, -2.0, 0.005, 0.4, 801, 599 },
        { "x4 a short row", 4, -0.45, 1e-3, 0.73, 13, 300 },
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<double> re(std::size_t(r.n));
        for (int c = 0; c < r.n; ++c)
            re[std::size_t(c)] = r.re + c * r.dre;
        std::vector<std::int32_t> counts(re.size());
        std::vector<EscapePoint> at(re.size(), EscapePoint { 0, 0 });
        if (r.power == 2)
            escapeRow<2>(re.data(), r.n, r.im, r.limit, counts.data(), at.data());
        else
            escapeRow<4>(re.data(), r.n, r.im, r.limit, counts.data(), at.data());
        std::vector<float> lanes(re.size(), -1), scalar(re.size(), -2);
        const auto both = [&](auto power) {
            constexpr int P = decltype(power)::value;
            smoothRow<P>(counts.data(), at.data(), re.data(), r.im, r.n, r.limit, lanes.data());
            smoothRowScalar<P>(
                counts.data(), at.data(), re.data(), r.im, r.n, r.limit, scalar.data());
        };
        r.power == 2 ? both(std::integral_constant<int, 2> {})
                     : both(std::integral_constant<int, 4> {});
        int inside = 0, escaped = 0;
        for (int c = 0; c < r.n; ++c) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(lanes[std::size_t(c)]),
                std::bit_cast<std::uint32_t>(scalar[std::size_t(c)]))
                << "cell " << c << ": " << lanes[std::size_t(c)] << " " << scalar[std::size_t(c)];
            (counts[std::size_t(c)] > r.limit ? inside : escaped) += 1;
        }
        EXPECT_GT(escaped, 0);
    }
}

TEST(Colouring, DesignedGradientKeepsItsColoursForEveryLimit)
{
    const GradientTable g = blendTable(195, 137, 201, 57, 92, 19);
    for (int limit : { 1, 2, 98, 99, 400, 599 }) {
        SCOPED_TRACE(limit);
        const ColourMap plain(Colouring {}, g, limit);
        for (int j = 1; j <= limit + 1; ++j)
            ASSERT_EQ(plain.pixel(j, 0.7f), Bitmap::toNative(g[std::size_t(colorIndex(j, limit))]))
                << j;
        // Smooth or not, a point at the limit keeps the inside colour.
        const ColourMap smooth(Colouring { std::nullopt, true }, g, limit);
        EXPECT_EQ(smooth.pixel(limit + 1, 0.5f), Bitmap::toNative(g[600]));
    }
}

TEST(Colouring, DeepLimitsCycleThroughTheGradient)
{
    GradientTable g {};
    for (int i = 0; i < GradientSize; ++i)
        g[std::size_t(i)] = rgbColor(i & 0xFF, i >> 8, 7);
    const int limit = 100000;
    const ColourMap m(Colouring {}, g, limit);
    const struct {
        int count, entry;
    } cases[] = { { 1, 0 }, { 2, 1 }, { 599, 599 }, { 600, 1 }, { 1198, 599 }, { 1199, 1 },
        { 99999, 1 + (99999 - 600) % 599 }, { limit + 1, 600 } };
    for (const auto &c : cases)
        EXPECT_EQ(m.entryColour(c.count), g[std::size_t(c.entry)]) << c.count;
    EXPECT_EQ(m.pixel(limit + 1, 0), Bitmap::toNative(g[600]));
}

Palette blackToWhite(double density)
{
    Palette p;
    p.stops = { { 0, 0, 0, 0 }, { 0.5, 255, 255, 255 } };
    p.density = density;
    return p;
}

TEST(Colouring, SmoothMixesNeighbouringEntriesInLinearLight)
{
    // Counts 1 and 2 are black and white.
    const ColourMap m(Colouring { blackToWhite(2), true }, GradientTable {}, 99);
    const struct {
        int count;
        float fraction;
        int grey;
    } cases[] = {
        { 1, 0.0f, 0 },
        { 1, 0.5f, 188 }, // half the light of white is #BCBCBC, not the 128 of a byte mix
        { 1, 0.25f, 137 }, { 1, 1.0f, 255 }, // nu = 2: count 2's own colour
        { 2, 0.5f, 188 }, // and back towards count 3, black again
        { 1, -3.0f, 0 }, // below count 1: count 1's colour
        { 99, 0.5f, 0 }, // from the last escaped count on: that count's colour (99: black)
    };
    for (const auto &c : cases) {
        const std::uint32_t px = m.pixel(c.count, c.fraction);
        EXPECT_EQ(px, 0xFF000000u | std::uint32_t(c.grey) * 0x010101u)
            << c.count << " + " << c.fraction;
    }
    EXPECT_EQ(m.pixel(100, 0.5f), 0xFF000000u); // the inside: the palette's black
}

TEST(Colouring, LinearLightRoundTripsEveryByte)
{
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(byteOfLinear(linearOfByte(b)), b);
}

// Along a line of cells across many band edges, smooth colours never step further than two
// neighbouring entries of the palette do, where plain colours jump from band to band.
TEST(Colouring, SmoothColoursRunOnAcrossBandEdges)
{
    struct Case {
        const char *name;
        Colouring colouring;
        int limit;
    };
    std::vector<Case> cases = { { "designed", { std::nullopt, true }, 40 } };
    for (const char *name : { "Classic", "Fire" }) {
        Palette p = *findShippedPalette(name);
        p.density = 6; // a few counts a pass: every band edge is a large step
        cases.push_back({ name, { p, true }, 599 });
    }
    const GradientTable g = blendTable(0, 0, 0, 255, 255, 255);
    const auto step = [](std::uint32_t a, std::uint32_t b) {
        int most = 0;
        for (int shift : { 0, 8, 16 })
            most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
        return most;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ColourMap m(c.colouring, g, c.limit);
        Colouring plainColouring = c.colouring;
        plainColouring.smooth = false;
        const ColourMap plain(plainColouring, g, c.limit);
        // Lines that keep off the set, where neighbouring cells differ in nu by far less than
        // one count (next to the set nu itself jumps between cells).
        const struct Line {
            const char *name;
            int power;
            double re, im, dre, dim;
        } lines[] = { { "x2 up from the top of the set", 2, -0.1, 1.12, 0, 1e-4 },
            { "x2 right of the cusp", 2, 0.35, 0, 1e-4, 0 },
            { "x4 right of the set", 4, 0.66, 0, 1e-4, 0 } };
        for (const Line &line : lines) {
            SCOPED_TRACE(line.name);
            std::uint32_t last = 0, lastPlain = 0;
            int edges = 0, lastCount = -1, worst = 0, worstPlain = 0, entryStep = 0;
            for (int i = 0; i < 20000; ++i) {
                const double re = line.re + i * line.dre, im = line.im + i * line.dim;
                double x, y;
                const int n = line.power == 2 ? escapeCountAndPair<2>(re, im, c.limit, x, y)
                                              : escapeCountAndPair<4>(re, im, c.limit, x, y);
                const float f = line.power == 2 ? smoothFraction<2>(x, y, re, im)
                                                : smoothFraction<4>(x, y, re, im);
                const std::uint32_t px = m.pixel(n, f), pp = plain.pixel(n, 0);
                // Pairs with a point at the limit take the inside colour: no band edge.
                if (n <= c.limit && lastCount >= 0 && lastCount <= c.limit) {
                    for (int k = std::max(1, std::min(n, lastCount) - 1);
                         k <= std::max(n, lastCount) + 1; ++k)
                        entryStep = std::max(entryStep,
                            step(Bitmap::toNative(m.entryColour(k)),
                                Bitmap::toNative(m.entryColour(k + 1))));
                    worst = std::max(worst, step(px, last));
                    worstPlain = std::max(worstPlain, step(pp, lastPlain));
                    edges += n != lastCount;
                }
                last = px;
                lastPlain = pp;
                lastCount = n;
            }
            EXPECT_GE(edges, 3);
            EXPECT_LE(worst, entryStep);
            // The line is fine enough that the smooth steps are a small part of one band's.
            EXPECT_LT(worst * 4, worstPlain);
        }
    }
}

void renderDefault(Fixture &f, int function)
{
    f.e.setFunction(function);
    f.e.setView(*f.e.defaultView(function));
    f.e.setLimit(600);
    f.e.renderOrStop();
}

// The map is the count's alone: smooth colouring and palettes change pixels, never a count.
TEST(ExplorerColours, MapsAreTheSameWithAndWithoutSmoothColours)
{
    for (int threads : RenderThreadCounts) {
        for (int function : { 0, 1 }) {
            SCOPED_TRACE(std::to_string(function) + " threads " + std::to_string(threads));
            Fixture plain(threads), smooth(threads);
            smooth.e.setColouring({ *findShippedPalette("Classic"), true });
            renderDefault(plain, function);
            renderDefault(smooth, function);
            EXPECT_TRUE(plain.state.iterationMap == smooth.state.iterationMap);
            EXPECT_FALSE(plain.state.Image1 == smooth.state.Image1);
            EXPECT_EQ(plain.rec.logLines, smooth.rec.logLines);
        }
    }
}

// Recolouring takes the stored counts only: turning smooth colours on after a render gives the
// picture a render with them on gives, and turning them off again gives back the plain one.
TEST(ExplorerColours, RecolouringEqualsRenderingWithTheColours)
{
    for (int function : { 0, 1 }) {
        SCOPED_TRACE(function);
        const Colouring fire { *findShippedPalette("Fire"), true };
        Fixture rendered(0), recoloured(0);
        rendered.e.setColouring(fire);
        renderDefault(rendered, function);
        renderDefault(recoloured, function);
        const Bitmap plainPicture = [&] {
            Bitmap b(PictureWidth, PictureHeight);
            b.copyFrom(recoloured.state.Image1);
            return b;
        }();
        const IterationMap before = recoloured.state.iterationMap;
        const std::size_t logLines = recoloured.rec.logLines.size();
        recoloured.e.setColouring(fire);
        EXPECT_TRUE(recoloured.state.iterationMap == before);
        EXPECT_EQ(recoloured.rec.logLines.size(), logLines); // nothing rendered
        EXPECT_TRUE(recoloured.state.Image1 == rendered.state.Image1);
        recoloured.e.setColouring({});
        EXPECT_TRUE(recoloured.state.Image1 == plainPicture);
    }
}

// A render's colours are kept for the next one: after the gradient, the limit or the palette
// changed in between, the next render must show the colours made afresh, not the kept ones.
TEST(ExplorerColours, ARenderAfterTheColoursChangedShowsTheNewOnes)
{
    Fixture f(0);
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        f.e.render();
        const ColourMap fresh(f.state.colouring, f.state.gradientTable, f.state.maxIteration);
        Bitmap expected(PictureWidth, PictureHeight);
        colourMap(f.state.iterationMap, f.state.fractions.data(), fresh, expected);
        EXPECT_TRUE(expected == f.state.Image1);
    };
    f.e.setLimit(600);
    f.e.setColouring({ std::nullopt, true });
    check("first");
    check("the same again");
    f.e.setGradient(blendTable(0, 0, 80, 255, 200, 0));
    check("gradient");
    f.e.setLimit(300);
    check("limit");
    Palette slow = *findShippedPalette("Classic");
    slow.density = 900;
    f.e.setColouring({ slow, true });
    check("palette");
    slow.density = 700;
    f.e.setColouring({ slow, true });
    check("density");
}

// Smooth colours turned on during the first render: the rows already made need their
// fractions too, or the next recolouring shows them in plain bands.
TEST(ExplorerColours, SmoothTurnedOnDuringTheFirstRenderKeepsEveryRowsFractions)
{
    const Colouring fire { *findShippedPalette("Fire"), true };
    Fixture fromStart(1), toggled(1);
    fromStart.e.setColouring(fire);
    renderDefault(fromStart, 0);
    ASSERT_TRUE(toggled.e.viewHistory().empty());
    toggled.onPump = [&toggled, &fire](int n) {
        if (n == 300)
            toggled.e.setColouring(fire);
    };
    renderDefault(toggled, 0);
    ASSERT_TRUE(toggled.state.iterationMap == fromStart.state.iterationMap);
    ASSERT_EQ(toggled.state.fractions.size(), fromStart.state.fractions.size());
    // Made from the orbit again, not from the kernel's escape point: equal to rounding.
    int escaped = 0;
    float worst = 0;
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            const std::int32_t n = fromStart.state.iterationMap[x][y];
            if (n < 1 || n > fromStart.state.maxIteration)
                continue;
            const std::size_t i = std::size_t(y) * MapWidth + std::size_t(x);
            worst = std::max(
                worst, std::abs(toggled.state.fractions[i] - fromStart.state.fractions[i]));
            ++escaped;
        }
    EXPECT_GT(escaped, 100000);
    EXPECT_LT(worst, 1e-4f);
}

} // namespace

namespace {

// A picture of the window's size is the window's picture, colours and all; a supersampled
// one has the same counts with colours or without.
TEST(PictureColours, PicturesTakeTheWindowsColours)
{
    const Colouring colourings[] = {
        { *findShippedPalette("Fire"), true },
        { *findShippedPalette("Classic"), false },
        { std::nullopt, true },
    };
    for (const Colouring &c : colourings) {
        for (int function : { 0, 1 }) {
            SCOPED_TRACE(std::string(c.palette ? c.palette->name : "designed")
                + (c.smooth ? " smooth " : " ") + std::to_string(function));
            Fixture window(0);
            window.e.setColouring(c);
            renderDefault(window, function);
            PictureRequest r;
            r.functionIndex = function;
            r.view = window.state.thisIteration;
            r.maxIteration = window.state.maxIteration;
            r.gradient = window.state.gradientTable;
            r.colouring = c;
            PictureRows rows(r);
            rows.begin(true);
            int differentRows = 0;
            for (int y = 0; y < PictureHeight; ++y) {
                const std::uint32_t *row = rows.next();
                differentRows += !std::equal(row, row + PictureWidth, window.state.Image1.row(y));
            }
            EXPECT_EQ(differentRows, 0);

            const auto gridCounts = [&](const Colouring &colours) {
                PictureRequest s = r;
                s.width = 40;
                s.height = 30;
                s.supersample = 3;
                s.colouring = colours;
                std::vector<std::int32_t> all;
                PictureRows grid(s);
                grid.onCounts = [&](int, const std::int32_t *counts) {
                    all.insert(all.end(), counts, counts + 3 * 40 + 1);
                };
                grid.begin(false);
                while (grid.next()) { }
                return all;
            };
            EXPECT_EQ(gridCounts(c), gridCounts({}));
        }
    }
}

} // namespace
