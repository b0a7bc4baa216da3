#pragma once

#include "types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace zevok {

// The counts of a render by picture column x 0..800 and row y 0..600, read and written as
// map[x][y]. They are held row by row, the order the renderer writes them in. A new map is all
// zero without being written: its memory comes from the system zeroed, and a copy of a map
// that nothing has written to since (the Stop backup before the first render) costs nothing.
class IterationMap {
public:
    static constexpr std::size_t Cells = std::size_t(MapWidth) * MapHeight;

    template <class Cell> class Column {
    public:
        Cell &operator[](int y) const { return base[std::size_t(y) * MapWidth]; }

    private:
        friend class IterationMap;
        explicit Column(Cell *cells)
            : base(cells)
        {
        }
        Cell *base;
    };

    IterationMap();
    IterationMap(const IterationMap &other);
    IterationMap &operator=(const IterationMap &other);
    ~IterationMap() = default;

    Column<std::int32_t> operator[](int x)
    {
        blank = false;
        return Column<std::int32_t>(cells.get() + x);
    }
    Column<const std::int32_t> operator[](int x) const
    {
        return Column<const std::int32_t>(cells.get() + x);
    }
    std::int32_t *row(int y)
    {
        blank = false;
        return cells.get() + std::size_t(y) * MapWidth;
    }
    const std::int32_t *row(int y) const { return cells.get() + std::size_t(y) * MapWidth; }
    bool operator==(const IterationMap &other) const;

private:
    struct Free {
        void operator()(std::int32_t *p) const { std::free(p); }
    };
    std::unique_ptr<std::int32_t[], Free> cells;
    bool blank = true; // all zero: nothing has been written since it was made
};

} // namespace zevok
