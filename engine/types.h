#pragma once

#include <array>
#include <cfloat>
#include <cstdint>

// Every value the program shows, stores or compares is computed with a 64-bit significand
// and rounded to double when stored; the iteration counts and colour tables depend on it.
static_assert(LDBL_MANT_DIG == 64, "long double must be the 80-bit extended type");

namespace zevok {

// A colour as 0x00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

constexpr int PictureWidth = 800;
constexpr int PictureHeight = 600;
// The renderer computes one column and one row beyond the picture.
constexpr int MapWidth = PictureWidth + 1;
constexpr int MapHeight = PictureHeight + 1;
constexpr int GradientSize = 601;
constexpr int GradientLast = GradientSize - 1;
// The iteration limit as the spin edit shows it; the state holds it minus one, so counts run
// from 1 to the limit.
constexpr int LimitLow = 2;
constexpr int LimitHigh = 600;
constexpr int StripWidth = 20;
constexpr int StripHeight = 600;

// Where an escaped orbit stands: the pair (x, y) stored after the step whose result passed
// the escape test. A smooth colouring continues the orbit from here.
struct EscapePoint {
    double x, y;
};

// One view of the complex plane; the order of the fields is the order of the fractal file.
struct TIterationWindow {
    double TopX = 0;
    double BottomX = 0;
    double TopY = 0;
    double BottomY = 0;
    double dx = 0;
    double dy = 0;
    bool operator==(const TIterationWindow &) const = default;
};

// The six fields of a view and their names in the fractal file, in the file's order.
inline constexpr double TIterationWindow::*WindowFields[6]
    = { &TIterationWindow::TopX, &TIterationWindow::BottomX, &TIterationWindow::TopY,
          &TIterationWindow::BottomY, &TIterationWindow::dx, &TIterationWindow::dy };
inline constexpr const char *WindowFieldNames[6]
    = { "TopX", "BottomX", "TopY", "BottomY", "dx", "dy" };

// A function item: 0 (z^2), 1 (z^4), or -1 for none, which any other index means.
constexpr int functionOrNone(int index) { return index == 0 || index == 1 ? index : -1; }

using GradientTable = std::array<TColor, GradientSize>;

constexpr TColor rgbColor(int red, int green, int blue)
{
    return TColor(red & 0xFF) | TColor(green & 0xFF) << 8 | TColor(blue & 0xFF) << 16;
}
constexpr int redOf(TColor c) { return int(c & 0xFF); }
constexpr int greenOf(TColor c) { return int(c >> 8 & 0xFF); }
constexpr int blueOf(TColor c) { return int(c >> 16 & 0xFF); }

// Round to nearest with ties to even, as the arithmetic of the program requires. llrint rounds
// as nearbyint does in that mode, without saving and restoring the FPU's state each call (a
// render makes over a thousand of them).
inline long long roundEven(long double v) { return __builtin_llrintl(v); }

// Truncated toward zero, as int(v) is, without the two switches of the FPU's rounding mode
// that int(v) compiles to (slow on this CPU: 55 us of each gradient table's 75): rint gives
// the floor or the ceiling, and the one past v is stepped back.
inline long long truncated(long double v)
{
    long long k = __builtin_llrintl(v);
    if (v >= 0 ? (long double)k > v : (long double)k < v)
        k += v >= 0 ? -1 : 1;
    return k;
}

} // namespace zevok
