#pragma once

#include "page_buffer.h"
#include "types.h"

#include <cstddef>
#include <cstdint>

namespace zevok {

// The counts of a render by picture column x 0..800 and row y 0..600, read and written as
// map[x][y]. They are held row by row, the order the renderer writes them in. A new map is all
// zero without being written, and a copy of a map that nothing has written to since (the Stop
// backup before the first render) costs nothing.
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
        return Column<std::int32_t>(cells() + x);
    }
    Column<const std::int32_t> operator[](int x) const
    {
        return Column<const std::int32_t>(cells() + x);
    }
    std::int32_t *row(int y)
    {
        blank = false;
        return cells() + std::size_t(y) * MapWidth;
    }
    const std::int32_t *row(int y) const { return cells() + std::size_t(y) * MapWidth; }
    bool operator==(const IterationMap &other) const;

private:
    std::int32_t *cells() { return static_cast<std::int32_t *>(buffer.data()); }
    const std::int32_t *cells() const { return static_cast<const std::int32_t *>(buffer.data()); }
    PageBuffer buffer { Cells * sizeof(std::int32_t) };
    bool blank = true; // all zero: nothing has been written since it was made
};

} // namespace zevok
