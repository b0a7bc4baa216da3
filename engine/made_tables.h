#pragma once

// The slow constructions of the tables the program keeps as numbers in its source (the .inc
// files beside this header): Newton's method and powers cost a short process more than its
// render of a cheap view, so no process makes them. A test checks that each committed table is
// what its construction gives, bit for bit; `zevok_print_tables NAME > engine/NAME.inc` (built
// with the tests) writes one afresh after a change here.
#include <array>
#include <string>

namespace zevok::made_tables {

constexpr int FourthPowerEdgeSteps = 1024;
// The radius of the z^4 set's main component seen from 0 at angles 0 .. pi/3 from a cusp, in
// FourthPowerEdgeSteps equal steps (see FourthPowerInterior).
std::array<double, FourthPowerEdgeSteps + 1> fourthPowerEdge();

// For bins of the slope of a point folded into those angles (FourthPowerSlopeBins to a unit,
// FourthPowerBoundBins of them), a squared radius below and one above the edge that
// FourthPowerInterior::byAngle takes anywhere in the bin, with a margin for the rounding of
// the fold and of the arc tangent: 2b below, 2b + 1 above.
constexpr int FourthPowerSlopeBins = 512;
constexpr int FourthPowerBoundBins = 888;
std::array<double, 2 * FourthPowerBoundBins> fourthPowerBounds();

// sRGB to linear light: the value of each byte, and the linear light half-way between byte b
// and b + 1 (the edges the table back to bytes is made by).
long double linearOf(long double s);
std::array<float, 256> linearOfBytes();
std::array<long double, 255> byteEdges();

// A table by its file name without ".inc" (fourth_power_edge, fourth_power_bounds,
// linear_of_bytes, byte_edges) as
// the text of that file; empty for any other name.
std::string tableText(const std::string &name);

} // namespace zevok::made_tables
