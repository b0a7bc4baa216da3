#pragma once

// The deep arithmetic: views of any depth, rendered by perturbation against one reference orbit.
//
//   DeepView      where to look: a centre and a pixel spacing, in arbitrary precision.
//   DeepRequest   a view with its grid size, limit, function and threads.
//   DeepRowSource (rows.h) the grid's rows of counts, in order, as RowSource gives the exact
//                 mode's: the reference orbit is computed first (in MPFR), then each cell is a
//                 perturbation of it in hardware floats.
//
// The counts mean what the exact mode's mean: with maxIteration M (the limit minus one, as the
// exact mode holds it), a cell's count is the number of steps z -> z^p + c from z = 0 until
// |z|^2 >= 4, or M + 1 when that does not happen within M + 1 steps. Counts run 1 .. M + 1.
//
// The grid of a W x H request is (W + 1) x (H + 1) cells; cell (i, j), i left to right and j
// top to bottom, is c = (re + (i - W/2) pixel, im + (H/2 - j) pixel), so the centre is cell
// (W/2, H/2) and the grid spans W pixels across.

#include "real.h"

#include <optional>
#include <string>
#include <string_view>

namespace zevok::deep {

constexpr int MaxDeepIteration = 1000000000; // the largest maxIteration of a deep view

// The finest pixel spacing. The cells' offsets from the reference are long doubles, whose
// normal range ends at 2^-16382 (3.4e-4932): at 1e-4900 a spacing is 2^104 above it, room for
// an offset's products with small reference values; some 30 digits further down the offsets
// lose their bits, below 3.6e-4951 they are 0, and every cell shows the reference's count.
// (The reference orbit there needs 16,400 bits, microseconds a step.)
constexpr const char *FinestPixelText = "1e-4900";
// Why a spacing finer than that is refused.
constexpr const char *FinerThanTheFinest = "the pixel spacing is finer than the finest, 1e-4900";
static_assert(std::string_view(FinerThanTheFinest).ends_with(FinestPixelText));

struct DeepView {
    Real re { Real::MinBits }, im { Real::MinBits }; // the centre
    // The distance between neighbouring cells: FinestPixelText .. , or 0 for the view a click
    // leaves (every cell the same point, as the exact mode renders a click's view).
    Real pixel { Real::MinBits };

    // The bits a view of this spacing needs for its coordinates: enough to tell the cells of a
    // grid up to 2^16 across apart and keep 64 bits of each cell's offset.
    static long bitsFor(const Real &pixel);
    // Whether a spacing above 0 is finer than FinestPixelText; for a text, whether it is a
    // decimal number above 0 that is (one past MPFR's exponent range reads as 0).
    static bool tooFine(const Real &pixel);
    static bool tooFine(std::string_view pixel);
    // A view from decimal text of any length; none, with `why` set, when a number is not a
    // decimal number or the spacing is not positive or finer than FinestPixelText. Each value
    // is read at the precision the spacing needs, or at the precision its own digits carry if
    // that is more.
    static std::optional<DeepView> parse(std::string_view re, std::string_view im,
        std::string_view pixel, std::string *why = nullptr);
    // The view from a view in doubles: its centre and spacing, exactly.
    static DeepView fromDoubles(double re, double im, double pixel);
};

struct DeepRequest {
    int functionIndex = 0; // 0: z^2, 1: z^4
    DeepView view;
    int width = 800, height = 600; // the grid is (width + 1) x (height + 1)
    int maxIteration = 599; // 1 .. MaxDeepIteration
    int threads = 0; // 0: one per core
};

// Why a request cannot be rendered, or nothing.
const char *deepRequestFault(const DeepRequest &request);

} // namespace zevok::deep
