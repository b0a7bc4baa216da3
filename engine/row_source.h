#pragma once

#include "escape.h"
#include "types.h"

#include <array>
#include <cstdint>

namespace zevok {

// Supplies the counts of one render's rows, in order. The coordinates advance by repeated
// addition, each sum formed in extended precision and rounded to double, so the last column's
// real part may differ from TopX in its last bits.
template <int Power>
class RowSource {
public:
    RowSource(double BottomX, double BottomY, double dx, double dy, int columns, int rows,
        int /*threads*/)
        : columns(columns)
    {
        double Re = BottomX;
        for (int c = 0; c < columns; ++c) {
            re[c] = Re;
            Re = double((long double)Re + dx);
        }
        double Im = BottomY;
        for (int r = 0; r < rows; ++r) {
            im[r] = Im;
            Im = double((long double)Im + dy);
        }
    }

    // The counts of row r under the limit maxIteration.
    const std::int32_t *row(int r, int maxIteration)
    {
        escapeRow<Power>(re.data(), columns, im[r], maxIteration, counts.data());
        return counts.data();
    }
    // Nothing of a stopped render is computed any more.
    void cancel() { }

private:
    int columns;
    std::array<double, MapWidth> re;
    std::array<double, MapHeight> im;
    std::array<std::int32_t, MapWidth> counts;
};

} // namespace zevok
