#pragma once

// The CPU features the vector paths are chosen by.
namespace zevok {

bool cpuHasAvx512(); // AVX-512 F, DQ and VL, and the system saves their registers
bool cpuHasAvx2();

} // namespace zevok
