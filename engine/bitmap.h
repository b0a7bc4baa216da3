#pragma once

#include "page_buffer.h"
#include "types.h"

#include <cstdint>
#include <vector>

namespace zevok {

// A fixed-size picture surface. Pixels are held as 0xFFRRGGBB words (B, G, R, X bytes in
// memory), the layout of a 32-bit BMP row and of an RGB32 image, so they are painted and
// exported without conversion. TColor is converted at setPixel/pixel only.
//
// A new bitmap is white. Its rows read white until first written, without touching their
// memory: a picture that a render overwrites costs no pass to whiten it first, and a backup
// that is never written costs nothing. Rows are distinct for threads: two threads may read or
// write different rows at once.
class Bitmap {
public:
    static constexpr TColor InvalidColor = 0xFFFFFFFF;
    static constexpr std::uint32_t White = 0xFFFFFFFF; // the native word of white

    Bitmap(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    // A write outside is ignored: the renderer and the strip write one column and row beyond.
    void setPixel(int x, int y, TColor c)
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            row(y)[x] = toNative(c);
    }
    // Outside the bitmap the invalid colour, whose three channels read 255.
    TColor pixel(int x, int y) const
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            return fromNative(row(y)[x]);
        return InvalidColor;
    }
    // Inverts the colour channels of one pixel: a not-xor with the black pen.
    void invertPixel(int x, int y)
    {
        if (unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h))
            row(y)[x] ^= 0x00FFFFFF;
    }
    void fill(TColor c);
    void copyFrom(const Bitmap &other);

    // Row y to change: white first where it was never written.
    std::uint32_t *row(int y)
    {
        if (unwritten(y))
            whiten(y);
        return pixels() + std::size_t(y) * w;
    }
    // Row y for a writer that sets all its pixels before anything reads them.
    std::uint32_t *rowToOverwrite(int y)
    {
        if (unwritten(y))
            blank[std::size_t(y)] = 0;
        return pixels() + std::size_t(y) * w;
    }
    // Row y to read; a row never written is a white row of the bitmap's own, not in data().
    const std::uint32_t *row(int y) const
    {
        return unwritten(y) ? whiteRow.data() : pixels() + std::size_t(y) * w;
    }
    // Every row in place, for a reader that keeps the pointer (the window's painting): the
    // rows are whitened first, and the bitmap keeps them in place from then on.
    const std::uint32_t *data() const;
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
    // Empty once every row is in place (or data() has been handed out).
    bool unwritten(int y) const { return !blank.empty() && blank[std::size_t(y)]; }
    void whiten(int y);
    void whitenAll(); // every row in place; blank emptied

    int w;
    int h;
    PageBuffer px;
    // 1 for each row never written. Mutable: data() whitens every row however it is reached.
    mutable std::vector<unsigned char> blank;
    std::vector<std::uint32_t> whiteRow;
};

} // namespace zevok
