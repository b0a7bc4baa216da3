#include "gradient.h"
#include "recorder.h"

#include <gtest/gtest.h>

using namespace zevok;

namespace {

struct Rgb {
    int r, g, b;
};

void expectEntry(const GradientTable &t, int i, Rgb want)
{
    EXPECT_EQ(redOf(t[i]), want.r) << "entry " << i;
    EXPECT_EQ(greenOf(t[i]), want.g) << "entry " << i;
    EXPECT_EQ(blueOf(t[i]), want.b) << "entry " << i;
}

struct PresetCase {
    const char *name;
    GradientPreset preset;
    Rgb e40, e300, e600;
};

const PresetCase presetCases[] = {
    { "Default", DefaultGradient, { 16, 16, 16 }, { 127, 127, 127 }, { 254, 254, 254 } },
    { "BlackRed", GradientPresets[0], { 13, 0, 0 }, { 99, 0, 0 }, { 199, 0, 0 } },
    { "BlackGreen", GradientPresets[1], { 0, 13, 0 }, { 0, 99, 0 }, { 0, 199, 0 } },
    { "BlackBlue", GradientPresets[2], { 0, 0, 13 }, { 0, 0, 99 }, { 0, 0, 199 } },
    { "VelvetGreen", GradientPresets[3], { 185, 134, 188 }, { 125, 114, 109 }, { 56, 92, 18 } },
    { "GreenLime", GradientPresets[4], { 62, 97, 17 }, { 122, 151, 24 }, { 191, 214, 32 } },
};

TEST(GradientTable, PresetEntries)
{
    for (const auto &c : presetCases) {
        SCOPED_TRACE(c.name);
        const auto &p = c.preset;
        const GradientTable t = blendTable(p.r1, p.g1, p.b1, p.r2, p.g2, p.b2);
        expectEntry(t, 0, { p.r1, p.g1, p.b1 });
        expectEntry(t, 40, c.e40);
        expectEntry(t, 300, c.e300);
        expectEntry(t, 600, c.e600);
    }
}

TEST(GradientTable, EntriesThatStopShortOfTheirColour)
{
    const auto &d = DefaultGradient;
    expectEntry(blendTable(d.r1, d.g1, d.b1, d.r2, d.g2, d.b2), 3, { 1, 1, 1 });
    const auto &r = GradientPresets[0];
    const GradientTable red = blendTable(r.r1, r.g1, r.b1, r.r2, r.g2, r.b2);
    for (int i = 1; i <= 3; ++i)
        expectEntry(red, i, { 0, 0, 0 });
    expectEntry(red, 301, { 100, 0, 0 });
    const auto &v = GradientPresets[3];
    expectEntry(blendTable(v.r1, v.g1, v.b1, v.r2, v.g2, v.b2), 599, { 57, 92, 19 });
}

// The gradient's channels truncate as int() does, ties and near-integers on both sides of 0
// included (a file's colours may lie outside 0..255).
TEST(GradientTable, ChannelsTruncateAsIntConversionDoes)
{
    for (long double v : { 0.0L, -0.0L, 0.5L, 1.5L, 2.5L, -0.5L, -1.5L, -2.5L, 254.99999L, 255.0L,
             -0.99999L, -7.0L, 1e-18L, -1e-18L, 300.75L, -300.75L })
        EXPECT_EQ(truncated(v), (long long)v) << double(v);
}

TEST(GetColor, DocumentedIndexesAndTies)
{
    struct Case {
        int maxIteration, j, index;
    } cases[] = { { 99, 2, 6 }, { 99, 50, 297 }, { 99, 100, 600 }, { 400, 2, 2 }, { 400, 4, 4 },
        { 1, 2, 600 } };
    for (const auto &c : cases)
        EXPECT_EQ(colorIndex(c.j, c.maxIteration), c.index)
            << "maxIteration " << c.maxIteration << " j " << c.j;
    for (int m = 1; m <= 599; ++m) {
        ASSERT_EQ(colorIndex(1, m), 0) << m;
        ASSERT_EQ(colorIndex(m + 1, m), 600) << m;
    }
}

TEST(GetColor, ReadsTheTableOfTheExplorer)
{
    Fixture f;
    f.e.setLimit(99 + 1);
    EXPECT_EQ(zevok::ExplorerAccess::get_color(f.e, 50), f.e.state().gradientTable[297]);
    f.e.pickPreset(Preset::BlackRed);
    EXPECT_EQ(zevok::ExplorerAccess::get_color(f.e, 100), rgbColor(199, 0, 0));
}

TEST(Strip, ShowsEntries600DownTo1)
{
    Fixture f;
    f.e.pickPreset(Preset::GreenLime);
    EXPECT_EQ(f.e.state().Image2.pixel(0, 0), f.e.state().gradientTable[600]);
    EXPECT_EQ(f.e.state().Image2.pixel(19, 599), f.e.state().gradientTable[1]);
    EXPECT_EQ(f.e.state().Image2.pixel(7, 300), f.e.state().gradientTable[300]);
    EXPECT_EQ(f.rec.statusHistory.back(), "Idle");
    EXPECT_EQ(f.rec.statusHistory[f.rec.statusHistory.size() - 2], "Drawing Graient");
}

TEST(ColorText, NamedAndHexColours)
{
    struct Case {
        Rgb c;
        const char *text;
    } cases[] = { { { 255, 0, 0 }, "clRed" }, { { 128, 128, 128 }, "clGray" },
        { { 192, 220, 192 }, "clMoneyGreen" }, { { 0, 0, 0 }, "clBlack" },
        { { 255, 251, 240 }, "clCream" }, { { 160, 160, 164 }, "clMedGray" },
        { { 255, 0, 1 }, "$000100FF" }, { { 1, 2, 3 }, "$00030201" },
        { { 254, 254, 254 }, "$00FEFEFE" }, { { 195, 137, 201 }, "$00C989C3" },
        { { 56, 92, 18 }, "$00125C38" } };
    for (const auto &c : cases)
        EXPECT_EQ(colorToText(rgbColor(c.c.r, c.c.g, c.c.b)), c.text);
}

} // namespace
