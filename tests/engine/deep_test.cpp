#include "deep/real.h"
#include "deep/rows.h"
#include "deep/view.h"
#include "deep_judge.h"
#include "gradient.h"
#include "picture.h"
#include "recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace zevok::deep;
using namespace zevok::deep::testing;

namespace {

TEST(DeepReal, ReadsDecimalTextAndGivesItBack)
{
    struct Case {
        const char *text;
        bool valid;
        const char *back; // at 200 bits, 30 digits; nullptr for an invalid text
    };
    const Case cases[] = {
        { "-0.743643887037158704752191506114774", true, "-7.43643887037158704752191506115e-1" },
        { "1e-1000", true, "1.00000000000000000000000000000e-1000" },
        { "+.5E3", true, "5.00000000000000000000000000000e2" },
        { "7", true, "7.00000000000000000000000000000" },
        { "", false, nullptr },
        { "inf", false, nullptr },
        { "nan", false, nullptr },
        { "0x10", false, nullptr },
        { " 1", false, nullptr },
        { "1e", false, nullptr },
        { "1.2.3", false, nullptr },
        { ".", false, nullptr },
        { "1e99999999999999999999", false, nullptr },
    };
    for (const Case &c : cases) {
        const auto r = Real::parse(c.text, 200);
        ASSERT_EQ(r.has_value(), c.valid) << c.text;
        if (r) {
            EXPECT_EQ(r->toText(30), c.back) << c.text;
        }
    }
    // Shortest text that reads back as the same value.
    const auto r = Real::parse("0.1", 64);
    ASSERT_TRUE(r);
    EXPECT_EQ(Real::parse(r->toText(), 64).value(), *r);
}

TEST(DeepView, ParsesAtThePrecisionTheSpacingNeeds)
{
    std::string why;
    auto v = DeepView::parse("-1.5", "0.25", "1e-1000", &why);
    ASSERT_TRUE(v) << why;
    EXPECT_GT(v->re.precision(), 3322); // 1e-1000 is 2^-3322
    EXPECT_FALSE(DeepView::parse("1", "2", "0", &why));
    EXPECT_EQ(why, "the pixel spacing is not positive");
    EXPECT_FALSE(DeepView::parse("1", "x", "1e-5", &why));
    EXPECT_EQ(why, "the centre is not two decimal numbers");
    EXPECT_FALSE(DeepView::parse("1", "2", "-1e-5", &why));
}

TEST(DeepView, RefusesSpacingsPastTheFinestWithTheReason)
{
    const char *const finer = "the pixel spacing is finer than the finest, 1e-4900";
    const char *const notPositive = "the pixel spacing is not positive";
    const struct {
        const char *pixel;
        const char *why; // empty: read
    } cases[] = {
        { "1e-4900", "" },
        { "0.0000000000000000000000000000001e-4868", "" },
        { "1.00000000000000000000000000000000000000000000000001e-4900", "" },
        { "9.9999999999999999999999999999999999999999999999999e-4901", finer },
        { "1e-4901", finer },
        { "1e-9999999", finer },
        { "1e-999999999", finer }, // past MPFR's exponent range
        { "1e-99999999999999999999", finer },
        { "-1e-999999999", notPositive },
        { "0e-999999999", notPositive },
        { "-0", notPositive },
        { "1e99999999999999999999", "the pixel spacing is too large" },
        { "1e-49OO", "the pixel spacing is not a decimal number" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pixel);
        std::string why;
        const auto v = DeepView::parse("0", "1", c.pixel, &why);
        EXPECT_EQ(v.has_value(), *c.why == 0);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(DeepView::tooFine(std::string_view(c.pixel)), c.why == finer);
        if (v) {
            EXPECT_FALSE(DeepView::tooFine(v->pixel));
        }
    }
    // A request finer than the finest is refused too, however it was made; a click's view of
    // spacing 0 is not.
    DeepRequest r;
    r.view = DeepView::parse("0", "1", "1e-4900").value();
    EXPECT_EQ(deepRequestFault(r), nullptr);
    r.view.pixel /= 2;
    EXPECT_STREQ(deepRequestFault(r), finer);
    r.view.pixel = Real(0.0L, 64);
    EXPECT_EQ(deepRequestFault(r), nullptr);
}

// A small grid's sampled cells against the MPFR judge.
struct DeepCase {
    const char *name;
    int functionIndex;
    const char *re, *im, *pixel;
    int maxIteration;
    int width, height, step;
};

class DeepCounts : public ::testing::TestWithParam<DeepCase> { };

TEST_P(DeepCounts, MatchTheMpfrLoop)
{
    const DeepCase &c = GetParam();
    DeepRequest r;
    r.functionIndex = c.functionIndex;
    r.view = DeepView::parse(c.re, c.im, c.pixel).value();
    r.width = c.width;
    r.height = c.height;
    r.maxIteration = c.maxIteration;
    r.threads = 4;
    const auto grid = renderGrid(r);
    const Verdict v = judge(r, grid, c.step);
    ASSERT_GT(v.decided, 0);
    EXPECT_GE(v.equal * 1000, v.decided * 999) << v.equal << " of " << v.decided;
    EXPECT_LE(v.worst, 1);
    // Not one colour: the view shows structure.
    int lo = grid[0][0], hi = lo;
    for (const auto &row : grid)
        for (int n : row)
            lo = std::min(lo, n), hi = std::max(hi, n);
    EXPECT_LT(lo, hi);
}

INSTANTIATE_TEST_SUITE_P(Views, DeepCounts,
    ::testing::Values(
        DeepCase { "i_1e20", 0, "2e-19", "1.0000000000000000001", "1e-20", 1000, 48, 36, 3 },
        DeepCase { "i_1e100", 0, "0", "1",
            "1e-100", 3000, 48, 36, 3 },
        DeepCase { "i_1e300", 0, "1e-299", "1", "1e-300",
            3000, 32, 24, 4 },
        DeepCase { "i_1e1000", 0, "1e-998", "1", "1e-1000", 4000, 16, 12, 4 },
        DeepCase { "i_1e4900_the_finest", 0, "0", "1", "1e-4900", 20000, 8, 6, 4 },
        DeepCase { "z4_tip_1e60", 1,
            "-1.259921049894873164767210607278228350570251464701507980081975112155299676513959",
            "0", "1e-60", 2000, 48, 36, 3 }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

// Minibrots of periods near 1000 and 3000: the reference is the nucleus of one (stored for one
// period), the other's cells lose their deltas against it unless they rebase.
TEST(DeepRebasing, KeepsAViewWithTwoMinibrotsRight)
{
    DeepRequest r;
    r.view = DeepView::parse("-0.743643887037151", "0.131825904205330", "1e-15").value();
    r.width = 160;
    r.height = 120;
    r.maxIteration = 20000;
    r.threads = 4;
    {
        DeepRowSource source(r, true);
        EXPECT_TRUE(source.reference().periodic());
        EXPECT_GE(source.reference().length(), 998);
    }
    const auto grid = renderGrid(r);
    const Verdict v = judge(r, grid, 6);
    EXPECT_GE(v.equal * 1000, v.decided * 999) << v.equal << " of " << v.decided;
    EXPECT_LE(v.worst, 1);

    // The view does show the glitch: without rebasing, blocks of counts go wrong.
    DeepRowSource::disableRebasingForTests(true);
    const auto glitched = renderGrid(r);
    DeepRowSource::disableRebasingForTests(false);
    const Verdict g = judge(r, glitched, 6);
    EXPECT_GT(g.worst, 1);
}

// BLA skips steps only where it changes nothing: the same counts as the plain perturbation.
TEST(DeepBla, GivesThePlainPerturbationsCounts)
{
    struct Case {
        int functionIndex;
        const char *re, *im, *pixel;
        int maxIteration;
    };
    const Case cases[] = {
        { 0, "0", "1", "1e-100", 3000 },
        { 0, "1e-299", "1", "1e-300", 3000 },
        { 0, "-0.743643887037151", "0.131825904205330", "1e-15", 20000 },
        { 1, "-1.259921049894873164767210607278228350570251464701507980081975112155299676513959",
            "0", "1e-60", 2000 },
    };
    for (const Case &c : cases) {
        DeepRequest r;
        r.functionIndex = c.functionIndex;
        r.view = DeepView::parse(c.re, c.im, c.pixel).value();
        r.width = 96;
        r.height = 72;
        r.maxIteration = c.maxIteration;
        r.threads = 4;
        {
            DeepRowSource source(r, true);
            EXPECT_GT(source.blaBytes(), 0u) << c.pixel;
        }
        const auto withBla = renderGrid(r);
        DeepRowSource::disableBlaForTests(true);
        const auto plain = renderGrid(r);
        DeepRowSource::disableBlaForTests(false);
        // Where they differ, the judge must leave the cell undecided (a cell on a Misiurewicz
        // point itself, whose count any rounding changes).
        int differ = 0, decidedDiffer = 0;
        for (std::size_t j = 0; j < plain.size(); ++j)
            for (std::size_t i = 0; i < plain[j].size(); ++i)
                if (withBla[j][i] != plain[j][i]) {
                    ++differ;
                    decidedDiffer += decidedCount(r, int(i), int(j)).has_value();
                }
        EXPECT_EQ(decidedDiffer, 0) << c.re << " " << c.pixel;
        EXPECT_LE(differ, 2) << c.re << " " << c.pixel;
    }
}

// The AVX2 lanes against the scalar kernel, every cell bit for bit: counts and z at escape,
// on views that take each unusual move (rebases, BLA runs, the reference's end, the limit,
// inside cells) and on rows narrower than the lanes. The scalar kernel ends a cell whose moves
// come back to a state as inside, the lanes step it to the limit: the period-3 minibrot's
// inside shows that this changes no count.
TEST(DeepLanes, GiveTheScalarKernelsCountsAndEscapeValues)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2: the scalar kernel is the only one";
    struct Case {
        int functionIndex;
        const char *re, *im, *pixel;
        int maxIteration, width, height;
    };
    const Case cases[] = {
        { 0, "-0.743643887037151", "0.131825904205330", "1e-15", 20000, 96, 72 },
        { 0, "0", "1", "1e-100", 3000, 64, 48 },
        { 0, "-0.75", "0.01", "1e-3", 400, 40, 30 },
        { 0, "-0.75", "0.01", "1e-3", 400, 4, 3 },
        { 1, "-1.259921049894873164767210607278228350570251464701507980081975112155299676513959",
            "0", "1e-60", 2000, 64, 48 },
        { 1, "0.3", "0.55", "2e-4", 1000, 50, 40 },
        { 0, "-1.7548776662466927", "0", "1e-3", 20000, 48, 36 },
    };
    struct Grid {
        std::vector<std::int32_t> counts;
        std::vector<double> z;
    };
    const auto render = [](const DeepRequest &r) {
        DeepRowSource source(r, true, {}, true);
        Grid g;
        for (int k = 0; k < source.rows(); ++k) {
            const std::int32_t *row = source.row(k);
            g.counts.insert(g.counts.end(), row, row + source.columns());
            g.z.insert(g.z.end(), source.escapeValues(),
                source.escapeValues() + 2 * source.columns());
        }
        return g;
    };
    for (const Case &c : cases) {
        DeepRequest r;
        r.functionIndex = c.functionIndex;
        r.view = DeepView::parse(c.re, c.im, c.pixel).value();
        r.width = c.width;
        r.height = c.height;
        r.maxIteration = c.maxIteration;
        r.threads = 4;
        const Grid lanes = render(r);
        DeepRowSource::disableVectorsForTests(true);
        const Grid scalar = render(r);
        DeepRowSource::disableVectorsForTests(false);
        ASSERT_EQ(lanes.counts.size(), scalar.counts.size());
        int differ = 0, inside = 0;
        for (std::size_t i = 0; i < lanes.counts.size(); ++i) {
            differ += lanes.counts[i] != scalar.counts[i]
                || std::memcmp(&lanes.z[2 * i], &scalar.z[2 * i], 2 * sizeof(double)) != 0;
            inside += scalar.counts[i] > c.maxIteration;
        }
        EXPECT_EQ(differ, 0) << c.re << " " << c.pixel << " " << c.width;
        if (c.width == 40 || c.width == 48) {
            EXPECT_GT(inside, 0); // the limit's move is taken
        }
    }
}

// A state is the reference's step and both parts of the delta. Centred on 0, the reference is
// the period-1 nucleus and dz is z itself: c = 0.5 + 0.5i goes 0.5 + 0.5i, 0.5 + i (the same
// step and Re dz, another Im dz), ... and escapes at step 5; taking it for a cycle would make
// it inside. The scalar kernel compares every move's state, so it meets that pair; the lanes
// compare from the second move on. Both kernels, every cell, against the judge.
TEST(DeepCycles, TellStatesApartByEachPartOfTheDelta)
{
    DeepRequest r;
    r.view = DeepView::parse("0", "0", "0.5").value();
    r.width = 2;
    r.height = 2;
    r.maxIteration = 100;
    r.threads = 1;
    for (bool vectors : { true, false }) {
        DeepRowSource::disableVectorsForTests(!vectors);
        const auto grid = renderGrid(r);
        DeepRowSource::disableVectorsForTests(false);
        EXPECT_EQ(grid[0][2], 5) << "vectors " << vectors;
        const Verdict v = judge(r, grid, 1);
        EXPECT_EQ(v.decided, 9);
        EXPECT_EQ(v.equal, v.decided) << "vectors " << vectors;
    }
}

// Memory: an orbit is refused when what it stores would outgrow half the memory, not for the
// limit alone: one that comes back to 0 (stored for one period) or escapes is kept at a limit
// whose longest orbit would not fit.
TEST(DeepReference, IsRefusedWhenWhatItStoresWouldNotFit)
{
    ReferenceOrbit::setMemoryLimitForTests(std::uint64_t(16) << 20);
    struct Case {
        const char *re, *im;
        bool kept;
    };
    const Case cases[] = {
        { "0.25", "0", false }, // the cusp: the orbit neither escapes nor comes back to 0
        { "-0.743643887037151", "0.131825904205330", true }, // a nucleus in the view
        { "-0.75", "0.1", true }, // escapes
    };
    for (const Case &c : cases) {
        DeepRequest r;
        r.view = DeepView::parse(c.re, c.im, "1e-30").value();
        r.width = r.height = 4;
        r.maxIteration = 1000000000; // 16 GB of orbit at most, against a budget of 8 MB
        try {
            DeepRowSource source(r, true);
            EXPECT_TRUE(c.kept) << c.re << ": not refused";
            EXPECT_LT(source.reference().length(), 10000) << c.re;
            EXPECT_NE(source.row(0), nullptr);
        } catch (const DeepError &e) {
            EXPECT_FALSE(c.kept) << c.re << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("more than half of the memory"), std::string::npos)
                << e.what();
        }
    }
    ReferenceOrbit::setMemoryLimitForTests(0);
}

// A nucleus in the view is found at every depth down to the finest spacing, so the orbit is
// stored for its period: a pixel's square underflows a long double past about 1e-2466.
TEST(DeepReference, FindsTheNucleusDownToTheFinestSpacing)
{
    for (const char *pixel : { "1e-30", "1e-2000", "1e-3000", "1e-4900" }) {
        DeepRequest r;
        r.view = DeepView::parse("0", "0", pixel).value();
        r.width = r.height = 4;
        r.maxIteration = 1000000;
        DeepRowSource source(r, true);
        EXPECT_TRUE(source.reference().periodic()) << pixel;
        EXPECT_LT(source.reference().length(), 10) << pixel;
    }
}

// Stop: the reference orbit and the wait for rows pump, and a pump that says stop ends them.
TEST(DeepStop, EndsTheReferenceOrbitAndTheRows)
{
    DeepRequest r;
    // Inside the main cardioid: the orbit runs to the limit, a few seconds of MPFR.
    r.view = DeepView::parse("-0.1", "0.1", "1e-300").value();
    r.width = r.height = 4;
    r.maxIteration = 50000000;
    int pumps = 0;
    double lastShare = -1;
    DeepHooks hooks;
    hooks.referenceProgress = [&lastShare](double s) { lastShare = s; };
    hooks.pump = [&pumps] { return ++pumps < 3; };
    EXPECT_THROW(DeepRowSource(r, true, hooks), DeepStopped);
    EXPECT_EQ(pumps, 3);
    EXPECT_GT(lastShare, 0);
    EXPECT_LT(lastShare, 1);

    // The rows: the reference (the nucleus 0, of period 1) is ready at once; the first row
    // holds c = 1/4, the cusp, whose orbit creeps to 1/2 and neither escapes nor repeats
    // within a limit of 10^8.
    r.view = DeepView::parse("0.125", "-0.125", "0.0625").value();
    r.maxIteration = 100000000;
    pumps = 0;
    hooks.pump = [&pumps] { return ++pumps < 3; };
    DeepRowSource source(r, true, hooks);
    EXPECT_EQ(source.row(0), nullptr);
    EXPECT_EQ(pumps, 3);
}

TEST(DeepColours, CycleAbove599AndKeepTheExactRuleBelow)
{
    struct Case {
        long count, maxIteration;
        int entry;
    };
    const Case cases[] = {
        { 1, 99, 0 }, { 50, 99, zevok::colorIndex(50, 99) }, { 100, 99, 600 }, // the exact rule
        { 599, 599, zevok::colorIndex(599, 599) }, { 600, 599, 600 },
        { 1, 1000000, 0 }, { 599, 1000000, 599 }, // up to 599: the rule at 599
        { 600, 1000000, 1 }, { 1198, 1000000, 599 }, { 1199, 1000000, 1 }, // then the cycle
        { 1000001, 1000000, 600 }, // the inside
    };
    for (const Case &c : cases)
        EXPECT_EQ(zevok::cycledColorIndex(c.count, c.maxIteration), c.entry)
            << c.count << " of " << c.maxIteration;
}

// A deep picture's grid is the deep rows of its (N W + 1) x (N H + 1) points at pixel / N, and
// each pixel the mean of its samples' cycled colours.
TEST(DeepPicture, TakesItsGridFromTheDeepRows)
{
    zevok::PictureRequest p;
    p.width = 8;
    p.height = 6;
    p.supersample = 2;
    p.maxIteration = 2000;
    p.threads = 2;
    for (int i = 0; i < zevok::GradientSize; ++i)
        p.gradient[std::size_t(i)] = zevok::rgbColor(i % 256, i / 3 % 256, 255 - i % 256);
    p.deep = DeepView::parse("0", "1", "1e-50").value();
    zevok::PictureRows rows(p);
    std::vector<std::vector<std::int32_t>> grid(13);
    rows.onCounts = [&grid](int fromTop, const std::int32_t *c) {
        grid[std::size_t(fromTop)].assign(c, c + 17);
    };
    double told = -1;
    rows.onDeepProgress = [&told](double s) { told = s; };
    rows.begin(true);
    std::vector<std::vector<std::uint32_t>> pixels;
    while (const std::uint32_t *px = rows.next())
        pixels.emplace_back(px, px + 8);
    ASSERT_EQ(pixels.size(), 6u);
    EXPECT_EQ(told, 1.0);

    DeepRequest r;
    r.view = DeepView::parse("0", "1", "5e-51").value();
    r.width = 16;
    r.height = 12;
    r.maxIteration = 2000;
    EXPECT_EQ(grid, renderGrid(r));
    // Pixel (3, 2): its four samples' colours, channel by channel.
    unsigned sum[3] = {};
    for (int j = 4; j < 6; ++j)
        for (int i = 6; i < 8; ++i) {
            const zevok::TColor c = p.gradient[std::size_t(
                zevok::cycledColorIndex(grid[std::size_t(j)][std::size_t(i)], 2000))];
            sum[0] += unsigned(zevok::redOf(c));
            sum[1] += unsigned(zevok::greenOf(c));
            sum[2] += unsigned(zevok::blueOf(c));
        }
    const std::uint32_t px = pixels[2][3];
    const auto mean = [](unsigned s) { return (s + 2 - (s % 4 == 2 && (s / 4) % 2 == 0)) / 4; };
    EXPECT_EQ(px >> 16 & 0xFF, mean(sum[0]));
    EXPECT_EQ(px >> 8 & 0xFF, mean(sum[1]));
    EXPECT_EQ(px & 0xFF, mean(sum[2]));
}

// The window's map from a deep view: the deep rows of 801 x 601 cells, coloured in cycles; a
// Stop at the first pump or in the middle of the rows puts back the picture and map that were
// there.
TEST(DeepExplorer, RendersTheMapAndStopsPuttingBackWhatWasThere)
{
    Fixture f(4);
    f.e.setFunction(0);
    f.e.setView(*f.e.defaultView(0));
    f.e.renderOrStop();
    const zevok::IterationMap before = f.state.iterationMap;
    const zevok::Bitmap picture = f.state.Image1;

    const DeepView view = DeepView::parse("0", "1", "1e-50").value();
    f.e.setDeep(true);
    f.e.setDeepView(view);
    f.e.setDeepLimit(5000);
    for (int stopAt : { 1, 40 }) {
        f.pumps = 0;
        f.onPump = [&f, stopAt](int n) {
            if (n == stopAt)
                f.e.stop();
        };
        f.e.render();
        EXPECT_TRUE(f.state.iterationMap == before) << stopAt;
        EXPECT_TRUE(f.state.Image1 == picture) << stopAt;
        EXPECT_EQ(f.rec.readouts[zevok::Readout::Percentage], "Process Stopped");
    }

    f.onPump = [](int) {};
    f.e.render();
    DeepRequest r;
    r.view = view;
    r.maxIteration = 5000;
    const auto grid = renderGrid(r);
    int differ = 0, colours = 0;
    for (int j = 0; j < 601; ++j)
        for (int i = 0; i < 801; ++i) {
            differ += f.state.iterationMap[i][j] != grid[std::size_t(j)][std::size_t(i)];
            if (i < 800 && j < 600)
                colours += f.state.Image1.pixel(i, j)
                    != f.state.gradientTable[std::size_t(
                        zevok::cycledColorIndex(grid[std::size_t(j)][std::size_t(i)], 5000))];
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(colours, 0);
    EXPECT_FALSE(f.state.iterationMap == before);
}

// z at escape, for smooth colouring: beside the same counts, each escaped cell's z has just
// passed |z| = 2 (one step from inside the disk), an inside cell's is (0, 0); as the MPFR loop
// gives it, to the float's precision.
TEST(DeepRows, GiveZAtEscapeWhenAsked)
{
    DeepRequest r;
    r.view = DeepView::parse("-0.75", "0.01", "1e-3").value(); // the neck: inside and out
    r.width = 40;
    r.height = 30;
    r.maxIteration = 400;
    const auto plain = renderGrid(r);
    DeepRowSource source(r, true, {}, true);
    int escaped = 0, inside = 0;
    for (int k = 0; k < source.rows(); ++k) {
        const std::int32_t *counts = source.row(k);
        const double *z = source.escapeValues();
        ASSERT_NE(z, nullptr);
        for (int i = 0; i < source.columns(); ++i) {
            ASSERT_EQ(counts[i], plain[std::size_t(k)][std::size_t(i)]);
            const double m = z[2 * i] * z[2 * i] + z[2 * i + 1] * z[2 * i + 1];
            if (counts[i] > r.maxIteration) {
                EXPECT_EQ(m, 0);
                ++inside;
                continue;
            }
            ++escaped;
            EXPECT_GE(m, 4);
            EXPECT_LT(m, 36);
        }
    }
    EXPECT_GT(escaped, 0);
    EXPECT_GT(inside, 0);
    // An escaped cell of row 4 against MPFR: z at its escape step.
    int e = 0;
    while (plain[4][std::size_t(e)] > r.maxIteration)
        ++e;
    Real re, im;
    const long bits = DeepView::bitsFor(r.view.pixel) + 64;
    cellPoint(r, e, 4, bits, re, im);
    mpfr_t x, y, t;
    mpfr_inits2(bits, x, y, t, nullptr);
    mpfr_set_zero(x, 1);
    mpfr_set_zero(y, 1);
    for (int n = 0; n < plain[4][std::size_t(e)]; ++n) {
        mpfr_mul(t, x, y, MPFR_RNDN);
        mpfr_sqr(x, x, MPFR_RNDN);
        mpfr_fms(x, y, y, x, MPFR_RNDN); // y^2 - x^2
        mpfr_neg(x, x, MPFR_RNDN);
        mpfr_add(x, x, re.raw(), MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(y, t, im.raw(), MPFR_RNDN);
    }
    DeepRowSource again(r, true, {}, true);
    for (int k = 0; k < 4; ++k)
        again.row(k);
    again.row(4);
    EXPECT_NEAR(again.escapeValues()[2 * e], mpfr_get_d(x, MPFR_RNDN), 1e-9);
    EXPECT_NEAR(again.escapeValues()[2 * e + 1], mpfr_get_d(y, MPFR_RNDN), 1e-9);
    mpfr_clears(x, y, t, nullptr);
}
