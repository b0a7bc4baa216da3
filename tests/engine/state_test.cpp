#include "recorder.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>
#include <utility>

using namespace zevok;

namespace {

TEST(State, StartUpDefaults)
{
    Fixture f;
    const char *const want[2][6]
        = { { "1.5", "-2.5", "1.5", "-1.5", "0.005", "0.005" }, { "0", "0", "0", "0", "0", "0" } };
    EXPECT_EQ(f.rec.viewFields.size(), 12u);
    for (ViewGroup g : { ViewGroup::This, ViewGroup::Next })
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(f.rec.field(g, ViewField(i)), want[int(g)][i]) << int(g) << "," << i;
    EXPECT_EQ(f.rec.spin, 100);
    EXPECT_EQ(f.e.state().maxIteration, 99);
    EXPECT_FALSE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.e.state().startDirectory, "/start");
    EXPECT_EQ(f.e.state().thisIteration.dx, 0.005);
    EXPECT_EQ(f.e.state().thisIteration.dy, 0.005);
    EXPECT_EQ(f.e.state().nextIteration, TIterationWindow {});
    EXPECT_TRUE(f.e.state().log.empty());
    // Nothing is rendered at start.
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41)
            ASSERT_EQ(f.e.state().Image1.pixel(x, y), rgbColor(255, 255, 255));
    EXPECT_EQ(f.e.state().iterationMap[400][300], 0);
}

TEST(State, DefaultViews)
{
    Fixture f;
    EXPECT_EQ(*f.e.defaultView(0), (TIterationWindow { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 }));
    EXPECT_EQ(*f.e.defaultView(1), (TIterationWindow { 2.0, -2.0, 1.5, -1.5, 0.005, 0.005 }));
    EXPECT_FALSE(f.e.defaultView(-1));
    EXPECT_FALSE(f.e.defaultView(2));
}

TEST(State, SpinEditLimitRule)
{
    struct Case {
        int typed, maxIteration, shown;
    } cases[] = { { 5000, 599, 600 }, { 600, 599, 600 }, { 100, 99, 100 }, { 2, 1, 2 }, { 1, 1, 2 },
        { 0, 1, 2 }, { -7, 1, 2 } };
    for (const auto &c : cases) {
        Fixture f;
        f.e.setLimit(c.typed);
        zevok::ExplorerAccess::update_sheet(f.e);
        EXPECT_EQ(f.e.state().maxIteration, c.maxIteration) << c.typed;
        EXPECT_EQ(f.rec.spin, c.shown) << c.typed;
    }
}

// What is saved comes back over whatever changed in between: both views and the map.
TEST(State, LoadParametersPutsBackWhatWasSaved)
{
    Fixture f;
    f.e.setNextView({ 1, 0.5, 0.25, 0.125, 0.000625, 0.000208 });
    f.state.iterationMap[3][4] = 17;
    zevok::ExplorerAccess::save_parameters(f.e);
    const TIterationWindow t = f.e.state().thisIteration, n = f.e.state().nextIteration;
    const IterationMap m = f.e.state().iterationMap;
    f.e.setView({ 9, 8, 7, 6, 5, 4 });
    f.e.setNextView({ 3, 2, 1, 0, -1, -2 });
    f.state.iterationMap[3][4] = 99;
    f.state.iterationMap[800][600] = 5;
    zevok::ExplorerAccess::load_parameters(f.e);
    EXPECT_EQ(f.e.state().thisIteration, t);
    EXPECT_EQ(f.e.state().nextIteration, n);
    EXPECT_EQ(f.e.state().iterationMap, m);
}

TEST(State, ClearNextIteration)
{
    Fixture f;
    f.e.setNextView({ 1, 0.5, 0.25, 0.125, 0.000625, 0.000208 });
    f.rec.enabled[Control::Button2] = true;
    zevok::ExplorerAccess::clearnextIteration(f.e);
    EXPECT_EQ(f.e.state().nextIteration, TIterationWindow {});
    EXPECT_FALSE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.rec.field(ViewGroup::Next, ViewField::dx), "0");
}

TEST(State, LogEntryLines)
{
    Fixture f;
    zevok::ExplorerAccess::parameterstomemo(f.e);
    zevok::ExplorerAccess::endMemoWrite(f.e);
    ASSERT_EQ(f.e.state().log.size(), 7u);
    EXPECT_EQ(f.e.state().log[0], "Top X :1.5");
    EXPECT_EQ(f.e.state().log[5], "P/V acc. Y:0.005");
    EXPECT_EQ(f.e.state().log[6], std::string(37, '-'));
}

// The map is read as [x][y] but held row by row, and a blank map is copied without being
// written: each way a cell can change must show in reads, copies and comparisons.
TEST(State, IterationMapCellsCopiesAndBlankMaps)
{
    IterationMap a;
    EXPECT_EQ(std::as_const(a)[800][600], 0);
    EXPECT_TRUE(a == IterationMap {});
    a[800][3] = 7;
    a.row(600)[5] = 9;
    EXPECT_EQ(std::as_const(a).row(3)[800], 7); // column 800 of row 3
    EXPECT_EQ(std::as_const(a)[5][600], 9);
    EXPECT_FALSE(a == IterationMap {});

    IterationMap b = a; // a written map is copied whole
    EXPECT_TRUE(b == a);
    b[0][0] = 1;
    EXPECT_FALSE(b == a);
    EXPECT_EQ(std::as_const(a)[0][0], 0);

    b = IterationMap {}; // a blank map copied over a written one zeroes it
    EXPECT_EQ(std::as_const(b)[800][3], 0);
    EXPECT_EQ(std::as_const(b)[5][600], 0);
    EXPECT_TRUE(b == IterationMap {});
    b[400][300] = 5; // and it can be written again
    IterationMap c;
    c = b;
    EXPECT_EQ(std::as_const(c)[400][300], 5);

    // A map zeroed by hand equals a blank one.
    a[800][3] = 0;
    a.row(600)[5] = 0;
    EXPECT_TRUE(a == IterationMap {});
}

// The large surfaces' memory: zeroed, writable to its last byte, and copied deeply, for sizes
// on both sides of where a buffer gets a mapping of its own and beyond one huge page.
TEST(State, PageBuffersOfEverySize)
{
    const std::size_t sizes[] = { 0, 100, (1 << 20) - 1, 1 << 20, (3 << 20) + 5 };
    for (std::size_t n : sizes) {
        SCOPED_TRACE(n);
        PageBuffer a(n);
        ASSERT_EQ(a.size(), n);
        auto *bytes = static_cast<unsigned char *>(a.data());
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < n; i += 4093)
            nonZero += bytes[i] != 0;
        EXPECT_EQ(nonZero, 0u);
        if (n == 0)
            continue;
        bytes[0] = 1;
        bytes[n - 1] = 2;
        PageBuffer b(a);
        auto *copy = static_cast<unsigned char *>(b.data());
        EXPECT_EQ(copy[0], 1);
        EXPECT_EQ(copy[n - 1], 2);
        copy[0] = 3;
        EXPECT_EQ(bytes[0], 1); // a copy of its own
        for (std::size_t other : sizes) {
            PageBuffer c(other);
            c = a;
            ASSERT_EQ(c.size(), n);
            EXPECT_EQ(static_cast<unsigned char *>(c.data())[n - 1], 2);
        }
    }
}

// Rows never written read white everywhere a bitmap is read, however the rows around them
// were written, copied or filled, and a bitmap whose pixels were handed out keeps them in
// place. Each case runs on a bitmap and on a plain array of what it should hold.
TEST(State, BitmapRowsReadWhiteUntilWritten)
{
    static constexpr int W = 5, H = 4;
    static constexpr std::uint32_t White = 0xFFFFFFFF, Red = 0xFFFF0000, Blue = 0xFF0000FF;
    using Model = std::vector<std::uint32_t>;
    struct Case {
        const char *name;
        std::function<void(Bitmap &, Model &)> run;
    } cases[] = {
        { "fresh", [](Bitmap &, Model &) {} },
        { "one pixel set",
            [](Bitmap &b, Model &m) {
                b.setPixel(3, 1, rgbColor(255, 0, 0));
                m[1 * W + 3] = Red;
            } },
        { "one pixel inverted",
            [](Bitmap &b, Model &m) {
                b.invertPixel(0, 2);
                m[2 * W + 0] = 0xFF000000;
            } },
        { "a row overwritten whole",
            [](Bitmap &b, Model &m) {
                std::uint32_t *r = b.rowToOverwrite(3);
                for (int x = 0; x < W; ++x)
                    r[x] = m[3 * W + std::size_t(x)] = Blue + std::uint32_t(x);
            } },
        { "copied from a fresh bitmap over written rows",
            [](Bitmap &b, Model &m) {
                b.setPixel(1, 0, rgbColor(255, 0, 0));
                std::fill_n(b.rowToOverwrite(2), W, Blue);
                b.copyFrom(Bitmap(W, H));
                std::fill(m.begin(), m.end(), White);
            } },
        { "copied from a part-written bitmap",
            [](Bitmap &b, Model &m) {
                Bitmap other(W, H);
                other.setPixel(4, 3, rgbColor(0, 0, 255));
                b.setPixel(0, 0, rgbColor(255, 0, 0));
                b.copyFrom(other);
                m[3 * W + 4] = Blue;
            } },
        { "filled with a colour, then white",
            [](Bitmap &b, Model &m) {
                b.fill(rgbColor(0, 0, 255));
                b.setPixel(2, 2, rgbColor(255, 0, 0));
                b.fill(rgbColor(255, 255, 255));
                b.setPixel(1, 1, rgbColor(255, 0, 0));
                m[1 * W + 1] = Red;
            } },
    };
    for (const Case &c : cases)
        for (bool handedOut : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (handedOut ? ", pixels handed out first" : ""));
            Bitmap b(W, H);
            Model m(std::size_t(W * H), White);
            const std::uint32_t *held = handedOut ? b.data() : nullptr;
            c.run(b, m);
            const Bitmap &read = b;
            Bitmap expected(W, H);
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const std::uint32_t want = m[std::size_t(y * W + x)];
                    ASSERT_EQ(Bitmap::toNative(read.pixel(x, y)), want) << x << "," << y;
                    ASSERT_EQ(read.row(y)[x], want) << x << "," << y;
                    if (held) {
                        ASSERT_EQ(held[y * W + x], want) << x << "," << y;
                    }
                    expected.rowToOverwrite(y)[x] = want;
                }
            EXPECT_TRUE(b == expected);
            const Bitmap copy = b;
            EXPECT_TRUE(copy == expected);
            const std::uint32_t *all = b.data();
            EXPECT_TRUE(std::equal(m.begin(), m.end(), all));
            EXPECT_TRUE(b == expected);
        }
}

// The render's slot memory: a buffer given back serves the next user that fits in it, two users
// at once never share one, and neither a large buffer nor more than the kept number stays. A
// buffer is known by a mark left in it: fresh memory is zero.
TEST(State, ReusedPagesServeTheNextUser)
{
    ReusedPages::dropKept();
    const std::size_t slots = std::size_t(801) * 601 * 4;
    const auto mark = [](ReusedPages &p, unsigned char m) {
        static_cast<unsigned char *>(p.data())[p.size() - 1] = m;
        static_cast<unsigned char *>(p.data())[0] = m;
    };
    const auto markOf = [](ReusedPages &p) { return static_cast<unsigned char *>(p.data())[0]; };
    {
        ReusedPages a(slots);
        ASSERT_GE(a.size(), slots);
        EXPECT_EQ(markOf(a), 0);
        mark(a, 7);
    }
    {
        ReusedPages again(slots / 2); // a smaller user takes it too
        EXPECT_EQ(markOf(again), 7);
        ReusedPages beside(slots);
        EXPECT_EQ(markOf(beside), 0);
        mark(beside, 8);
    }
    {
        // Both came back; more users at once than are kept each get their own.
        std::vector<std::unique_ptr<ReusedPages>> many;
        std::multiset<int> marks;
        for (int i = 0; i < ReusedPages::KeptBuffers + 2; ++i) {
            many.push_back(std::make_unique<ReusedPages>(slots));
            marks.insert(markOf(*many.back()));
            mark(*many.back(), 9);
        }
        EXPECT_EQ(marks.count(7) + marks.count(8), 2u);
        EXPECT_EQ(marks.count(0), many.size() - 2);
    }
    int reused = 0;
    std::vector<std::unique_ptr<ReusedPages>> after;
    for (int i = 0; i < ReusedPages::KeptBuffers + 2; ++i) {
        after.push_back(std::make_unique<ReusedPages>(slots));
        reused += markOf(*after.back()) == 9;
    }
    EXPECT_EQ(reused, ReusedPages::KeptBuffers);
    after.clear();
    ReusedPages::dropKept();
    {
        ReusedPages big(ReusedPages::KeptBytes + 1);
        mark(big, 5);
    }
    ReusedPages small(slots);
    EXPECT_EQ(markOf(small), 0);
}

} // namespace
