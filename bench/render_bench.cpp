// Full renders (map + bitmap, no window) beside the one-point-at-a-time baseline loop.
#include "colouring.h"
#include "escape.h"
#include "explorer.h"
#include "gradient.h"
#include "picture.h"

#include <benchmark/benchmark.h>

using namespace zevok;

namespace {

// Each view lists upper then lower real bound, upper then lower imaginary bound, and the two
// steps. The steps must fit the 800 x 600 grid: (1.5 - -2.5) / 0.005 = 800 and (1.5 - -1.5) /
// 0.005 = 600.
const TIterationWindow DefaultX2 { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 };
const TIterationWindow DefaultX4 { 2.0, -2.0, 1.5, -1.5, 0.005, 0.005 };
// No point here escapes under either power. The corners have |c| = sqrt(0.04 + 0.0225) = 0.25, and
// while |z| <= 0.5 the next value is at most 0.25 + 0.25 = 0.5 for z^2 + c, less for z^4 + c.
const TIterationWindow Inside { 0.2, -0.2, 0.15, -0.15, 0.0005, 0.0005 };
// On the boundary, where orbits rarely repeat: the look for repeats must not cost here.
const TIterationWindow Seahorse { -0.74, -0.75, 0.105, 0.0975, 1.25e-5, 1.25e-5 };

// Times whole renders through an Explorer. Start-up, function, limit and thread count are set
// before the loop, so only setting the view and rendering are measured; a setting moved into the
// loop would count towards the figure.
void fullRender(
    benchmark::State &state, int function, TIterationWindow view, int maxIteration, int threads)
{
    Controls controls;
    Explorer e(controls);
    e.startUp(".");
    e.setFunction(function);
    // The limit is one more than the highest iteration: a case named 599 sets 600, while the
    // baseline takes 599 itself.
    e.setLimit(maxIteration + 1);
    e.setRenderThreads(threads);
    for (auto _ : state) {
        e.setView(view);
        e.renderOrStop();
        // The map is indexed column first, so this is the middle cell; reading it keeps the result
        // in use.
        benchmark::DoNotOptimize(e.state().iterationMap[400][300]);
    }
}

// The same render plain and with smooth colours (a palette or the designed gradient), all
// cores: what smooth colouring adds to a render.
void colouredRender(benchmark::State &state, int function, TIterationWindow view,
    int maxIteration, bool smooth, bool palette, int threads = 0)
{
    Controls controls;
    Explorer e(controls);
    e.startUp(".");
    e.setFunction(function);
    e.setLimit(maxIteration + 1);
    e.setRenderThreads(threads);
    Colouring c;
    // Without a palette c.palette stays empty, which selects the designed gradient. The name must
    // be one of the shipped palettes, as the result is dereferenced at once.
    if (palette)
        c.palette = *findShippedPalette("Classic");
    c.smooth = smooth;
    e.setColouring(c);
    for (auto _ : state) {
        e.setView(view);
        e.renderOrStop();
        benchmark::DoNotOptimize(e.state().iterationMap[400][300]);
    }
}

// Recolouring the stored 800 x 600 picture from its counts on one core, as cycling does each
// frame: the colour map built for the colouring and every cell coloured.
void recolourDefault(benchmark::State &state, bool palette, bool smooth)
{
    Controls controls;
    Explorer e(controls);
    e.startUp(".");
    e.setLimit(600);
    e.setRenderThreads(1);
    // One render fills the counts before timing starts; the loop then only recolours them.
    e.render();
    Colouring c;
    if (palette)
        c.palette = *findShippedPalette("Classic");
    c.smooth = smooth;
    e.setColouring(c);
    for (auto _ : state) {
        e.recolour();
        // The bitmap is indexed row first, the other way round from the iteration map.
        benchmark::DoNotOptimize(e.state().Image1.row(300)[400]);
    }
}

// The same for a deep map's counts: a band of counts around 100,000 under a limit of a million,
// as a deep view's map holds them, coloured with a palette (its fractions made up).
void recolourDeep(benchmark::State &state, bool smooth)
{
    static IterationMap map;
    static std::vector<float> fractions(IterationMap::Cells);
    for (int y = 0; y < MapHeight; ++y)
        for (int x = 0; x < MapWidth; ++x) {
            // Counts run from 100000 to 100000 + 2999 + 16 = 103015. For x = 10, y = 20: 330 %
            // 3000 = 330 and 200 % 17 = 13, giving 100343.
            const int k = 100000 + (x * 7 + y * 13) % 3000 + (x * y) % 17;
            // A disc of radius 50 about the centre gets 1000001, one above the limit handed to
            // ColourMap below. The comparison is strict, so x = 450, y = 300 (exactly 2500) keeps
            // its ordinary count.
            map[x][y] = (x - 400) * (x - 400) + (y - 300) * (y - 300) < 2500 ? 1000001 : k;
            // Fractions are stored row by row although the map is column first. They stay in [0,
            // 1): x = 100 gives 3 / 97, and the largest is 96 / 97.
            fractions[std::size_t(y) * MapWidth + std::size_t(x)] = float((x % 97) / 97.0);
        }
    Colouring c;
    c.palette = *findShippedPalette("Classic");
    c.palette->density = 500;
    c.smooth = smooth;
    Bitmap picture(800, 600);
    const GradientTable g = blendTable(0, 0, 0, 255, 255, 255);
    for (auto _ : state) {
        // Built inside the loop on purpose of the measure: the scan for the range of counts and
        // the making of the colour map are part of each frame's cost.
        const ColourMap colours(c, g, 1000000, countRange(map, 1000000));
        // A null pointer in place of the fractions goes with plain colouring, so it must agree
        // with c.smooth.
        colourMap(map, smooth ? fractions.data() : nullptr, colours, picture, 1);
        benchmark::DoNotOptimize(picture.row(300)[400]);
    }
}

// Calls escapeCount once for each cell on the calling thread, sharing nothing between neighbours.
// The power is a template argument, so each power has its own instance of the loop and its own
// static map.
template <int Power>
void baselineLoop(benchmark::State &state, TIterationWindow view, int maxIteration)
{
    static IterationMap map;
    for (auto _ : state) {
        double im = view.BottomY;
        for (int r = 0; r < MapHeight; ++r) {
            double re = view.BottomX;
            for (int c = 0; c < MapWidth; ++c) {
                // Rows are filled upwards: r = 0, the lowest imaginary part, goes to row 600, and
                // r = 300 to row 300.
                map[c][600 - r] = escapeCount<Power>(re, im, maxIteration);
                // Each sum is formed in long double and rounded back to double, so rounding builds
                // up along the row. Computing BottomX + c * dx instead would give slightly
                // different points, and near the boundary perhaps different counts.
                re = double((long double)re + view.dx);
            }
            im = double((long double)im + view.dy);
        }
        benchmark::DoNotOptimize(map[400][300]);
    }
}

// Function 0 is the power 2; any other value runs the power 4.
void baseline(benchmark::State &state, int function, TIterationWindow view, int maxIteration)
{
    function == 0 ? baselineLoop<2>(state, view, maxIteration)
                  : baselineLoop<4>(state, view, maxIteration);
}

// A picture of any size of the seahorse valley at limit 600, all its rows taken in order as a
// writer takes them; the time per point shows how the renderer scales with the size.
void picture(benchmark::State &state, int width, int height, int threads, bool smooth = false)
{
    PictureRequest r;
    r.colouring.smooth = smooth;
    r.view = { -0.743, -0.747, 0.1145, 0.1115, 5e-6, 5e-6 };
    r.width = width;
    r.height = height;
    r.maxIteration = 599;
    r.threads = threads;
    r.gradient = blendTable(0, 0, 0, 255, 255, 255);
    for (auto _ : state) {
        // A new PictureRows for each pass, so its construction is timed too. begin() comes before
        // the first next(), and a null row ends the picture.
        PictureRows rows(r);
        rows.begin(true);
        while (const std::uint32_t *row = rows.next())
            benchmark::DoNotOptimize(row[0]);
    }
    // The grid includes both edges: 800 x 600 means 801 * 601 = 481,401 points.
    const double points = double(width + 1) * double(height + 1);
    // The rate is points a second, and inverting it gives seconds a point: 4,814,010 points in
    // 0.4814 s show as 100 ns.
    state.counters["per_point"] = benchmark::Counter(points * double(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// Wall time is needed with several threads, since the default CPU time covers only the benchmark's
// own thread and would miss the workers.
BENCHMARK_CAPTURE(picture, seahorse_800x600_all, 800, 600, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// About 100 times the points of the small picture, so the number of passes is fixed at 3 instead
// of being chosen by the library.
BENCHMARK_CAPTURE(picture, seahorse_8000x6000_all, 8000, 6000, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(picture, seahorse_800x600_one, 800, 600, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(picture, seahorse_800x600_all_smooth, 800, 600, 0, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Smooth colours beside the plain render, all cores, on the default and seahorse views.
BENCHMARK_CAPTURE(colouredRender, x2_default_599_plain, 0, DefaultX2, 599, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The two flags are smooth, then palette.
BENCHMARK_CAPTURE(colouredRender, x2_default_599_smooth, 0, DefaultX2, 599, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(colouredRender, x2_default_599_palette_smooth, 0, DefaultX2, 599, true, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(colouredRender, x4_default_599_plain, 1, DefaultX4, 599, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(colouredRender, x4_default_599_smooth, 1, DefaultX4, 599, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(colouredRender, x2_seahorse_599_plain, 0, Seahorse, 599, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(colouredRender, x2_seahorse_599_smooth, 0, Seahorse, 599, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// And on one core: the work smooth colours add, whatever the other cores do.
BENCHMARK_CAPTURE(colouredRender, x2_default_599_plain_one, 0, DefaultX2, 599, false, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colouredRender, x2_default_599_smooth_one, 0, DefaultX2, 599, true, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colouredRender, x2_seahorse_599_plain_one, 0, Seahorse, 599, false, false, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(colouredRender, x2_seahorse_599_smooth_one, 0, Seahorse, 599, true, false, 1)
    ->Unit(benchmark::kMillisecond);

// Here the flags are palette, then smooth, the reverse of colouredRender's order.
BENCHMARK_CAPTURE(recolourDefault, designed, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recolourDefault, palette, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recolourDefault, palette_smooth, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recolourDefault, designed_smooth, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recolourDeep, palette, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(recolourDeep, palette_smooth, true)->Unit(benchmark::kMillisecond);

// Each fullRender on one thread is followed by the baseline with the same function, view and
// highest iteration, so the two times compare directly.
BENCHMARK_CAPTURE(fullRender, x2_default_99, 0, DefaultX2, 99, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x2_default_99, 0, DefaultX2, 99)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRender, x2_default_599, 0, DefaultX2, 599, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x2_default_599, 0, DefaultX2, 599)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRender, x4_default_99, 1, DefaultX4, 99, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x4_default_99, 1, DefaultX4, 99)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRender, x4_default_599, 1, DefaultX4, 599, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x4_default_599, 1, DefaultX4, 599)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRender, x2_inside_599, 0, Inside, 599, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x2_inside_599, 0, Inside, 599)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fullRender, x4_inside_599, 1, Inside, 599, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x4_inside_599, 1, Inside, 599)->Unit(benchmark::kMillisecond);
// The highest iteration is 300 here, so the limit set is 301, not a round number as in the 99 and
// 599 cases.
BENCHMARK_CAPTURE(fullRender, x2_seahorse_300, 0, Seahorse, 300, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(baseline, x2_seahorse_300, 0, Seahorse, 300)->Unit(benchmark::kMillisecond);

// The same renders with worker threads: 2, and one per core (0).
BENCHMARK_CAPTURE(fullRender, x2_default_599_threads2, 0, DefaultX2, 599, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x2_default_599_all, 0, DefaultX2, 599, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x4_default_599_threads2, 1, DefaultX4, 599, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x4_default_599_all, 1, DefaultX4, 599, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x2_inside_599_threads2, 0, Inside, 599, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x2_inside_599_all, 0, Inside, 599, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x4_inside_599_threads2, 1, Inside, 599, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(fullRender, x4_inside_599_all, 1, Inside, 599, 0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
