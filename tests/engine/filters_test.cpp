#include "recorder.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

// A table whose 601 entries all differ, so a pixel tells its index.
void uniqueTable(Explorer &e)
{
    for (int i = 0; i <= 600; ++i)
        e.gradientTable[i] = rgbColor(i & 0xFF, i >> 8, 7);
}
int indexOf(TColor c) { return redOf(c) | greenOf(c) << 8; }

void fillMap(Explorer &e, int v)
{
    for (auto &col : *e.iterationMap)
        col.fill(v);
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
            (*f.e.iterationMap)[799][599] = c.max;
            const auto &table = inverse ? c.inverse : c.automatic;
            for (std::size_t i = 0; i < table.size(); ++i)
                (*f.e.iterationMap)[10 + int(i)][20] = table[i].first;
            inverse ? f.e.InversiveImageEnhancement1Click() : f.e.ImageEnhacement1Click();
            EXPECT_EQ(f.e.minIterationFound, c.min);
            EXPECT_EQ(f.e.maxIterationFound, c.max);
            for (std::size_t i = 0; i < table.size(); ++i)
                EXPECT_EQ(indexOf(f.e.Image1.pixel(10 + int(i), 20)), table[i].second)
                    << "count " << table[i].first;
        }
    }
}

TEST(Enhancement, ExtremesIncludeTheHiddenColumnAndRow)
{
    Fixture f;
    uniqueTable(f.e);
    fillMap(f.e, 50);
    (*f.e.iterationMap)[800][5] = 1;
    (*f.e.iterationMap)[3][600] = 100;
    f.e.ImageEnhacement1Click();
    EXPECT_EQ(f.e.minIterationFound, 1);
    EXPECT_EQ(f.e.maxIterationFound, 100);
    EXPECT_EQ(indexOf(f.e.Image1.pixel(400, 300)), 300);
}

// The busy frame of every filter, column by column: its log entry, the pump once per column
// (before or after that column's progress), the progress Round(x / 8), and no Stop possible.
TEST(Filters, BusyFrameColumnByColumn)
{
    struct Case {
        const char *name;
        void (Explorer::*run)();
        const char *logLine;
        bool pumpBeforeProgress;
    } cases[] = {
        { "automatic", &Explorer::ImageEnhacement1Click, "Apply Automatic Image Enhancemet",
            false },
        { "inverse", &Explorer::InversiveImageEnhancement1Click, "Apply Inverse Image Enhancemet",
            false },
        { "blurry", &Explorer::Blurry1Click, "Apply Blurry", false },
        { "color blur", &Explorer::ColorBlur1Click, "Apply Color Blur", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.e.Button1Click();
        f.e.log.clear();
        f.rec.progressHistory.clear();
        f.pumps = 0;
        int badFrames = 0, badOrder = 0;
        std::size_t logAtFirstPump = 0;
        f.onPump = [&](int n) {
            if (n == 1)
                logAtFirstPump = f.e.log.size();
            // Every column: busy, the Stop button disabled, the readouts of a filter.
            badFrames += !f.e.iterating || f.rec.enabled[Control::Button1]
                || f.rec.panels[1] != "Computing Image" || f.rec.edits[2] != "Don't Iterate";
            badOrder
                += f.rec.progressHistory.size() != std::size_t(c.pumpBeforeProgress ? n - 1 : n);
        };
        (f.e.*c.run)();
        EXPECT_EQ(f.pumps, 801);
        EXPECT_EQ(badFrames, 0);
        EXPECT_EQ(badOrder, 0);
        EXPECT_EQ(logAtFirstPump, 2u);
        EXPECT_EQ(f.e.log, (std::vector<std::string> { c.logLine, Explorer::Separator }));
        const auto &p = f.rec.progressHistory;
        ASSERT_EQ(p.size(), 801u);
        EXPECT_EQ(p[4], 0);
        EXPECT_EQ(p[5], 1);
        EXPECT_EQ(p[11], 1);
        EXPECT_EQ(p[12], 2);
        EXPECT_EQ(p[20], 2); // 2.5 rounds to even
        EXPECT_EQ(p[796], 100);
        EXPECT_EQ(p[800], 100);
        EXPECT_EQ(f.rec.edits[1], "100");
        EXPECT_FALSE(f.e.iterating);
        EXPECT_EQ(f.rec.panels[1], "Idle");
        EXPECT_TRUE(f.rec.enabled[Control::Button1]);
        EXPECT_TRUE(f.rec.enabled[Control::Button2]); // activeall, with no next view
    }
}

// The enhancements recolour the picture only: map, table and backup stay, and a press on the
// picture brings the rendered picture back.
TEST(Enhancement, RecoloursThePictureOnly)
{
    Fixture f;
    f.e.Button1Click();
    const Bitmap backup = f.e.Image3;
    const IterationMap map = *f.e.iterationMap;
    const GradientTable table = f.e.gradientTable;
    f.e.ImageEnhacement1Click();
    EXPECT_TRUE(*f.e.iterationMap == map);
    EXPECT_TRUE(f.e.gradientTable == table);
    EXPECT_TRUE(f.e.Image3 == backup);
    EXPECT_FALSE(f.e.Image1 == backup);

    const Bitmap once = f.e.Image1;
    f.e.ImageEnhacement1Click();
    EXPECT_TRUE(f.e.Image1 == once);
    f.e.InversiveImageEnhancement1Click();
    const Bitmap inverseAfter = f.e.Image1;
    f.e.Image1MouseDown(MouseButton::Left, 1, 1); // back to the rendered picture
    EXPECT_TRUE(f.e.Image1 == backup);
    f.e.Image1MouseUp(MouseButton::Left, 1, 1);
    f.e.InversiveImageEnhancement1Click();
    EXPECT_TRUE(f.e.Image1 == inverseAfter);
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
            (*f.e.iterationMap)[400][300] = hi;
            f.e.inactiveall();
            if (which == 0)
                f.e.ImageEnhacement1Click();
            else if (which == 1)
                f.e.InversiveImageEnhancement1Click();
            else
                f.e.Blurry1Click();
            EXPECT_FALSE(f.e.iterating);
            EXPECT_EQ(f.rec.panels[1], "Idle");
            EXPECT_TRUE(f.rec.enabled[Control::Button1]);
            const int idx = indexOf(f.e.Image1.pixel(10, 10));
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
                for (auto &col : m)
                    for (int y = 300; y < MapHeight; ++y)
                        col[y] = 100;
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
        c.setup(*f.e.iterationMap);
        const IterationMap map = *f.e.iterationMap;
        f.e.Blurry1Click();
        for (auto [x, y, entry] : c.expect)
            EXPECT_EQ(indexOf(f.e.Image1.pixel(x, y)), entry) << x << "," << y;
        EXPECT_TRUE(*f.e.iterationMap == map);
        EXPECT_EQ(f.e.log[0], "Apply Blurry");
    }
}

TEST(Blurry, AveragesOutsideTheLimitStayInTheTable)
{
    Fixture f;
    uniqueTable(f.e);
    fillMap(f.e, 600); // a render made with a higher limit than the one now set
    f.e.Blurry1Click();
    EXPECT_EQ(indexOf(f.e.Image1.pixel(400, 300)), 600);
}

TEST(ColorBlur, UniformPictureStaysEverywhere)
{
    Fixture f;
    f.e.Image1.fill(rgbColor(10, 120, 250));
    const Bitmap before = f.e.Image1;
    f.e.ColorBlur1Click();
    EXPECT_TRUE(f.e.Image1 == before);
    EXPECT_EQ(f.e.log[0], "Apply Color Blur");
}

TEST(ColorBlur, WhitePixelOnBlack)
{
    Fixture f;
    f.e.Image1.fill(rgbColor(0, 0, 0));
    f.e.Image1.setPixel(400, 300, rgbColor(255, 255, 255));
    f.e.ColorBlur1Click();
    const int want[5][4]
        = { { 0, 3, 4, 1 }, { 28, 35, 9, 2 }, { 31, 42, 10, 3 }, { 31, 11, 7, 2 }, { 3, 5, 2, 1 } };
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 4; ++col) {
            const TColor c = f.e.Image1.pixel(399 + col, 298 + row);
            EXPECT_EQ(redOf(c), want[row][col]) << 399 + col << "," << 298 + row;
            EXPECT_EQ(blueOf(c), want[row][col]);
        }
    EXPECT_EQ(f.e.Image1.pixel(398, 300), rgbColor(0, 0, 0));
    EXPECT_EQ(f.e.Image1.pixel(403, 300), rgbColor(0, 0, 0));
    EXPECT_EQ(f.e.Image1.pixel(400, 297), rgbColor(0, 0, 0));
    // A second run blurs the result further.
    const Bitmap first = f.e.Image1;
    f.e.ColorBlur1Click();
    EXPECT_FALSE(f.e.Image1 == first);
    EXPECT_LT(redOf(f.e.Image1.pixel(400, 300)), 42);
}

} // namespace
