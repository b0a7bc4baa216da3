#pragma once

#include <cstdint>

namespace zevok {

// One step of z -> z^Power + c. x and y are held as doubles between steps; each new value is
// formed in extended precision and rounded to double when stored, terms left to right.
template <int Power> inline void escapeStep(double &x, double &y, double re, double im)
{
    const long double X = x, Y = y;
    if constexpr (Power == 2) {
        x = double(X * X - Y * Y + re);
        y = double(2 * X * Y + im);
    } else {
        static_assert(Power == 4);
        const long double x4 = X * X * X * X;
        const long double x2y2 = 6 * Y * Y * X * X;
        const long double y4 = Y * Y * Y * Y;
        const long double x3y = 4 * X * X * X * Y;
        const long double xy3 = 4 * X * Y * Y * Y;
        x = double(x4 - x2y2 + y4 + re);
        y = double(x3y - xy3 + im);
    }
}

inline bool escaped(double x, double y)
{
    const long double X = x, Y = y;
    return X * X + Y * Y >= 4;
}

// The count of one point, one step at a time: the reference the row kernel must equal.
template <int Power> inline std::int32_t escapeCount(double re, double im, int maxIteration)
{
    double x = 0, y = 0;
    std::int32_t j = 0;
    while (!escaped(x, y) && j <= maxIteration) {
        escapeStep<Power>(x, y, re, im);
        ++j;
    }
    return j;
}

// Counts of one row. Each point is one long dependency chain (every step rounds to double), so
// several points of the row are kept in flight: each lane takes the row's next point when its
// own has finished. The counts are those of escapeCount, bit for bit.
template <int Power>
void escapeRow(const double *re, int n, double im, int maxIteration, std::int32_t *counts)
{
    constexpr int Lanes = 8;
    if (n < Lanes) {
        for (int c = 0; c < n; ++c)
            counts[c] = escapeCount<Power>(re[c], im, maxIteration);
        return;
    }
    double x[Lanes], y[Lanes], cr[Lanes];
    std::int32_t j[Lanes];
    int col[Lanes];
    for (int l = 0; l < Lanes; ++l) {
        x[l] = y[l] = 0;
        j[l] = 0;
        cr[l] = re[l];
        col[l] = l;
    }
    int next = Lanes;
    // Every lane busy while points are left; a finished lane takes the next point at once.
    while (next < n) {
        for (int l = 0; l < Lanes; ++l) {
            if (escaped(x[l], y[l]) || j[l] > maxIteration) [[unlikely]] {
                counts[col[l]] = j[l];
                x[l] = y[l] = 0;
                j[l] = 0;
                if (next < n) {
                    cr[l] = re[next];
                    col[l] = next++;
                } else {
                    col[l] = -1;
                }
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
    // The last points of the row, still interleaved, lanes dropping out as they finish.
    int active = 0;
    for (int l = 0; l < Lanes; ++l)
        active += col[l] >= 0;
    while (active > 0) {
        for (int l = 0; l < Lanes; ++l) {
            if (col[l] < 0)
                continue;
            if (escaped(x[l], y[l]) || j[l] > maxIteration) [[unlikely]] {
                counts[col[l]] = j[l];
                col[l] = -1;
                --active;
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
}

} // namespace zevok
