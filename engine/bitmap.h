#pragma once

#include "page_buffer.h"
#include "types.h"

#include <cstdint>

namespace zevok {

// A fixed-size picture surface. Pixels are held as 0xFFRRGGBB words (B, G, R, X bytes in
// memory), the layout of a 32-bit BMP row and of an RGB32 image, so they are painted and
// exported without conversion. TColor is converted at setPixel/pixel only.
class Bitmap {
public:
    static constexpr TColor InvalidColor = 0xFFFFFFFF;

    Bitmap(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    // A write outside is ignored: the renderer and the strip write one column and row beyond.
    void setPixel(int x, int y, TColor c)
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            pixels()[std::size_t(y) * w + x] = toNative(c);
    }
    // Outside the bitmap the invalid colour, whose three channels read 255.
    TColor pixel(int x, int y) const
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            return fromNative(pixels()[std::size_t(y) * w + x]);
        return InvalidColor;
    }
    // Inverts the colour channels of one pixel: a not-xor with the black pen.
    void invertPixel(int x, int y)
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            pixels()[std::size_t(y) * w + x] ^= 0x00FFFFFF;
    }
    void fill(TColor c);
    void copyFrom(const Bitmap &other);

    std::uint32_t *row(int y) { return pixels() + std::size_t(y) * w; }
    const std::uint32_t *row(int y) const { return pixels() + std::size_t(y) * w; }
    const std::uint32_t *data() const { return pixels(); }
    bool operator==(const Bitmap &other) const;

    static std::uint32_t toNative(TColor c)
    {
        return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    }
    static TColor fromNative(std::uint32_t p)
    {
        return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16;
    }

private:
    std::uint32_t *pixels() { return static_cast<std::uint32_t *>(px.data()); }
    const std::uint32_t *pixels() const { return static_cast<const std::uint32_t *>(px.data()); }

    int w;
    int h;
    PageBuffer px;
};

} // namespace zevok
