#pragma once

#include "perturb.h"

#include <cstdint>

namespace zevok::deep {

// perturbedRow<Power, double> with the cells' plain steps done sixteen at a time in AVX2 lanes.
// Every operation is the scalar kernel's, in its order and without fused multiply-adds, so the
// counts and escape values are the same bit for bit; a lane that meets anything but a plain
// step (a possible BLA skip, the reference's end, the limit) takes that move through
// advanceCell. False (and nothing done) where the processor has no AVX2.
bool vectorRow(int power, const CellContext &k, const double *dcr, double dci, int columns,
    std::int32_t *out, double *escapeZ);

} // namespace zevok::deep
