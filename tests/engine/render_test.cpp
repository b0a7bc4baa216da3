#include "escape.h"
#include "gradient.h"
#include "recorder.h"
#include "render.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

void render(Fixture &f, int function)
{
    f.e.setFunction(function);
    f.e.setView(*f.e.defaultView(function));
    f.e.renderOrStop();
}

TEST(Renderer, DefaultViewCounts)
{
    Fixture f;
    render(f, 0);
    const IterationMap &m = f.e.state().iterationMap;
    EXPECT_EQ(m[500][300], 100); // c close to 0 never escapes
    EXPECT_EQ(m[0][600], 1); // the corner (-2.5, -1.5) escapes at once
    EXPECT_EQ(f.e.state().Image1.pixel(500, 300), f.e.state().gradientTable[600]);
    EXPECT_EQ(f.e.state().Image1.pixel(0, 599), zevok::ExplorerAccess::get_color(f.e, m[0][599]));
}

TEST(Renderer, ExtendedPrecisionIsPinned)
{
    // Plain double arithmetic gives 59 and 92 here.
    Fixture f;
    render(f, 0);
    EXPECT_EQ(f.e.state().iterationMap[118][300], 58);
    EXPECT_EQ(f.e.state().iterationMap[172][300], 93);
    EXPECT_EQ(f.e.state().gradientTable[40], rgbColor(16, 16, 16));
}

// The render places the kernel's counts where the one-point loop puts them: every row of one
// view, sampled rows of the others (the kernel's own tests cover the points themselves).
TEST(Renderer, RowKernelEqualsOnePointLoop)
{
    struct Case {
        const char *name;
        int function;
        TIterationWindow view;
        int maxIteration;
        int rowStep;
    } cases[] = {
        { "x2 default 599", 0, { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 }, 599, 5 },
        { "x4 inside 599", 1, { 0.2, -0.2, 0.15, -0.15, 0.0005, 0.0005 }, 599, 11 },
        { "x2 inside 599", 0, { 0.2, -0.2, 0.15, -0.15, 0.0005, 0.0005 }, 599, 11 },
        { "x4 default 99", 1, { 2, -2, 1.5, -1.5, 0.005, 0.005 }, 99, 1 },
        { "x2 seahorse 300", 0, { -0.74, -0.75, 0.105, 0.0975, 1.25e-5, 1.25e-5 }, 300, 13 },
    };
    for (const auto &c : cases)
        for (int threads : RenderThreadCounts) {
            SCOPED_TRACE(std::string(c.name) + (threads == 1 ? ", one thread" : ", all cores"));
            Fixture f(threads);
            f.e.setFunction(c.function);
            f.e.setView(c.view);
            f.e.setLimit(c.maxIteration + 1);
            f.e.renderOrStop();
            const IterationMap &m = f.e.state().iterationMap;
            double im = c.view.BottomY;
            int mismatches = 0;
            for (int r = 0; r <= 600; ++r) {
                double re = c.view.BottomX;
                for (int x = 0; x <= 800 && (r % c.rowStep == 0 || r == 600); ++x) {
                    const int want = c.function == 0 ? escapeCount<2>(re, im, c.maxIteration)
                                                     : escapeCount<4>(re, im, c.maxIteration);
                    mismatches += m[x][600 - r] != want;
                    re = double((long double)re + c.view.dx);
                }
                im = double((long double)im + c.view.dy);
            }
            EXPECT_EQ(mismatches, 0);
        }
}

TEST(Renderer, ProgressAndLog)
{
    Fixture f;
    f.rec.separator = ',';
    render(f, 0);
    const auto &p = f.rec.progressHistory;
    ASSERT_EQ(p.size(), 601u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 1); // 0.500625 rounds up
    EXPECT_EQ(p[600], 100); // 100.125 rounds down
    EXPECT_EQ(f.rec.readouts[Readout::Percentage], "100");
    long long total = 0;
    for (int x = 0; x < MapWidth; ++x)
        for (int y = 0; y < MapHeight; ++y)
            total += f.e.state().iterationMap[x][y];
    EXPECT_EQ(f.rec.readouts[Readout::Iterations], std::to_string(total));
    const std::vector<std::string> want
        = { "Drawing Mandelbrot2 f(x) = f(x-1)^2 + c", "Top X :1,5", "Top Y :1,5", "Bottom X :-2,5",
              "Bottom Y :-1,5", "P/V acc. X:0,005", "P/V acc. Y:0,005", Explorer::Separator };
    EXPECT_EQ(f.e.state().log, want);
    EXPECT_EQ(f.rec.logLines, want);
}

TEST(Renderer, StopAfterFirstRowBothFunctions)
{
    for (int function : { 0, 1 }) {
        SCOPED_TRACE(function);
        Fixture f;
        f.onPump = [&](int n) {
            if (n == 1)
                f.e.renderOrStop();
        };
        render(f, function);
        EXPECT_EQ(f.pumps, 1); // no row after the stop pumps
        EXPECT_EQ(f.e.state().log.size(), 8u);
        EXPECT_EQ(f.e.state().log[0],
            function == 0 ? "Drawing Mandelbrot2 f(x) = f(x-1)^2 + c"
                          : "Drawing Mandelbrot4 f(x) = f(x-1)^4 + c");
        EXPECT_EQ(f.rec.readouts[Readout::Percentage], "Process Stopped");
        EXPECT_EQ(f.rec.readouts[Readout::Iterations], "Process Stopped");
        EXPECT_EQ(f.rec.progress, 0);
    }
}

TEST(Renderer, LimitOneUsesOnlyTheEnds)
{
    Fixture f;
    f.e.setLimit(1 + 1);
    render(f, 0);
    for (int x = 0; x < 800; ++x)
        for (int y = 0; y < 600; ++y) {
            const int j = f.e.state().iterationMap[x][y];
            ASSERT_TRUE(j == 1 || j == 2);
            const TColor c = f.e.state().Image1.pixel(x, y);
            ASSERT_TRUE(c == f.e.state().gradientTable[0] || c == f.e.state().gradientTable[600]);
        }
}

TEST(Renderer, ExtraColumnAndRowAreInTheMapOnly)
{
    Fixture f;
    render(f, 0);
    // Column 800 is real part TopX (up to the last bits), row 600 imaginary part BottomY.
    EXPECT_EQ(f.e.state().iterationMap[800][600], 1);
    EXPECT_GT(f.e.state().iterationMap[400][600], 0);
    // The picture ends at column 799 and row 599 with the colours of their cells; the map's
    // column 800 and row 600 hold the one-point loop's counts.
    const TIterationWindow v = f.e.state().thisIteration;
    const IterationMap &m = f.e.state().iterationMap;
    double im = v.BottomY;
    for (int r = 0; r <= 600; ++r) {
        double re = v.BottomX;
        for (int x = 0; x <= 800; ++x) {
            if (x == 800 || r == 0) {
                ASSERT_EQ(m[x][600 - r], escapeCount<2>(re, im, 99)) << x << "," << 600 - r;
            }
            if ((x == 799 && r >= 1) || (r == 1 && x < 800)) {
                ASSERT_EQ(f.e.state().Image1.pixel(x, 600 - r),
                    zevok::ExplorerAccess::get_color(f.e, m[x][600 - r]))
                    << x << "," << 600 - r;
            }
            re = double((long double)re + v.dx);
        }
        im = double((long double)im + v.dy);
    }
}

// The progress after row r of a W x H render: the share of points as the program shows it,
// rounded with ties to even.
TEST(Renderer, ProgressOfARow)
{
    struct Case {
        int r, W, H, percent;
    } cases[] = {
        { 0, 800, 600, 0 }, { 2, 800, 600, 0 }, { 3, 800, 600, 1 }, // 0.500625
        { 300, 800, 600, 50 }, { 599, 800, 600, 100 }, { 600, 800, 600, 100 }, // 100.125
        { 1, 1, 400, 0 }, { 3, 1, 400, 2 }, // 0.5 and 1.5: ties to even
    };
    for (const Case &c : cases)
        EXPECT_EQ(renderProgress(c.r, c.W, c.H), c.percent) << c.r << " of " << c.W << "x" << c.H;
}

} // namespace
