#include "recorder.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

// A table whose 601 entries all differ, so a pixel tells its index.
void uniqueTable(Explorer &e)
{
    for (int i = 0; i <= 600; ++i)
        zevok::ExplorerAccess::state(e).gradientTable[i] = rgbColor(i & 0xFF, i >> 8, 7);
}
int indexOf(TColor c) { return redOf(c) | greenOf(c) << 8; }

void fillMap(Explorer &e, int v)
{
    IterationMap &map = zevok::ExplorerAccess::state(e).iterationMap;
    for (int x = 0; x < MapWidth; ++x)
        for (int y = 0; y < MapHeight; ++y)
            map[x][y] = v;
}

struct EnhanceCase {
    const char *name;
    int min, max;
    std::vector<std::pair<int, int>> automatic, inverse; // count -> entry
};

TEST(Enhancement, DocumentedTables)
{
    const EnhanceCase cases[] = {
        { "min 1 max 100", 1, 100,
            { { 1, 0 }, { 2, 6 }, { 49, 294 }, { 50, 300 }, { 51, 306 }, { 99, 594 },
                { 100, 600 } },
            { { 1, 600 }, { 2, 594 }, { 49, 306 }, { 50, 300 }, { 51, 306 }, { 99, 594 },
                { 100, 600 } } },
        { "min 1 max 17, ties", 1, 17,
            { { 10, 338 }, { 12, 412 }, { 8, 262 }, { 6, 188 }, { 9, 300 } },
            { { 8, 338 }, { 6, 412 }, { 9, 300 } } },
        { "min 2 max 5", 2, 5, { { 2, 0 }, { 3, 150 }, { 4, 300 }, { 5, 600 } },
            { { 2, 600 }, { 3, 450 }, { 4, 300 }, { 5, 600 } } },
    };
    for (const auto &c : cases) {
        for (bool inverse : { false, true }) {
            SCOPED_TRACE(std::string(c.name) + (inverse ? " inverse" : " automatic"));
            Fixture f;
            uniqueTable(f.e);
            fillMap(f.e, c.min);
            f.state.iterationMap[799][599] = c.max;
            const auto &table = inverse ? c.inverse : c.automatic;
            for (std::size_t i = 0; i < table.size(); ++i)
                f.state.iterationMap[10 + int(i)][20] = table[i].first;
            inverse ? f.e.applyFilter(Filter::InverseEnhancement)
                    : f.e.applyFilter(Filter::AutomaticEnhancement);
            EXPECT_EQ(f.e.state().minIterationFound, c.min);
            EXPECT_EQ(f.e.state().maxIterationFound, c.max);
            for (std::size_t i = 0; i < table.size(); ++i)
                EXPECT_EQ(indexOf(f.e.state().Image1.pixel(10 + int(i), 20)), table[i].second)
                    << "count " << table[i].first;
        }
    }
}

TEST(Enhancement, ExtremesIncludeTheHiddenColumnAndRow)
{
    Fixture f;
    uniqueTable(f.e);
    fillMap(f.e, 50);
    f.state.iterationMap[800][5] = 1;
    f.state.iterationMap[3][600] = 100;
    f.e.applyFilter(Filter::AutomaticEnhancement);
    EXPECT_EQ(f.e.state().minIterationFound, 1);
    EXPECT_EQ(f.e.state().maxIterationFound, 100);
    EXPECT_EQ(indexOf(f.e.state().Image1.pixel(400, 300)), 300);
}

// The busy frame of every filter, column by column: its log entry, the pump once per column
// (before or after that column's progress), the progress Round(x / 8), and no Stop possible.
TEST(Filters, BusyFrameColumnByColumn)
{
    struct Case {
        const char *name;
        Filter filter;
        const char *logLine;
        bool pumpBeforeProgress;
    } cases[] = {
        { "automatic", Filter::AutomaticEnhancement, "Apply Automatic Image Enhancemet", false },
        { "inverse", Filter::InverseEnhancement, "Apply Inverse Image Enhancemet", false },
        { "blurry", Filter::Blurry, "Apply Blurry", false },
        { "color blur", Filter::ColorBlur, "Apply Color Blur", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.e.renderOrStop();
        f.state.log.clear();
        f.rec.progressHistory.clear();
        f.pumps = 0;
        int badFrames = 0, badOrder = 0;
        std::size_t logAtFirstPump = 0;
        f.onPump = [&](int n) {
            if (n == 1)
                logAtFirstPump = f.e.state().log.size();
            // Every column: busy, the Stop button disabled, the readouts of a filter.
            badFrames += !f.e.state().iterating || f.rec.enabled[Control::Button1]
                || f.rec.panels[StatusPanel::Activity] != "Computing Image"
                || f.rec.readouts[Readout::Iterations] != "Don't Iterate";
            badOrder
                += f.rec.progressHistory.size() != std::size_t(c.pumpBeforeProgress ? n - 1 : n);
        };
        f.e.applyFilter(c.filter);
        EXPECT_EQ(f.pumps, 801);
        EXPECT_EQ(badFrames, 0);
        EXPECT_EQ(badOrder, 0);
        EXPECT_EQ(logAtFirstPump, 2u);
        EXPECT_EQ(f.e.state().log, (std::vector<std::string> { c.logLine, Explorer::Separator }));
        const auto &p = f.rec.progressHistory;
        ASSERT_EQ(p.size(), 801u);
        EXPECT_EQ(p[4], 0);
        EXPECT_EQ(p[5], 1);
        EXPECT_EQ(p[11], 1);
        EXPECT_EQ(p[12], 2);
        EXPECT_EQ(p[20], 2); // 2.5 rounds to even
        EXPECT_EQ(p[796], 100);
        EXPECT_EQ(p[800], 100);
        EXPECT_EQ(f.rec.readouts[Readout::Percentage], "100");
        EXPECT_FALSE(f.e.state().iterating);
        EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Idle");
        EXPECT_TRUE(f.rec.enabled[Control::Button1]);
        EXPECT_TRUE(f.rec.enabled[Control::Button2]); // activeall, with no next view
    }
}

// The enhancements recolour the picture only: map, table and backup stay, and a press on the
// picture brings the rendered picture back.
TEST(Enhancement, RecoloursThePictureOnly)
{
    Fixture f;
    f.e.renderOrStop();
    const Bitmap backup = f.e.pictureBackup();
    const IterationMap map = f.e.state().iterationMap;
    const GradientTable table = f.e.state().gradientTable;
    f.e.applyFilter(Filter::AutomaticEnhancement);
    EXPECT_TRUE(f.e.state().iterationMap == map);
    EXPECT_TRUE(f.e.state().gradientTable == table);
    EXPECT_TRUE(f.e.pictureBackup() == backup);
    EXPECT_FALSE(f.e.state().Image1 == backup);

    const Bitmap once = f.e.state().Image1;
    f.e.applyFilter(Filter::AutomaticEnhancement);
    EXPECT_TRUE(f.e.state().Image1 == once);
    f.e.applyFilter(Filter::InverseEnhancement);
    const Bitmap inverseAfter = f.e.state().Image1;
    f.e.startSelection(MouseButton::Left, 1, 1); // back to the rendered picture
    EXPECT_TRUE(f.e.state().Image1 == backup);
    f.e.finishSelection(MouseButton::Left, 1, 1);
    f.e.applyFilter(Filter::InverseEnhancement);
    EXPECT_TRUE(f.e.state().Image1 == inverseAfter);
}

TEST(Filters, DegenerateMapsEndTheFrameSoundly)
{
    for (auto [lo, hi] :
        { std::pair { 0, 0 }, std::pair { 100, 100 }, std::pair { 2, 3 }, std::pair { 3, 4 } }) {
        for (int which = 0; which < 3; ++which) {
            SCOPED_TRACE(std::to_string(lo) + ".." + std::to_string(hi) + " filter "
                + std::to_string(which));
            Fixture f;
            uniqueTable(f.e);
            fillMap(f.e, lo);
            f.state.iterationMap[400][300] = hi;
            zevok::ExplorerAccess::inactiveall(f.e);
            if (which == 0)
                f.e.applyFilter(Filter::AutomaticEnhancement);
            else if (which == 1)
                f.e.applyFilter(Filter::InverseEnhancement);
            else
                f.e.applyFilter(Filter::Blurry);
            EXPECT_FALSE(f.e.state().iterating);
            EXPECT_EQ(f.rec.panels[StatusPanel::Activity], "Idle");
            EXPECT_TRUE(f.rec.enabled[Control::Button1]);
            const int idx = indexOf(f.e.state().Image1.pixel(10, 10));
            EXPECT_GE(idx, 0);
            EXPECT_LE(idx, 600);
            if (which < 2) {
                EXPECT_EQ(idx, 300);
            }
        }
    }
}

TEST(Blurry, DocumentedCases)
{
    struct Case {
        const char *name;
        std::function<void(IterationMap &)> setup;
        std::vector<std::tuple<int, int, int>> expect; // x, y, entry
    } cases[] = {
        { "one 100 among 1s", [](IterationMap &m) { m[400][300] = 100; },
            { { 399, 299, 67 }, { 400, 300, 67 }, { 401, 301, 67 }, { 402, 300, 0 },
                { 0, 0, 0 } } },
        { "one 9 vanishes", [](IterationMap &m) { m[400][300] = 9; },
            { { 400, 300, 0 }, { 399, 301, 0 } } },
        { "straight edge",
            [](IterationMap &m) {
                for (int x = 0; x < MapWidth; ++x)
                    for (int y = 300; y < MapHeight; ++y)
                        m[x][y] = 100;
            },
            { { 400, 299, 200 }, { 400, 300, 400 }, { 400, 298, 0 }, { 400, 301, 600 },
                { 0, 299, 200 }, { 0, 599, 600 } } },
        { "uniform", [](IterationMap &) {}, { { 0, 0, 0 }, { 799, 599, 0 }, { 400, 300, 0 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        uniqueTable(f.e);
        fillMap(f.e, 1);
        c.setup(f.state.iterationMap);
        const IterationMap map = f.e.state().iterationMap;
        f.e.applyFilter(Filter::Blurry);
        for (auto [x, y, entry] : c.expect)
            EXPECT_EQ(indexOf(f.e.state().Image1.pixel(x, y)), entry) << x << "," << y;
        EXPECT_TRUE(f.e.state().iterationMap == map);
        EXPECT_EQ(f.e.state().log[0], "Apply Blurry");
    }
}

TEST(Blurry, AveragesOutsideTheLimitStayInTheTable)
{
    Fixture f;
    uniqueTable(f.e);
    fillMap(f.e, 600); // a render made with a higher limit than the one now set
    f.e.applyFilter(Filter::Blurry);
    EXPECT_EQ(indexOf(f.e.state().Image1.pixel(400, 300)), 600);
}

TEST(ColorBlur, UniformPictureStaysEverywhere)
{
    Fixture f;
    f.state.Image1.fill(rgbColor(10, 120, 250));
    const Bitmap before = f.e.state().Image1;
    f.e.applyFilter(Filter::ColorBlur);
    EXPECT_TRUE(f.e.state().Image1 == before);
    EXPECT_EQ(f.e.state().log[0], "Apply Color Blur");
}

TEST(ColorBlur, WhitePixelOnBlack)
{
    Fixture f;
    f.state.Image1.fill(rgbColor(0, 0, 0));
    f.state.Image1.setPixel(400, 300, rgbColor(255, 255, 255));
    f.e.applyFilter(Filter::ColorBlur);
    const int want[5][4]
        = { { 0, 3, 4, 1 }, { 28, 35, 9, 2 }, { 31, 42, 10, 3 }, { 31, 11, 7, 2 }, { 3, 5, 2, 1 } };
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) {
            const TColor c = f.e.state().Image1.pixel(399 + col, 298 + row);
            EXPECT_EQ(redOf(c), want[row][col]) << 399 + col << "," << 298 + row;
            EXPECT_EQ(blueOf(c), want[row][col]);
        }
    EXPECT_EQ(f.e.state().Image1.pixel(398, 300), rgbColor(0, 0, 0));
    EXPECT_EQ(f.e.state().Image1.pixel(403, 300), rgbColor(0, 0, 0));
    EXPECT_EQ(f.e.state().Image1.pixel(400, 297), rgbColor(0, 0, 0));
    // A second run blurs the result further.
    const Bitmap first = f.e.state().Image1;
    f.e.applyFilter(Filter::ColorBlur);
    EXPECT_FALSE(f.e.state().Image1 == first);
    EXPECT_LT(redOf(f.e.state().Image1.pixel(400, 300)), 42);
}

} // namespace
