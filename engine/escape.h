#pragma once

#include "interior.h"
#include "types.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zevok {

// One step of z -> z^Power + c. x and y are held as doubles between steps; each new value is
// formed in extended precision and rounded to double when stored, terms left to right. The
// reference below repeats it on purpose, so that the tests judge this step by its own text.
template <int Power> inline void escapeStep(double &x, double &y, double re, double im)
{
    const long double X = x, Y = y;
    if constexpr (Power == 2) {
        x = double(X * X - Y * Y + re);
        y = double(2 * X * Y + im);
    } else {
        static_assert(Power == 4);
        // The terms X*X*X*X, 6*Y*Y*X*X, Y*Y*Y*Y, 4*X*X*X*Y and 4*X*Y*Y*Y, multiplied left to
        // right. Scaling by 4 is exact in extended precision and commutes with rounding, so
        // (4X)XXY = 4((XX)X Y) and 4a - 4b rounds to 4(a - b): X*X*X is shared by the first and
        // fourth term and the two factors 4 become one. 6Y is exact too, but (6Y)Y is not 6(YY).
        const long double XX = X * X, YY = Y * Y;
        const long double XXX = XX * X;
        const long double x4 = XXX * X;
        const long double x2y2 = 6 * Y * Y * X * X;
        const long double y4 = YY * Y * Y;
        const long double x3y = XXX * Y;
        const long double xy3 = X * Y * Y * Y;
        x = double(x4 - x2y2 + y4 + re);
        y = double(4 * (x3y - xy3) + im);
    }
}

// The step as written, every product formed on its own: the reference for the shared form.
// It is written out on its own for z^2 as well, though it reads as escapeStep<2> does: the
// tests' judge must not change when the kernel's step is changed.
template <int Power> inline void referenceStep(double &x, double &y, double re, double im)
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
        referenceStep<Power>(x, y, re, im);
        ++j;
    }
    return j;
}

// A point that goes on in the second pass: where it stands after the first pass.
struct OrbitState {
    double x, y;
    int col;
};

constexpr int Lanes = 8;

// First pass of a row. Each point is one long dependency chain (every step rounds to double), so
// several points of the row are kept in flight: each lane takes the row's next point when its
// own has finished. A point still inside after limit + 1 steps gets the count limit + 1, or goes
// to `later` where that is given.
template <int Power>
void firstPass(const double *re, int n, double im, int limit, std::int32_t *counts,
    EscapePoint *escapes, OrbitState *later, int &laterCount, const OrbitState *from = nullptr,
    std::int32_t fromStep = 0)
{
    double x[Lanes], y[Lanes], cr[Lanes];
    std::int32_t j[Lanes];
    int col[Lanes];
    int next = 0;
    // Point `next` into lane l: from z = 0, or from where an earlier pass left it.
    const auto take = [&](int l) {
        if (from) {
            x[l] = from[next].x;
            y[l] = from[next].y;
            col[l] = from[next].col;
            j[l] = fromStep;
        } else {
            x[l] = y[l] = 0;
            col[l] = next;
            j[l] = 0;
        }
        cr[l] = re[col[l]];
        ++next;
    };
    // Out of line: inlined, it costs the hot loop the constants it keeps in x87 registers.
    // The escape test again only where its answer is used: without escape points or `later`
    // a point ends as it did before they were added. A point ends within the limit only by
    // escaping, so only one past it asks the test.
    const auto finish = [&](int l) [[gnu::noinline, gnu::cold]] {
        if (later || escapes) {
            const bool out = j[l] <= limit || escaped(x[l], y[l]);
            if (later && !out) {
                later[laterCount++] = { x[l], y[l], col[l] };
                return;
            }
            if (escapes && out)
                escapes[col[l]] = { x[l], y[l] };
        }
        counts[col[l]] = j[l];
    };
    const auto finishAndTake = [&](int l) [[gnu::noinline, gnu::cold]] {
        finish(l);
        if (next < n)
            take(l);
        else
            col[l] = -1;
    };
    const int first = n < Lanes ? n : Lanes;
    for (int l = 0; l < first; ++l)
        take(l);
    // Every lane busy while points are left; a finished lane takes the next point at once.
    while (next < n) {
        for (int l = 0; l < Lanes; ++l) {
            if (escaped(x[l], y[l]) || j[l] > limit) [[unlikely]] {
                finishAndTake(l);
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
    // The last points of the row, still interleaved, lanes dropping out as they finish.
    int active = 0;
    for (int l = 0; l < first; ++l)
        active += col[l] >= 0;
    while (active > 0) {
        for (int l = 0; l < first; ++l) {
            if (col[l] < 0)
                continue;
            if (escaped(x[l], y[l]) || j[l] > limit) [[unlikely]] {
                finish(l);
                col[l] = -1;
                --active;
                continue;
            }
            escapeStep<Power>(x[l], y[l], cr[l], im);
            ++j[l];
        }
    }
}

// The step after which the pair saved at step `at` is replaced by a newer one. An orbit that
// turns periodic at step m with period p is found at the first save at or after m that is
// followed by p steps or more. Doubling finds it by about 1.5 m; a z^4 step is dear, and its
// inner orbits (the bulbs off the main component) take a hundred steps and more to settle, so
// there the saves come closer: an eighth apart, but never closer than 16 steps, which keeps
// periods up to 16 found at the first save after m and the rare turns rare. On the z^4 default
// view that is 3.73 M steps instead of 4.32 M for the points that go on.
template <int Power> constexpr std::int32_t nextSave(std::int32_t at)
{
    if constexpr (Power == 2)
        return at * 2;
    else
        return at + (at / 8 > 16 ? at / 8 : 16);
}

// Second pass: the points of `from` go on from where the first pass left them, and end
// early when their pair (x, y) repeats bit for bit. A step is a pure function of the stored pair
// and the point, and the escape test reads only the pair, so such an orbit cycles without ever
// escaping: its count is maxIteration + 1, which the one-point loop reaches after all its steps.
// z^4 orbits also end as soon as they come back near the saved pair, p steps after it, where
// Newton's method proves an attracting cycle through there (attractedToCycle with n = p): long
// before the rounding makes them repeat bit for bit, for cycles of any period up to the saves'
// spacing.
template <int Power>
int secondPass(const double *re, const OrbitState *from, int n, double im, int maxIteration,
    int start, std::int32_t *counts, EscapePoint *escapes)
{
    constexpr std::uint64_t NoPair = 0x7FF8DEADBEEF0000ull; // a NaN: no stored pair has it
    double x[Lanes], y[Lanes], cr[Lanes];
    std::uint64_t sx[Lanes], sy[Lanes];
    // z^4: the saved pair as numbers, and the step it was saved at; NaN once it has been tried.
    double nearX[Lanes], nearY[Lanes];
    std::int32_t savedAt[Lanes];
    constexpr double Near = 1e-3;
    // j the steps made; save the step after which the pair is saved next; due the next step
    // at which something else than a step happens (a save or the limit).
    std::int32_t j[Lanes], save[Lanes], due[Lanes];
    int col[Lanes];
    int next = 0;
    const auto take = [&](int l) {
        x[l] = from[next].x;
        y[l] = from[next].y;
        col[l] = from[next].col;
        cr[l] = re[col[l]];
        j[l] = save[l] = due[l] = start;
        sx[l] = sy[l] = NoPair;
        nearX[l] = nearY[l] = std::numeric_limits<double>::quiet_NaN();
        savedAt[l] = start;
        ++next;
    };
    int repeats = 0;
    // The rare turns, out of line (see firstPass): true when lane l's point has ended.
    const auto rare = [&](int l) [[gnu::noinline, gnu::cold]] {
        const std::uint64_t bx = std::bit_cast<std::uint64_t>(x[l]);
        const std::uint64_t by = std::bit_cast<std::uint64_t>(y[l]);
        const bool out = escaped(x[l], y[l]);
        if (out || j[l] > maxIteration) {
            counts[col[l]] = j[l];
            if (escapes && out)
                escapes[col[l]] = { x[l], y[l] };
            return true;
        }
        if (bx == sx[l] && by == sy[l]) {
            counts[col[l]] = maxIteration + 1;
            ++repeats;
            return true;
        }
        if constexpr (Power == 4) {
            if (std::fabs(x[l] - nearX[l]) < Near && std::fabs(y[l] - nearY[l]) < Near) {
                // Tried once a save: a cycle that does not prove attracting here is left to
                // the loop until the next one.
                nearX[l] = nearY[l] = std::numeric_limits<double>::quiet_NaN();
                if (attractedToCycle(cr[l], im, x[l], y[l], j[l] - savedAt[l])) {
                    counts[col[l]] = maxIteration + 1;
                    ++repeats;
                    return true;
                }
            }
        }
        if (j[l] >= save[l]) {
            sx[l] = bx;
            sy[l] = by;
            if constexpr (Power == 4) {
                nearX[l] = x[l];
                nearY[l] = y[l];
                savedAt[l] = j[l];
            }
            save[l] = nextSave<Power>(save[l]);
        }
        due[l] = save[l] <= maxIteration ? save[l] : maxIteration + 1;
        return false;
    };
    // One turn of lane l: true when its point has ended, else it has made one step. Only x is
    // compared here; the rare turn compares the whole pair.
    const auto turn = [&](int l) {
        bool back = std::bit_cast<std::uint64_t>(x[l]) == sx[l];
        if constexpr (Power == 4)
            back = back || std::fabs(x[l] - nearX[l]) < Near;
        if (escaped(x[l], y[l]) || j[l] >= due[l] || back) [[unlikely]] {
            if (rare(l))
                return true;
        }
        escapeStep<Power>(x[l], y[l], cr[l], im);
        ++j[l];
        return false;
    };
    const int first = n < Lanes ? n : Lanes;
    for (int l = 0; l < first; ++l)
        take(l);
    if (first == Lanes) {
        while (next < n) {
            for (int l = 0; l < Lanes; ++l) {
                if (turn(l)) [[unlikely]] {
                    if (next < n)
                        take(l);
                    else
                        col[l] = -1;
                }
            }
        }
    }
    int active = 0;
    for (int l = 0; l < first; ++l)
        active += col[l] >= 0;
    while (active > 0) {
        for (int l = 0; l < first; ++l) {
            if (col[l] >= 0 && turn(l)) {
                col[l] = -1;
                --active;
            }
        }
    }
    return repeats;
}

// The step after which a point that has not escaped starts looking for a repeat of its pair,
// or 0 for no look (the start is never beyond the limit). A z^2 step is so cheap that below a limit
// of about 200 the look costs more than it saves; a z^4 step is dear and its orbits settle fast.
// Measured on the default, boundary and inner views of both powers.
template <int Power> constexpr int repeatStart(int maxIteration)
{
    if constexpr (Power == 2)
        return maxIteration >= 200 ? 48 : 0;
    else
        return maxIteration >= 64 ? 16 : 0;
}

// How many of a row's points that go on the look is tried on first.
constexpr int ProbePoints = 32;

// Counts of one row: those of escapeCount, bit for bit. Points inside the regions of knownInside
// take maxIteration + 1 at once, and so do the points of z^4's bulbs of period 2, 3 and 4 once
// they have made `start` steps. Points that have made `start` steps without escaping are looked at
// again for a repeating orbit (for z^4 also one that comes back near, as on the cycles of longer
// periods); the others never pay for it. Where escapes is given, each point
// whose orbit ends outside (the escape test passed, also at the last step allowed) gets its escape
// point there; the others' entries are left as they were.
template <int Power>
void escapeRowX87(const double *re, int n, double im, int maxIteration, std::int32_t *counts,
    EscapePoint *escapes = nullptr)
{
    // A row longer than the stack's lists goes in pieces: every point is its own, so the
    // counts are the same.
    while (n > MapWidth) {
        escapeRowX87<Power>(re, MapWidth, im, maxIteration, counts, escapes);
        re += MapWidth;
        counts += MapWidth;
        if (escapes)
            escapes += MapWidth;
        n -= MapWidth;
    }
    OrbitState open[MapWidth]; // the points left to iterate, from z = 0
    const OrbitState *from = nullptr;
    if (rowMeetsInterior<Power>(im)) {
        int k = 0;
        for (int c = 0; c < n; ++c) {
            if (knownInside<Power>(re[c], im))
                counts[c] = maxIteration + 1;
            else
                open[k++] = { 0, 0, c };
        }
        if (k < n) {
            from = open;
            n = k;
        }
    }
    int laterCount = 0;
    const int start = repeatStart<Power>(maxIteration);
    if (start == 0) {
        firstPass<Power>(re, n, im, maxIteration, counts, escapes, nullptr, laterCount, from);
        return;
    }
    OrbitState later[MapWidth];
    firstPass<Power>(re, n, im, start - 1, counts, escapes, later, laterCount, from);
    if constexpr (Power == 4) {
        // The points of the bulbs of period 2, 3 and 4 are among those that go on: they take
        // the limit at once.
        int kept = 0;
        for (int k = 0; k < laterCount; ++k) {
            const double c = re[later[k].col], x = later[k].x, y = later[k].y;
            if (inFourthPowerBulb(c, im, x, y) || attractedToCycle(c, im, x, y, 3)
                || attractedToCycle(c, im, x, y, 4))
                counts[later[k].col] = maxIteration + 1;
            else
                later[kept++] = later[k];
        }
        laterCount = kept;
    }
    // The row's first points that go on tell whether looking pays: where none of them repeats
    // (the boundary), the others go on without the look, as fast as the first pass. The counts
    // are the same either way.
    const int probe = laterCount < ProbePoints ? laterCount : ProbePoints;
    const int repeats
        = secondPass<Power>(re, later, probe, im, maxIteration, start, counts, escapes);
    int none = 0; // the rest goes nowhere else
    if (repeats > 0)
        secondPass<Power>(
            re, later + probe, laterCount - probe, im, maxIteration, start, counts, escapes);
    else
        firstPass<Power>(re, laterCount - probe, im, maxIteration, counts, escapes, nullptr, none,
            later + probe, start);
}

// The z^2 kernel on AVX-512 lanes (escape_avx512.cpp): the counts and escape points of
// escapeRowX87<2>, bit for bit, each step the x87 step reproduced in pairs of doubles.
// vectorKernel() says whether it runs: the CPU has AVX-512 F, DQ and VL, and ZEVOK_KERNEL=x87
// is not set in the environment (the tests run both ways through it). Decided once, at start-up.
bool vectorKernel();
void escapeRowVector(const double *re, int n, double im, int maxIteration, std::int32_t *counts,
    EscapePoint *escapes);

// For the tests: one step of each of n points as the kernel in use takes it (lanes the vector
// step cannot take redone in x87); returns how many were redone. And the escape test as the
// vector kernel decides it (a double filter, the x87 test where it is close).
int kernelSteps(const double *x, const double *y, const double *re, const double *im, double *nx,
    double *ny, int n);
void kernelEscapeTests(const double *x, const double *y, int n, bool *out);
// And knownInside<2> as the vector kernel takes it, eight points of a row at a time.
void kernelInsideTests(const double *re, int n, double im, bool *out);

// The row kernel: the vector one where it runs, the x87 one elsewhere and for z^4.
template <int Power>
inline void escapeRow(const double *re, int n, double im, int maxIteration, std::int32_t *counts,
    EscapePoint *escapes = nullptr)
{
    if (Power == 2 && vectorKernel())
        escapeRowVector(re, n, im, maxIteration, counts, escapes);
    else
        escapeRowX87<Power>(re, n, im, maxIteration, counts, escapes);
}

} // namespace zevok
