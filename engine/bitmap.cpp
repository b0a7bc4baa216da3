#include "bitmap.h"

#include <algorithm>
#include <cstring>

namespace zevok {

Bitmap::Bitmap(int width, int height)
    : w(width)
    , h(height)
    , px(std::size_t(width) * std::size_t(height) * sizeof(std::uint32_t))
{
    fill(rgbColor(255, 255, 255));
}

void Bitmap::fill(TColor c) { std::fill_n(pixels(), std::size_t(w) * h, toNative(c)); }

void Bitmap::copyFrom(const Bitmap &other)
{
    // Same-size surfaces only: the picture and its backup.
    if (other.w == w && other.h == h)
        std::memcpy(pixels(), other.pixels(), px.size());
}

bool Bitmap::operator==(const Bitmap &other) const
{
    return w == other.w && h == other.h && std::memcmp(pixels(), other.pixels(), px.size()) == 0;
}

} // namespace zevok
