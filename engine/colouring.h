#pragma once

// Colours are applied after the counts. A Colouring says how a stored map becomes pixels: the
// designed 601-entry gradient (no palette: exactly the colours the program has always drawn)
// or a Palette (palette.h), and whether a smooth fraction per cell blends neighbouring counts.
// Recolouring never renders again and never changes a map or a count.
//
//   ColourMap colours(colouring, gradientTable, maxIteration);  // once per change
//   colours.row(counts, fractions, n, pixels);                  // a row of pixel words
//   colourMap(map, fractions, colours, bitmap);                 // a whole stored map
//
// The colour of count k (1 .. maxIteration) is its entry: the designed gradient's
// gradient[colorIndex(k, maxIteration)] for a limit the gradient spans (maxIteration <= 599);
// above that (deep views) gradient[cycledColorIndex(k, maxIteration)], counts past 599 cycling
// through entries 1..599; or the palette's colour of count k (palette.h). A count above
// maxIteration reached the limit and takes the inside colour (entry 600, or the palette's inside),
// smooth or not.
//
// Smooth colouring: after the count n of an escaped cell is fixed, its orbit is continued in
// the same arithmetic to the radius R = 2^10 (N steps in all), and the cell's continuous count
// is nu = N + 1 - log_p(log|z_N| / log 2), p the power. It equals
// N + 1 - log_p(log|z_N| / log R) - log_p(log R / log 2): the large radius makes the value
// nearly exact, and the shift by log_p(log R / log 2) puts nu in (n, n + 1] for an orbit that
// squares cleanly, so nu runs on continuously where the count steps by one. What a cell
// stores is its fraction f = nu - n (a float, near (0, 1]). Its colour is the mix, in linear
// light, of the entries of floor(nu) and floor(nu) + 1 with the weight nu - floor(nu); so
// along a line of cells the colour never steps further than two neighbouring entries differ.

#include "bitmap.h"
#include "iteration_map.h"
#include "palette.h"
#include "smooth.h"
#include "types.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

namespace zevok {

namespace colour_detail {
    // Linear light in 1 / LinearSteps steps indexes the table back to sRGB bytes.
    constexpr int LinearSteps = 65535;
    // The linear light of each sRGB byte, and the linear light half-way between byte b and
    // b + 1 (made_tables.h).
    extern const std::array<float, 256> LinearOfBytes;
    extern const std::array<long double, 255> ByteEdges;

    // A ColourMap's pixels by weight step, for the lanes below.
    struct SteppedRow {
        static constexpr int WeightSteps = 64; // a power of two: w * WeightSteps is exact
        const std::uint32_t *steps;
        std::int32_t first, lowest, last, stepped, limit;
        std::uint32_t inside;
    };
    // The cells of counts[0 .. n) that are inside or whose step's pixel is known, on AVX-512
    // lanes, into out; the others' indices go to rest (room for n + 16), and their number is
    // returned.
    int steppedRowVector(const SteppedRow &table, const std::int32_t *counts,
        const float *fractions, int n, std::uint32_t *out, std::int32_t *rest);
} // namespace colour_detail

// sRGB bytes and linear light.
float linearOfByte(int byte);
int byteOfLinear(float linear); // rounded to the nearest byte

// The escaped counts a map holds: lowest .. highest, within 1 .. maxIteration (lowest >
// highest when none escaped).
struct CountRange {
    std::int32_t lowest, highest;
};
CountRange countRange(const IterationMap &map, int maxIteration);

// The pixels of counts under one colouring, gradient and limit: build it once per change of
// any of them, then colour as many rows as wanted. Pixels are Bitmap words (0xFFRRGGBB).
// The colours of counts up to 65,536 are tabled; given the counts a map holds, those counts
// are tabled instead (a deep map's lie far above, within a few thousand of each other), and
// any other count is coloured on its own.
class ColourMap {
public:
    ColourMap(const Colouring &colouring, const GradientTable &gradient, int maxIteration,
        std::optional<CountRange> counts = std::nullopt);

    bool smooth() const { return isSmooth; }
    // Whether this is the map the constructor makes of these (with every count tabled).
    bool makes(const Colouring &colouring, const GradientTable &gradient, int maxIteration) const
    {
        return !ranged && limit == maxIteration && isSmooth == colouring.smooth
            && palette == colouring.palette && this->gradient == gradient;
    }
    int maxIteration() const { return limit; }

    // The pixel of one cell; `fraction` is read only when smooth.
    std::uint32_t pixel(std::int32_t count, float fraction) const
    {
        if (count > limit)
            return insideWord;
        if (!isSmooth)
            return entryWord(count);
        return mixed(count, fraction);
    }
    // n cells of a row; `fractions` may be null when not smooth (read as 0 when smooth).
    void row(const std::int32_t *counts, const float *fractions, int n, std::uint32_t *out) const;

    // The entry colour of count k (the colour it has without smoothing) as a TColor.
    TColor entryColour(std::int32_t k) const { return Bitmap::fromNative(entryWord(k)); }

private:
    // Its linear light first, as one 16-byte load takes the three channels (and the word, a
    // fourth lane left alone).
    struct alignas(16) Entry {
        float lin[3];
        std::uint32_t word;
    };
    Entry entryOf(std::int32_t k) const; // computed, for counts beyond the table
    std::uint32_t entryWord(std::int32_t k) const
    {
        const std::int64_t i = std::int64_t(k) - first;
        if (i >= 0 && i < std::int64_t(table.size()))
            return table[std::size_t(i)].word;
        return entryOf(k).word;
    }
    std::uint32_t mixed(std::int32_t count, float fraction) const;
    // The pixel of table[t] mixed with table[t + 1] at weight w, as mixed() makes it.
    std::uint32_t mixEntries(std::int64_t t, float w) const;
    std::uint32_t stepPixel(std::int64_t t, int step) const;

    std::optional<Palette> palette;
    GradientTable gradient;
    int limit;
    bool isSmooth;
    bool ranged; // given the counts to table
    std::uint32_t insideWord;
    const std::uint8_t *bytes; // linear light to sRGB bytes (byteOfLinear's table)
    std::int32_t first = 0; // the count of table[0]
    std::vector<Entry> table; // by count from `first`, at most TableCounts + 1 of them
    static constexpr int TableCounts = 1 << 16;
    // Smooth pixels by the entry and a step of the weight: mixing is monotonic in the weight
    // in each channel, so where both ends of a step mix to the same pixel every weight
    // between them does too, and one lookup gives what mixing a cell would. A step's slot
    // holds that pixel, Split where its ends differ (those cells are mixed), or 0 until a
    // cell first needs it; the workers that colour rows fill it in as they go.
    static constexpr int WeightSteps = colour_detail::SteppedRow::WeightSteps;
    // The steps pay where many cells share each: under the low counts that cheap cells have,
    // not over a deep map's range of counts (whose cells are spread over thousands of them,
    // too few a step to pay for filling it in).
    static constexpr int SteppedCounts = 1024; // from `first`; none when the counts are given
    static constexpr std::uint32_t Split = 1; // no pixel: those are opaque
    std::int64_t steppedEntries = 0;
    mutable std::vector<std::uint32_t> steps; // WeightSteps slots an entry
};

// Colours a stored map into a picture: cell (x, y) becomes pixel (x, y) for every pixel of the
// picture (an 800 x 600 picture of the 801 x 601 map). `fractions` holds one float a cell,
// row by row as the map does, or is null when the colouring is not smooth.
// Bands of rows are coloured on `threads` threads (0: one per core), the caller's among them.
void colourMap(const IterationMap &map, const float *fractions, const ColourMap &colours,
    Bitmap &picture, int threads = 1);
// The same for the map's rows first .. last only (a render colours its rows as they come).
void colourMapRows(const IterationMap &map, const float *fractions, const ColourMap &colours,
    Bitmap &picture, int first, int last, int threads);

} // namespace zevok
