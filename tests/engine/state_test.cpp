#include "recorder.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

TEST(State, StartUpDefaults)
{
    Fixture f;
    const std::map<int, std::string> want = { { 3, "1.5" }, { 4, "-2.5" }, { 5, "1.5" },
        { 6, "-1.5" }, { 7, "0.005" }, { 8, "0.005" }, { 9, "0" }, { 10, "0" }, { 11, "0" },
        { 12, "0" }, { 13, "0" }, { 14, "0" } };
    EXPECT_EQ(f.rec.edits, want);
    EXPECT_EQ(f.rec.spin, 100);
    EXPECT_EQ(f.e.maxIteration, 99);
    EXPECT_FALSE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.e.startDirectory, "/start");
    EXPECT_EQ(f.e.thisIteration.dx, 0.005);
    EXPECT_EQ(f.e.thisIteration.dy, 0.005);
    EXPECT_EQ(f.e.nextIteration, TIterationWindow {});
    EXPECT_TRUE(f.e.log.empty());
    // Nothing is rendered at start.
    for (int y = 0; y < 600; y += 37)
        for (int x = 0; x < 800; x += 41)
            ASSERT_EQ(f.e.Image1.pixel(x, y), rgbColor(255, 255, 255));
    EXPECT_EQ((*f.e.iterationMap)[400][300], 0);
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
        f.e.SpinEdit1Exit(c.typed);
        f.e.update_sheet();
        EXPECT_EQ(f.e.maxIteration, c.maxIteration) << c.typed;
        EXPECT_EQ(f.rec.spin, c.shown) << c.typed;
    }
}

// What is saved comes back over whatever changed in between: both views and the map.
TEST(State, LoadParametersPutsBackWhatWasSaved)
{
    Fixture f;
    f.e.nextIteration = { 1, 0.5, 0.25, 0.125, 0.000625, 0.000208 };
    (*f.e.iterationMap)[3][4] = 17;
    f.e.save_parameters();
    const TIterationWindow t = f.e.thisIteration, n = f.e.nextIteration;
    const IterationMap m = *f.e.iterationMap;
    f.e.thisIteration = { 9, 8, 7, 6, 5, 4 };
    f.e.nextIteration = { 3, 2, 1, 0, -1, -2 };
    (*f.e.iterationMap)[3][4] = 99;
    (*f.e.iterationMap)[800][600] = 5;
    f.e.load_parameters();
    EXPECT_EQ(f.e.thisIteration, t);
    EXPECT_EQ(f.e.nextIteration, n);
    EXPECT_EQ(*f.e.iterationMap, m);
}

TEST(State, ClearNextIteration)
{
    Fixture f;
    f.e.nextIteration = { 1, 0.5, 0.25, 0.125, 0.000625, 0.000208 };
    f.rec.enabled[Control::Button2] = true;
    f.e.clearnextIteration();
    EXPECT_EQ(f.e.nextIteration, TIterationWindow {});
    EXPECT_FALSE(f.rec.enabled[Control::Button2]);
    EXPECT_EQ(f.rec.edits[13], "0");
}

TEST(State, LogEntryLines)
{
    Fixture f;
    f.e.parameterstomemo();
    f.e.endMemoWrite();
    ASSERT_EQ(f.e.log.size(), 7u);
    EXPECT_EQ(f.e.log[0], "Top X :1.5");
    EXPECT_EQ(f.e.log[5], "P/V acc. Y:0.005");
    EXPECT_EQ(f.e.log[6], std::string(37, '-'));
}

} // namespace
