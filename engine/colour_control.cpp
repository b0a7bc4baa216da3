#include "colouring.h"
#include "explorer.h"

#include <algorithm>

namespace zevok {

void Explorer::setColouring(const Colouring &c)
{
    if (c.palette)
        if (const char *fault = paletteFault(*c.palette))
            throw std::invalid_argument(fault);
    colouring = c;
    // Fractions kept are the map's (every render and Stop keeps them with it): turning smooth
    // colours off keeps them for turning them on again. A deep map always has them; without
    // its reference orbit they could not be found again here. Before the first render there is
    // no map to find them for: its render makes them (a render under way has rows that need them).
    if (colouring.smooth && fractions.empty() && !deepMode && (iterating || !history.empty()))
        findFractions();
    recolour();
}

void Explorer::recolour()
{
    // Under a deep limit, only the counts the map holds are tabled: cycling builds the colours
    // each frame, and a table of every count up to 65,536 takes milliseconds to make.
    const int limit = limitInForce();
    std::optional<CountRange> counts;
    if (limit > 4096)
        counts = countRange(iterationMap, limit);
    const std::optional<ColourMap> colours(std::in_place, colouring, gradientTable, limit, counts);
    drawStrip(colours);
    // Before the first render the picture area holds no fractal, and stays empty.
    if (history.empty())
        return;
    // A press on the picture puts the backup back: it shows the same counts, so it takes the
    // new colours too. During a render it holds the picture a Stop puts back, and stays.
    if (iterating)
        pictureWillChange();
    colourMap(iterationMap, colouring.smooth && !fractions.empty() ? fractions.data() : nullptr,
        *colours, Image1, renderThreads);
    if (!iterating)
        zalohuj_bitmapu();
    controls.pictureChanged(0, 0, Image1.width(), Image1.height());
}

namespace {
    // The points of the map's cells as the render makes them: repeated addition from the
    // bottom-left corner, rows from the bottom up.
    std::vector<double> axis(double from, double step, int n)
    {
        std::vector<double> v(static_cast<std::size_t>(n));
        double t = from;
        for (int i = 0; i < n; ++i) {
            v[std::size_t(i)] = t;
            t = double((long double)t + step);
        }
        return v;
    }

    template <int Power>
    void fractionsOf(const IterationMap &map, const TIterationWindow &view, int maxIteration,
        std::vector<float> &out)
    {
        const std::vector<double> re = axis(view.BottomX, view.dx, MapWidth);
        const std::vector<double> im = axis(view.BottomY, view.dy, MapHeight);
        for (int y = 0; y < MapHeight; ++y) {
            const std::int32_t *counts = map.row(y);
            float *f = out.data() + std::size_t(y) * MapWidth;
            const double i = im[std::size_t(MapHeight - 1 - y)];
            for (int x = 0; x < MapWidth; ++x) {
                const std::int32_t n = counts[x];
                if (n < 1 || n > maxIteration) {
                    f[x] = 0;
                    continue;
                }
                // The map's own count of steps, then on to the large radius.
                double zx = 0, zy = 0;
                const double r = re[std::size_t(x)];
                for (std::int32_t j = 0; j < n; ++j)
                    escapeStep<Power>(zx, zy, r, i);
                f[x] = smoothFraction<Power>(zx, zy, r, i);
            }
        }
    }
} // namespace

void Explorer::findFractions()
{
    fractions.assign(IterationMap::Cells, 0.0f);
    if (functionIndex == 0)
        fractionsOf<2>(iterationMap, thisIteration, maxIteration, fractions);
    else if (functionIndex == 1)
        fractionsOf<4>(iterationMap, thisIteration, maxIteration, fractions);
}

CellPoints::CellPoints(double BottomX, double BottomY, double dx, double dy, int columns, int rows)
    : re(axis(BottomX, dx, columns))
    , im(axis(BottomY, dy, rows))
{
}

template <int Power>
void Explorer::smoothMapRow(int y, const std::int32_t *counts, const float *rowFractions,
    const double *re, double im, int columns, int limit)
{
    if (y < 0 || y >= MapHeight)
        return;
    if (fractions.size() != IterationMap::Cells)
        fractions.assign(IterationMap::Cells, 0.0f);
    float *f = fractions.data() + std::size_t(y) * MapWidth;
    if (rowFractions) {
        std::copy_n(rowFractions, columns, f);
        return;
    }
    // Smooth colouring was turned on after the render began: each orbit again, to the row's
    // new counts (the map's row still holds the picture before).
    for (int c = 0; c < columns; ++c) {
        const std::int32_t n = counts[c];
        double zx = 0, zy = 0;
        for (std::int32_t j = 0; j < n && n <= limit; ++j)
            escapeStep<Power>(zx, zy, re[c], im);
        f[c] = n > limit ? 0.0f : smoothFraction<Power>(zx, zy, re[c], im);
    }
}

template void Explorer::smoothMapRow<2>(
    int, const std::int32_t *, const float *, const double *, double, int, int);
template void Explorer::smoothMapRow<4>(
    int, const std::int32_t *, const float *, const double *, double, int, int);

} // namespace zevok
