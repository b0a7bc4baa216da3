#include "bitmap.h"

#include <algorithm>

namespace zevok {

Bitmap::Bitmap(int width, int height)
    : w(width)
    , h(height)
    , px(std::size_t(width) * height, toNative(rgbColor(255, 255, 255)))
{
}

void Bitmap::fill(TColor c) { std::fill(px.begin(), px.end(), toNative(c)); }

void Bitmap::copyFrom(const Bitmap &other)
{
    // Same-size surfaces only: the picture and its backup.
    if (other.w == w && other.h == h)
        px = other.px;
}

} // namespace zevok
