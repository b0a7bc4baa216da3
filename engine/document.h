#pragma once

#include "types.h"

namespace zevok {

// What a fractal file holds, in the file's order. Readers keep it within the program's ranges:
// a function index of 0, 1 or -1 (none) and a limit minus one of 1..599.
struct FractalDocument {
    int functionIndex = 0;
    TIterationWindow thisIteration;
    TIterationWindow nextIteration;
    int maxIteration = 99;
    GradientTable gradientTable {};
};

} // namespace zevok
