#include "band_pipeline.h"
#include "escape.h"
#include "recorder.h"
#include "row_source.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

using namespace zevok;

namespace {

struct ViewCase {
    const char *name;
    int function;
    TIterationWindow view;
    int maxIteration;
};

const ViewCase viewCases[] = {
    { "x2 default 99", 0, { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 }, 99 },
    { "x2 default 599", 0, { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 }, 599 },
    { "x4 default 250", 1, { 2, -2, 1.5, -1.5, 0.005, 0.005 }, 250 },
    { "x2 seahorse 400", 0, { -0.74, -0.75, 0.105, 0.0975, 1.25e-5, 1.25e-5 }, 400 },
    { "x4 edge 1", 1, { 0.8, 0.4, 0.6, 0.3, 0.0005, 0.0005 }, 1 },
};

struct RenderResult {
    Bitmap picture;
    IterationMap map;
    std::vector<std::string> log;
    std::string percentage, iterations;
};

RenderResult render(const ViewCase &c, int threads,
    std::function<void(Fixture &, int)> atPump = nullptr, bool batch = false)
{
    Fixture f;
    f.rec.batch = batch;
    f.e.setRenderThreads(threads);
    f.e.setFunction(c.function);
    f.e.setView(c.view);
    f.e.setLimit(c.maxIteration + 1);
    if (atPump)
        f.onPump = [&f, atPump](int n) { atPump(f, n); };
    f.e.renderOrStop();
    return { f.e.state().Image1, f.e.state().iterationMap, f.e.state().log,
        f.rec.readouts[Readout::Percentage], f.rec.readouts[Readout::Iterations] };
}

void expectSame(const RenderResult &a, const RenderResult &b)
{
    EXPECT_TRUE(a.picture == b.picture);
    EXPECT_TRUE(a.map == b.map);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.percentage, b.percentage);
    EXPECT_EQ(a.iterations, b.iterations);
}

// Where no handler can run during the render (zevok-render), rows are made in the map itself.
TEST(Threads, SameMapAndPictureWithAnyNumberOfThreads)
{
    for (const auto &c : viewCases) {
        const RenderResult single = render(c, 1);
        for (bool batch : { false, true })
            for (int threads : { 1, 2, 3, 16, 0 }) {
                if (threads == 1 && !batch)
                    continue;
                SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads)
                    + (batch ? ", in place" : ""));
                expectSame(render(c, threads, nullptr, batch), single);
            }
    }
}

// Controls that show no read-outs (zevok-render's) are told none, and get the same map,
// picture and log.
TEST(Threads, NoReadoutsToldWhereNoneAreShown)
{
    for (const auto &c : viewCases) {
        const RenderResult shown = render(c, 1);
        for (int threads : { 1, 0 }) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            Fixture f;
            f.rec.batch = true;
            f.rec.showReadouts = false;
            f.e.setRenderThreads(threads);
            f.e.setFunction(c.function);
            f.e.setView(c.view);
            f.e.setLimit(c.maxIteration + 1);
            f.e.renderOrStop();
            EXPECT_TRUE(f.e.state().Image1 == shown.picture);
            EXPECT_TRUE(f.e.state().iterationMap == shown.map);
            EXPECT_EQ(f.e.state().log, shown.log);
            EXPECT_TRUE(f.rec.progressHistory.empty());
            EXPECT_EQ(f.rec.readouts.count(Readout::Percentage), 0u);
            EXPECT_EQ(f.rec.readouts.count(Readout::Iterations), 0u);
        }
    }
}

TEST(Threads, LimitChangeAtRowK)
{
    // Rows already computed ahead under the old limit are computed again.
    for (int newSpin : { 20, 600 }) {
        const auto change = [newSpin](Fixture &f, int n) {
            if (n == 123)
                f.e.setLimit(newSpin);
        };
        SCOPED_TRACE(newSpin);
        expectSame(render(viewCases[1], 8, change), render(viewCases[1], 1, change));
    }
}

// The escape points kept beside the map come through the workers' slots as the counts do,
// rows computed again after a limit change included, and keeping them changes no count.
TEST(Threads, EscapePointsWithAnyNumberOfThreads)
{
    const auto keep = [](int threads) {
        Fixture f;
        f.e.setRenderThreads(threads);
        f.e.setView(viewCases[3].view);
        f.e.setLimit(viewCases[3].maxIteration + 1);
        f.e.keepEscapePoints(true);
        f.onPump = [&f](int n) {
            if (n == 123)
                f.e.setLimit(120);
        };
        f.e.renderOrStop();
        const EscapePoint *e = f.e.escapePoints();
        return std::pair { f.e.state().iterationMap,
            std::vector<EscapePoint>(e, e + IterationMap::Cells) };
    };
    const auto [map1, escapes1] = keep(1);
    for (int threads : { 8, 0 }) {
        const auto [map, escapes] = keep(threads);
        EXPECT_TRUE(map == map1);
        int differ = 0, compared = 0;
        for (int y = 0; y < MapHeight; ++y)
            for (int x = 0; x < MapWidth; ++x) {
                const std::size_t i = std::size_t(y) * MapWidth + std::size_t(x);
                if (map1[x][y] < 120) { // escaped, under either limit
                    ++compared;
                    differ += std::memcmp(&escapes[i], &escapes1[i], sizeof(EscapePoint)) != 0;
                }
            }
        EXPECT_EQ(differ, 0) << threads << " threads";
        EXPECT_GT(compared, 100000);
    }
    Fixture off;
    off.e.setView(viewCases[3].view);
    off.e.setLimit(viewCases[3].maxIteration + 1);
    off.onPump = [&off](int n) {
        if (n == 123)
            off.e.setLimit(120);
    };
    off.e.renderOrStop();
    EXPECT_EQ(off.e.escapePoints(), nullptr);
    EXPECT_TRUE(off.e.state().iterationMap == map1);
}

TEST(Threads, NestedRenderHasItsOwnWorkers)
{
    const auto nested = [](Fixture &f, int n) {
        if (n == 5) {
            f.e.renderOrStop(); // Stop
            f.e.setFunction(1);
            f.e.setView(viewCases[2].view);
            f.e.renderOrStop(); // a new render, nested in the stopped one
        }
    };
    expectSame(render(viewCases[1], 6, nested), render(viewCases[1], 1, nested));
}

// A ring whose bound lets a worker refill a slot not yet taken can hang its writer: such a
// test fails here instead of waiting for ctest's timeout.
void withinTwoMinutes(const char *name, const std::function<void()> &body)
{
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::minutes(2)) == std::future_status::timeout) {
        std::fprintf(stderr, "%s: hung\n", name);
        std::_Exit(1);
    }
    done.get();
}

// A ring smaller than the render: a worker may fill a slot only once the row that held it has
// been taken. Cheap rows on few slots keep the workers at the ring's bound all the time.
TEST(Threads, ARowRingOfEightSlotsKeepsEveryCount)
{
    constexpr int Columns = 48, Rows = 200, Limit = 30;
    const double bx = -2.2, by = -1.3, dx = 3.0 / Columns, dy = 2.6 / Rows;
    std::vector<double> re(Columns);
    for (int c = 0; c < Columns; ++c)
        re[std::size_t(c)] = c == 0 ? bx : double((long double)re[std::size_t(c - 1)] + dx);
    withinTwoMinutes("a row ring", [&] {
        for (int threads : { 3, 8 }) // given: all cores would start helpers only as rows pay
            for (int round = 0; round < 20; ++round) {
                RowSource<2> source(
                    bx, by, dx, dy, Columns, Rows, threads, Limit, false, false, false, 8);
                double im = by;
                int bad = 0;
                for (int k = 0; k < Rows; ++k) {
                    const std::int32_t *counts = source.row(k, Limit);
                    for (int c = 0; c < Columns; ++c)
                        bad += counts[c] != escapeCount<2>(re[std::size_t(c)], im, Limit);
                    im = double((long double)im + dy);
                }
                ASSERT_EQ(bad, 0) << "threads " << threads << ", round " << round;
            }
    });
}

// How many helpers a render takes on, from the rows' cost so far: none where the rows left are
// too few to share, a few where they are cheap (the CPU of each helper's start would outweigh
// the time it wins), all where they are dear.
TEST(Threads, HelpersTakenOnAsTheRowsLeftPay)
{
    struct Case {
        const char *what;
        long long nsPerRow;
        int rowsLeft, expected;
    };
    const Case cases[] = {
        { "wholly inside, 0.6 ms of rows", 1000, 600, 0 },
        { "too little to share twice", 3000, 200, 0 },
        { "a dear row or two", 2000000, 1, 0 },
        { "cheap, 2.5 ms of rows", 5000, 500, 1 },
        { "the default view at limit 49, 4.2 ms", 7000, 600, 2 },
        { "the same rows with fewer left", 7000, 300, 0 },
        { "the default view at 599 in the set, 15 ms", 25000, 600, 14 },
        { "dear rows, few of them, 3 ms", 100000, 30, 1 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(helpersThatPay(c.nsPerRow, c.rowsLeft, 14), c.expected) << c.what;
    EXPECT_EQ(helpersThatPay(25000, 600, 3), 3); // no more than the cores give
}

// How many helpers a render starts before its first row, from its rows' cost as a sample of
// the view judged it: none for cheap rows, CPU within a fifth of the rows' own, at most eight
// where more would start too late to help, all where the rows are dear enough for them.
TEST(Threads, HelpersStartedForTheSampledCost)
{
    struct Case {
        const char *what;
        long long work;
        int expected;
    };
    const Case cases[] = {
        { "wholly inside, 0.3 ms of rows", 300000, 0 },
        { "too little to share, 0.7 ms", 700000, 0 },
        { "the z^2 default view at limit 49, 4 ms", 4000000, 2 },
        { "the z^2 default view at 599, 10 ms", 10000000, 6 },
        { "the z^4 default view at 49, 13 ms", 13000000, 8 },
        { "39 ms, still at most eight at once", 39000000, 8 },
        { "45 ms, dear enough for every core", 45000000, 14 },
    };
    for (const Case &c : cases)
        EXPECT_EQ(helpersAtStart(c.work, 14), c.expected) << c.what;
    EXPECT_EQ(helpersAtStart(13000000, 3), 3); // no more than the cores give
}

// On all cores, the helpers started before the first row are those the rows' cost on one
// thread calls for, within a factor of 3 either way: none for a wholly inside view (its sample
// rows take a few hundred nanoseconds each, which one interrupt must not make seem dear: the
// dearest sample row is timed again), some for the seahorse valley. The counts stay the
// one-thread path's. Both costs grow alike in a slower build (TSan's), where the inside view may
// then call for a helper or two.
TEST(Threads, HelpersStartedAsTheSampleOfTheViewCalls)
{
    const int most = renderThreadCount(0) - 1;
    if (most < 1)
        GTEST_SKIP() << "one core: no helpers to start";
    struct Case {
        const char *what;
        TIterationWindow view;
        int limit;
    };
    const Case cases[] = {
        { "the seahorse valley at 300", { -0.743, -0.747, 0.1145, 0.1115, 5e-6, 5e-6 }, 300 },
        { "wholly inside", { 0.2, -0.2, 0.15, -0.15, 0.0005, 0.0005 }, 599 },
    };
    constexpr int Columns = 801, Rows = 601;
    for (const Case &c : cases) {
        const TIterationWindow &v = c.view;
        long long oneThread = 0;
        for (int round = 0; round < 3; ++round) { // the least of three: the machine is shared
            const auto t0 = std::chrono::steady_clock::now();
            RowSource<2> source(v.BottomX, v.BottomY, v.dx, v.dy, Columns, Rows, 1, c.limit);
            for (int k = 0; k < Rows; ++k)
                source.row(k, c.limit);
            const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - t0)
                                     .count();
            oneThread = round == 0 ? ns : std::min(oneThread, ns);
        }
        RowSource<2> source(v.BottomX, v.BottomY, v.dx, v.dy, Columns, Rows, 0, c.limit);
        const int started = source.helperCount();
        EXPECT_LE(started, helpersAtStart(3 * oneThread, most))
            << c.what << ", " << oneThread << " ns on one thread";
        EXPECT_GE(started, helpersAtStart(oneThread / 3, most))
            << c.what << ", " << oneThread << " ns on one thread";
        std::vector<double> re(Columns);
        for (int col = 0; col < Columns; ++col)
            re[std::size_t(col)]
                = col == 0 ? v.BottomX : double((long double)re[std::size_t(col - 1)] + v.dx);
        std::vector<std::int32_t> single(Columns);
        double im = v.BottomY;
        int bad = 0;
        for (int k = 0; k < Rows; ++k) {
            const std::int32_t *counts = source.row(k, c.limit);
            if (k % 60 == 0) { // a tenth of the rows against the one-thread kernel
                escapeRow<2>(re.data(), Columns, im, c.limit, single.data());
                for (int col = 0; col < Columns; ++col)
                    bad += counts[col] != single[std::size_t(col)];
            }
            im = double((long double)im + v.dy);
        }
        EXPECT_EQ(bad, 0) << c.what;
    }
}

// Rows made in the caller's place, as a map takes them (row k at place + k * stride, here from
// the last row of a buffer up): every row is given there, with the counts of the limit it was
// asked under, a limit changed part way included (rows made ahead are made again in place),
// on a slot a row or a ring of 8 for the other outputs, on any number of threads.
TEST(Threads, RowsMadeInPlaceKeepEveryCount)
{
    constexpr int Columns = 60, Rows = 150;
    const double bx = -2.2, by = -1.3, dx = 3.0 / Columns, dy = 2.6 / Rows;
    std::vector<double> re(Columns);
    for (int c = 0; c < Columns; ++c)
        re[std::size_t(c)] = c == 0 ? bx : double((long double)re[std::size_t(c - 1)] + dx);
    const auto limitAt = [](int k) { return k < 40 ? 30 : k < 90 ? 200 : 12; };
    withinTwoMinutes("rows in place", [&] {
        for (int ring : { 0, 8 })
            for (int threads : { 1, 3, 8, 0 })
                for (int round = 0; round < 10; ++round) {
                    std::vector<std::int32_t> place(std::size_t(Columns) * Rows, -1);
                    const std::ptrdiff_t stride = -Columns;
                    std::int32_t *last = place.data() + std::size_t(Rows - 1) * Columns;
                    RowSource<2> source(bx, by, dx, dy, Columns, Rows, threads, limitAt(0), false,
                        true, false, ring, nullptr, last, stride);
                    double im = by;
                    int bad = 0, elsewhere = 0;
                    for (int k = 0; k < Rows; ++k) {
                        const std::int32_t *counts = source.row(k, limitAt(k));
                        elsewhere += counts != last + k * stride;
                        for (int c = 0; c < Columns; ++c)
                            bad += counts[c] != escapeCount<2>(re[std::size_t(c)], im, limitAt(k));
                        im = double((long double)im + dy);
                    }
                    ASSERT_EQ(bad + elsewhere, 0)
                        << "ring " << ring << ", threads " << threads << ", round " << round;
                }
    });
}

// Bands on a ring of 8 slots: each band's finish sees its own and its lookback bands' slots as
// their makes left them, and the writer takes every band in order, finished.
// A render on many threads whose rows are all taken before its helpers' threads run (two
// short rows) ends at once, the sources one after another: a helper that starts after its
// source has ended must never touch it, one at work must be waited for. TSan sees a helper
// reading a source that has gone (scripts/tsan-check runs these tests under it).
TEST(Threads, ASourceEndsWhileItsHelpersAreStillStarting)
{
    constexpr int Columns = 5, Rows = 2, Limit = 40;
    const double bx = -2.1, by = -0.3, dx = 0.5, dy = 0.6;
    withinTwoMinutes("sources ending while their helpers start", [&] {
        for (int threads : { 15, 0 })
            for (int round = 0; round < 300; ++round) {
                auto source
                    = std::make_unique<RowSource<2>>(bx, by, dx, dy, Columns, Rows, threads, Limit);
                double im = by;
                for (int k = 0; k < Rows; ++k) {
                    const std::int32_t *counts = source->row(k, Limit);
                    double re = bx;
                    for (int c = 0; c < Columns; ++c) {
                        ASSERT_EQ(counts[c], escapeCount<2>(re, im, Limit))
                            << "threads " << threads << ", round " << round;
                        re = double((long double)re + dx);
                    }
                    im = double((long double)im + dy);
                }
                source.reset();
            }
    });
}

TEST(Threads, ABandRingGivesEveryBandInOrderAsMade)
{
    struct Stages : BandPipeline::Stages {
        int ring, lookback;
        std::vector<int> made, finishedAs; // by slot
        std::atomic<int> wrong { 0 };
        Stages(int ring, int lookback)
            : ring(ring)
            , lookback(lookback)
            , made(std::size_t(ring), -1)
            , finishedAs(std::size_t(ring), -1)
        {
        }
        void make(int band, int slot) override { made[std::size_t(slot)] = band; }
        void finish(int band, int slot) override
        {
            for (int b = std::max(0, band - lookback); b <= band; ++b)
                wrong += made[std::size_t(BandPipeline::slotOf(b, ring))] != b;
            finishedAs[std::size_t(slot)] = band;
        }
    };
    withinTwoMinutes("a band ring", [&] {
        for (int lookback : { 0, 1, 3 })
            for (int threads : { 0, 2 })
                for (int round = 0; round < 30; ++round) {
                    Stages stages(8, lookback);
                    BandPipeline pipeline(stages, 200, 8, lookback, threads);
                    int outOfOrder = 0;
                    for (int b = 0; b < 200; ++b) {
                        const int slot = pipeline.take();
                        outOfOrder += slot != b % 8 || stages.made[std::size_t(slot)] != b
                            || stages.finishedAs[std::size_t(slot)] != b;
                    }
                    EXPECT_EQ(pipeline.take(), -1);
                    ASSERT_EQ(outOfOrder + stages.wrong, 0)
                        << "lookback " << lookback << ", threads " << threads << ", round "
                        << round;
                }
    });
}

// The hook once every band is claimed: called once, on the writing thread, only when no band is
// left to claim, on one thread or many. Here it begins a second ring, as a movie begins its
// next frame: both rings' threads run at once, each band still in order as made. A writer that
// makes no bands leaves them all to the pool's threads.
TEST(Threads, TheLastClaimBeginsTheNextRing)
{
    struct Stages : BandPipeline::Stages {
        int ring, base;
        std::thread::id writer;
        std::vector<int> made; // by slot: base + band
        std::atomic<int> wrong { 0 }, byWriter { 0 };
        Stages(int ring, int base)
            : ring(ring)
            , base(base)
            , writer(std::this_thread::get_id())
            , made(std::size_t(ring), -1)
        {
        }
        void make(int band, int slot) override
        {
            made[std::size_t(slot)] = base + band;
            byWriter += std::this_thread::get_id() == writer;
        }
        void finish(int band, int slot) override
        {
            // The lookback band is there as made.
            if (band > 0)
                wrong += made[std::size_t(BandPipeline::slotOf(band - 1, ring))] != base + band - 1;
            wrong += made[std::size_t(slot)] != base + band;
        }
    };
    constexpr int Bands = 120;
    withinTwoMinutes("two rings", [&] {
        for (bool writerMakes : { true, false })
            for (int ring : { 8, Bands })
                for (int threads : { 1, 3, 0 })
                    for (int round = 0; round < 20; ++round) {
                        Stages first(ring, 0), second(ring, 1000);
                        std::unique_ptr<BandPipeline> next;
                        int calls = 0, takenAtHook = -1, taken = 0, bad = 0;
                        BandPipeline pipeline(first, Bands, ring, 1, threads, writerMakes);
                        pipeline.whenAllClaimed([&] {
                            ++calls;
                            bad += std::this_thread::get_id() != first.writer
                                || !pipeline.allClaimed();
                            takenAtHook = taken;
                            next = std::make_unique<BandPipeline>(
                                second, Bands, ring, 1, threads, writerMakes);
                        });
                        for (int slot; (slot = pipeline.take()) >= 0; ++taken)
                            bad += first.made[std::size_t(slot)] != taken;
                        ASSERT_TRUE(next) << "ring " << ring << ", threads " << threads;
                        for (int b = 0, slot; (slot = next->take()) >= 0; ++b)
                            bad += second.made[std::size_t(slot)] != 1000 + b || b >= Bands;
                        const auto where = testing::Message()
                            << "writer makes " << writerMakes << ", ring " << ring << ", threads "
                            << threads << ", round " << round;
                        ASSERT_EQ(bad + first.wrong + second.wrong, 0) << where;
                        ASSERT_EQ(calls, 1) << where;
                        // On a ring of 8 the last band is claimed once all but 8 are taken.
                        ASSERT_GE(takenAtHook, ring == 8 ? Bands - 8 : 0) << where;
                        ASSERT_EQ(taken, Bands) << where;
                        // One thread alone is the writer; a writer that makes none leaves all to
                        // the pool.
                        const int byWriter = first.byWriter + second.byWriter;
                        ASSERT_TRUE(
                            writerMakes ? threads != 1 || byWriter == 2 * Bands : byWriter == 0)
                            << where;
                    }
    });
}

// Rings that share seats make no more bands at once than the seats allow, however many
// threads each was given: the second ring's threads take over as the first's finish.
TEST(Threads, RingsSharingSeatsKeepToTheirThreads)
{
    struct Stages : BandPipeline::Stages {
        std::atomic<int> &making, &most;
        std::vector<int> made;
        Stages(std::atomic<int> &making, std::atomic<int> &most, int bands)
            : making(making)
            , most(most)
            , made(std::size_t(bands), -1)
        {
        }
        void make(int band, int slot) override
        {
            const int now = ++making;
            for (int m = most.load(); now > m && !most.compare_exchange_weak(m, now);) { }
            // Long enough for every thread given to be making at once, were it let.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < until) { }
            made[std::size_t(slot)] = band;
            --making;
        }
        void finish(int, int) override { }
    };
    constexpr int Bands = 40, Seats = 3;
    withinTwoMinutes("shared seats", [&] {
        for (int round = 0; round < 5; ++round) {
            std::atomic<int> making { 0 }, most { 0 };
            auto seats = std::make_shared<BandSeats>(Seats);
            Stages first(making, most, Bands), second(making, most, Bands);
            std::unique_ptr<BandPipeline> next;
            BandPipeline pipeline(first, Bands, Bands, 1, 6, false, seats);
            pipeline.whenAllClaimed([&] {
                next = std::make_unique<BandPipeline>(second, Bands, Bands, 1, 6, false, seats);
            });
            int bad = 0;
            for (int b = 0, slot; (slot = pipeline.take()) >= 0; ++b)
                bad += first.made[std::size_t(slot)] != b;
            ASSERT_TRUE(next);
            for (int b = 0, slot; (slot = next->take()) >= 0; ++b)
                bad += second.made[std::size_t(slot)] != b;
            ASSERT_EQ(bad, 0) << "round " << round;
            ASSERT_LE(most.load(), Seats) << "round " << round;
            pipeline.cancel(); // waits for their threads, which give their seats back
            next->cancel();
            ASSERT_EQ(seats->free.load(), Seats) << "round " << round;
        }
    });
}

// A ring stopped while its threads wait for a seat ends. The seats are held by the threads of
// another ring, stopped at its ring's end because nobody takes its bands yet (a movie's frame
// rendering ahead while the frame before is written): they give none back until that one
// stops too, so the waiting threads must be woken by the stop itself.
TEST(Threads, ARingStoppedWhileItsThreadsWaitForSeatsEnds)
{
    struct Stages : BandPipeline::Stages {
        std::atomic<int> made { 0 };
        void make(int, int) override { ++made; }
        void finish(int, int) override { }
    };
    withinTwoMinutes("waiting for a seat", [&] {
        for (int round = 0; round < 10; ++round) {
            auto seats = std::make_shared<BandSeats>(1);
            Stages full, waiting;
            auto holder = std::make_unique<BandPipeline>(full, 100, 4, 0, 1, false, seats);
            while (full.made.load() < 4 || seats->free.load() != 0)
                std::this_thread::yield();
            auto waiter = std::make_unique<BandPipeline>(waiting, 10, 4, 0, 1, false, seats);
            // Time for its thread to find no seat and sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            waiter.reset();
            ASSERT_EQ(waiting.made.load(), 0) << "round " << round;
            holder.reset();
            ASSERT_EQ(full.made.load(), 4) << "round " << round;
            ASSERT_EQ(seats->free.load(), 1) << "round " << round;
        }
    });
}

// A stage that fails stops the bands; the writer is told, on its own thread.
TEST(Threads, ABandThatFailsIsToldToTheWriter)
{
    struct Stages : BandPipeline::Stages {
        bool inFinish;
        explicit Stages(bool inFinish)
            : inFinish(inFinish)
        {
        }
        void make(int band, int) override
        {
            if (!inFinish && band == 57)
                throw std::runtime_error("make 57");
        }
        void finish(int band, int) override
        {
            if (inFinish && band == 57)
                throw std::runtime_error("finish 57");
        }
    };
    for (bool inFinish : { false, true })
        for (int threads : { 1, 0 }) {
            Stages stages(inFinish);
            BandPipeline pipeline(stages, 300, 8, 1, threads);
            int taken = 0;
            try {
                while (pipeline.take() >= 0)
                    ++taken;
                ADD_FAILURE() << "no failure told";
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), inFinish ? "finish 57" : "make 57");
            }
            EXPECT_LE(taken, 57);
        }
}

} // namespace

// A crew's threads each run the task once, also those that end while the others are still
// being started, and waiting for the crew waits for the last of them. Then the same threads
// serve the next crew.
TEST(Threads, ACrewWaitsForEveryThreadItStarted)
{
    withinTwoMinutes("crew", [] {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            std::atomic<int> ran { 0 }, done { 0 };
            std::atomic<bool> release { false };
            WorkerPool::Crew crew = WorkerPool::shared().run(8, [&] {
                // The first to start ends at once; the others hold on until released.
                if (ran.fetch_add(1) > 0)
                    while (!release.load())
                        std::this_thread::yield();
                done.fetch_add(1);
            });
            ASSERT_EQ(crew.size(), 8);
            while (ran.load() < 8)
                std::this_thread::yield();
            auto waited = std::async(std::launch::async, [&] { crew.wait(); });
            EXPECT_EQ(waited.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
            release = true;
            waited.get();
            EXPECT_EQ(done.load(), 8);
        }
    });
}
