// A row of cells is coloured as each cell alone is: the row's inline mix must give mixed()'s
// pixels for every count and fraction, and the threaded colouring of a map the one-thread one.
#include "colouring.h"
#include "gradient.h"
#include "palette.h"
#include "recorder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

using namespace zevok;

namespace {
const GradientTable Grey = blendTable(0, 0, 0, 255, 255, 255);
}

TEST(ColourRows, TheRowMixesAsEachCellDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The fractions the inline mix takes and those it leaves to mixed(): inside (0, 1), from
    // 1 on (the next count's band), below 0, next to 0 and to the ends of -1 .. 2, beyond them;
    // so close below 0 that its weight rounds up to 1.
    const float fractions[]
        = { 0.5f, 0.999999f, 0x1p-13f, 0x1p-14f, 0.0f, 1.0f, 1.5f, 1.0000001f, 1.9999999f, 2.0f,
              3.25f, -0.25f, -0x1p-13f, -0x1p-20f, -0x1p-30f, -1.0f, -0.9999999f, -1.5f, nan };
    // Deep limits too, with the counts of a deep map tabled (its lowest and highest escaped
    // count): the counts at and beyond the table's ends are mixed() from entries of their own.
    const struct Case {
        int limit;
        std::optional<CountRange> range;
    } cases[] = { { 1, {} }, { 2, {} }, { 99, {} }, { 599, {} }, { 70000, {} },
        { 1000000, CountRange { 99990, 100010 } } };
    for (const auto &[limit, range] : cases) {
        for (const bool palette : { false, true }) {
            SCOPED_TRACE("limit " + std::to_string(limit) + (palette ? " palette" : " gradient"));
            Colouring c;
            c.smooth = true;
            if (palette)
                c.palette = *findShippedPalette("Fire");
            const ColourMap colours(c, Grey, limit, range);
            std::vector<std::int32_t> counts;
            std::vector<float> f;
            for (const std::int32_t k : { 0, 1, 2, 3, limit - 1, limit, limit + 1, 65535, 65536,
                     99988, 99989, 99990, 99991, 100000, 100009, 100010, 100011, 100012, 100013 })
                for (const float x : fractions) {
                    counts.push_back(k);
                    f.push_back(x);
                }
            std::vector<std::uint32_t> row(counts.size());
            colours.row(counts.data(), f.data(), int(counts.size()), row.data());
            for (std::size_t i = 0; i < counts.size(); ++i)
                ASSERT_EQ(row[i], colours.pixel(counts[i], f[i]))
                    << "count " << counts[i] << " fraction " << f[i];
        }
    }
}

// Rows look most cells up by their weight's step: every weight of a step, at its edges and
// between, next to where a channel's byte changes, must still give the cell's own mix; the
// first cell to need a step fills it in, whatever its weight.
TEST(ColourRows, WeightStepsGiveEachCellsMix)
{
    Palette slow = *findShippedPalette("Classic");
    slow.density = 900; // neighbouring entries a few bytes apart: every step tabled or split
    const struct Case {
        const char *name;
        std::optional<Palette> palette;
    } cases[] = { { "gradient", std::nullopt }, { "slow palette", slow } };
    for (const auto &[name, palette] : cases) {
        SCOPED_TRACE(name);
        Colouring c;
        c.smooth = true;
        c.palette = palette;
        const ColourMap colours(c, Grey, 599);
        std::vector<std::int32_t> counts;
        std::vector<float> f;
        const auto add = [&](std::int32_t k, float w) {
            // About the same weight as a fraction of count k, of count k - 1 (from 1 on) and
            // of count k + 1 (below 0).
            counts.insert(counts.end(), { k, k - 1, k + 1 });
            f.insert(f.end(), { w, 1 + w, w - 1 });
        };
        for (const std::int32_t k : { 1, 2, 7, 100, 300, 597 }) {
            for (int q = 0; q <= 64; ++q) {
                const float edge = float(q) / 64;
                add(k, std::nextafter(edge, 0.0f));
                add(k, edge);
                add(k, std::nextafter(edge, 1.0f));
            }
            for (int j = 4095; j > 0; --j) // downwards: the steps filled from their top
                add(k, float(j) / 4096 + 0x1p-14f);
        }
        std::vector<std::uint32_t> row(counts.size());
        colours.row(counts.data(), f.data(), int(counts.size()), row.data());
        for (std::size_t i = 0; i < counts.size(); ++i)
            ASSERT_EQ(row[i], colours.pixel(counts[i], f[i]))
                << "count " << counts[i] << " fraction " << f[i];
        // And again, every step now filled in.
        std::vector<std::uint32_t> again(counts.size());
        colours.row(counts.data(), f.data(), int(counts.size()), again.data());
        EXPECT_EQ(again, row);
    }
}

// The default view at limit 600 in smooth colours, cell by cell and on every core alike.
TEST(ColourRows, AMapColouredOnAllCoresIsTheCellsColours)
{
    Fixture f(0);
    f.e.setLimit(600);
    f.e.setColouring({ *findShippedPalette("Classic"), true });
    f.e.render();
    const ColourMap colours(f.state.colouring, f.state.gradientTable, f.state.maxIteration);
    Bitmap threaded(PictureWidth, PictureHeight);
    colourMap(f.state.iterationMap, f.state.fractions.data(), colours, threaded, 0);
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
            ASSERT_EQ(threaded.row(y)[x],
                colours.pixel(f.state.iterationMap[x][y],
                    f.state.fractions[std::size_t(y) * MapWidth + std::size_t(x)]))
                << x << ", " << y;
    EXPECT_TRUE(threaded == f.state.Image1);
}
