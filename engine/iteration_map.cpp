#include "iteration_map.h"

#include <cstring>

namespace zevok {

IterationMap::IterationMap() = default;

IterationMap::IterationMap(const IterationMap &other) { *this = other; }

IterationMap &IterationMap::operator=(const IterationMap &other)
{
    if (this == &other)
        return *this;
    if (other.blank) {
        if (!blank)
            std::memset(cells(), 0, Cells * sizeof(std::int32_t));
    } else {
        std::memcpy(cells(), other.cells(), Cells * sizeof(std::int32_t));
    }
    blank = other.blank;
    return *this;
}

bool IterationMap::operator==(const IterationMap &other) const
{
    if (blank && other.blank)
        return true;
    return std::memcmp(cells(), other.cells(), Cells * sizeof(std::int32_t)) == 0;
}

} // namespace zevok
