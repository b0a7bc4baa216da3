#include "bitmap.h"

#include <algorithm>
#include <cstring>

namespace zevok {

Bitmap::Bitmap(int width, int height)
    : w(width)
    , h(height)
    , px(std::size_t(width) * std::size_t(height) * sizeof(std::uint32_t))
    , blank(std::size_t(height), 1)
    , whiteRow(std::size_t(width), White)
{
}

void Bitmap::whiten(int y)
{
    std::fill_n(pixels() + std::size_t(y) * w, w, White);
    blank[std::size_t(y)] = 0;
}

void Bitmap::whitenAll()
{
    for (int y = 0; y < h; ++y)
        if (unwritten(y))
            whiten(y);
    blank.clear();
    blank.shrink_to_fit();
}

const std::uint32_t *Bitmap::data() const
{
    // The memory is the bitmap's own, never const: whitening it changes nothing a reader sees.
    const_cast<Bitmap *>(this)->whitenAll();
    return pixels();
}

void Bitmap::fill(TColor c)
{
    const std::uint32_t word = toNative(c);
    if (word == White && !blank.empty()) {
        std::fill(blank.begin(), blank.end(), 1);
        return;
    }
    std::fill_n(pixels(), std::size_t(w) * h, word);
    std::fill(blank.begin(), blank.end(), 0);
}

void Bitmap::copyFrom(const Bitmap &other)
{
    // Same-size surfaces only: the picture and its backup.
    if (other.w != w || other.h != h)
        return;
    if (other.blank.empty() && blank.empty()) {
        std::memcpy(pixels(), other.pixels(), px.size());
        return;
    }
    // Rows the other never wrote stay unwritten here too, where this bitmap still has such rows.
    for (int y = 0; y < h; ++y) {
        if (other.unwritten(y) && !blank.empty())
            blank[std::size_t(y)] = 1;
        else
            std::memcpy(rowToOverwrite(y), other.row(y), sizeof(std::uint32_t) * std::size_t(w));
    }
}

bool Bitmap::operator==(const Bitmap &other) const
{
    if (w != other.w || h != other.h)
        return false;
    for (int y = 0; y < h; ++y)
        if (std::memcmp(row(y), other.row(y), sizeof(std::uint32_t) * std::size_t(w)) != 0)
            return false;
    return true;
}

} // namespace zevok
