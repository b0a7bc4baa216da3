#include "iteration_map.h"

#include <cstring>
#include <new>

namespace zevok {

namespace {
    std::int32_t *zeroedCells()
    {
        // calloc, not new[]: a block this large comes zeroed from the system, page by page as
        // it is first touched.
        void *p = std::calloc(IterationMap::Cells, sizeof(std::int32_t));
        if (!p)
            throw std::bad_alloc();
        return static_cast<std::int32_t *>(p);
    }
} // namespace

IterationMap::IterationMap()
    : cells(zeroedCells())
{
}

IterationMap::IterationMap(const IterationMap &other)
    : IterationMap()
{
    *this = other;
}

IterationMap &IterationMap::operator=(const IterationMap &other)
{
    if (this == &other)
        return *this;
    if (other.blank) {
        if (!blank)
            std::memset(cells.get(), 0, Cells * sizeof(std::int32_t));
    } else {
        std::memcpy(cells.get(), other.cells.get(), Cells * sizeof(std::int32_t));
    }
    blank = other.blank;
    return *this;
}

bool IterationMap::operator==(const IterationMap &other) const
{
    if (blank && other.blank)
        return true;
    return std::memcmp(cells.get(), other.cells.get(), Cells * sizeof(std::int32_t)) == 0;
}

} // namespace zevok
