#include "colouring.h"

#include "gradient.h"
#include "row_source.h"
#include "worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <immintrin.h>
#include <limits>

namespace zevok {

namespace {
    long double linearOf(long double s)
    {
        return s <= 0.04045L ? s / 12.92L : std::pow((s + 0.055L) / 1.055L, 2.4L);
    }

    const std::array<float, 256> &linearTable()
    {
        static const std::array<float, 256> t = [] {
            std::array<float, 256> a {};
            for (int i = 0; i < 256; ++i)
                a[std::size_t(i)] = float(linearOf(i / 255.0L));
            return a;
        }();
        return t;
    }

    // Linear light in 1/65535 steps to sRGB bytes: fine enough that the darkest bytes, where
    // sRGB is steepest, still come out as the nearest byte.
    using colour_detail::LinearSteps;
    const std::array<std::uint8_t, LinearSteps + 1> &byteTable()
    {
        // Made from the 255 steps between bytes (the linear light half-way between two
        // bytes' values), not a power a step: the table is ready in microseconds.
        static const std::array<std::uint8_t, LinearSteps + 1> t = [] {
            std::array<std::uint8_t, LinearSteps + 1> a {};
            int byte = 0;
            long double next = linearOf(0.5L / 255);
            for (int i = 0; i <= LinearSteps; ++i) {
                while (byte < 255 && (long double)i / LinearSteps >= next)
                    next = linearOf((++byte + 0.5L) / 255);
                a[std::size_t(i)] = std::uint8_t(byte);
            }
            return a;
        }();
        return t;
    }

    // The designed gradient's entry of count k: the table spans a limit up to 599; beyond
    // that (deep views) counts cycle through it, the inside keeping entry 600.
    int designedIndex(std::int32_t k, int limit) { return cycledColorIndex(k, limit); }
} // namespace

float linearOfByte(int byte) { return linearTable()[std::size_t(byte & 0xFF)]; }

namespace {
    // Inlined where the mix runs once a cell: called out of line, and through the table's
    // guard, it cost most of a smooth recolouring.
    inline int byteOf(const std::uint8_t *bytes, float linear)
    {
        const float v = std::min(std::max(linear, 0.0f), 1.0f);
        // Through int, one instruction; v is within 0 .. 1.
        return bytes[int(v * LinearSteps + 0.5f)];
    }
} // namespace

int byteOfLinear(float linear) { return byteOf(byteTable().data(), linear); }

CountRange countRange(const IterationMap &map, int maxIteration)
{
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max(), highest = 0;
    const std::int32_t *cells = map.row(0);
    for (std::size_t i = 0; i < IterationMap::Cells; ++i) {
        const std::int32_t k = cells[i];
        if (k >= 1 && k <= maxIteration) {
            lowest = std::min(lowest, k);
            highest = std::max(highest, k);
        }
    }
    return { lowest, highest };
}

ColourMap::ColourMap(
    const Colouring &c, const GradientTable &g, int maxIteration, std::optional<CountRange> counts)
    : palette(c.palette)
    , gradient(g)
    , limit(maxIteration)
    , isSmooth(c.smooth)
    // The byte table takes 65,536 powers to make: only smooth colours mix in linear light, and
    // a render with the designed gradient should not pay for it (40 ms of a 10 ms process).
    , bytes(c.smooth ? byteTable().data() : nullptr)
{
    if (palette) {
        if (const char *fault = paletteFault(*palette))
            throw std::invalid_argument(fault);
        insideWord = Bitmap::toNative(palette->inside);
    } else {
        insideWord = Bitmap::toNative(gradient[std::size_t(designedIndex(limit + 1, limit))]);
    }
    // A smooth cell of count n mixes the entries of n - 1 .. n + 2 at most.
    std::int64_t from = 0, to = limit;
    if (counts && counts->lowest <= counts->highest) {
        from = std::max<std::int64_t>(0, std::int64_t(counts->lowest) - 1);
        to = std::min<std::int64_t>(limit, std::int64_t(counts->highest) + 2);
    } else if (counts) {
        to = 0;
    }
    first = std::int32_t(from);
    const std::int64_t n = std::min<std::int64_t>(to - from, TableCounts) + 1;
    table.resize(std::size_t(n));
    for (std::int64_t i = 0; i < n; ++i)
        table[std::size_t(i)] = entryOf(std::int32_t(from + i));
}

ColourMap::Entry ColourMap::entryOf(std::int32_t k) const
{
    TColor c;
    if (palette) {
        const long double t = (long double)(k - 1) / palette->density + palette->offset;
        c = paletteColour(*palette, double(t - std::floor(t)));
    } else {
        c = gradient[std::size_t(designedIndex(k, limit))];
    }
    return { { linearOfByte(redOf(c)), linearOfByte(greenOf(c)), linearOfByte(blueOf(c)) },
        Bitmap::toNative(c) };
}

namespace {
    // nu = count + fraction as the entry below it and the weight of the one above: the
    // fraction's whole part moves the entry, its rest is the weight. Exact for a fraction in
    // 0 .. 2 (f - 1 needs no rounding there), rounded once below 0; never through count +
    // fraction in floating point, which would round a deep count's fraction away.
    inline void entryAndWeight(std::int32_t count, float f, std::int64_t &i, float &w)
    {
        if (f >= 0 && f < 1) {
            i = count;
            w = f;
        } else if (f >= 1 && f < 2) {
            i = std::int64_t(count) + 1;
            w = f - 1;
        } else if (f >= -1 && f < 0) {
            i = std::int64_t(count) - 1;
            w = f + 1;
        } else if (std::isfinite(f)) {
            const float whole = std::floor(f);
            i = std::int64_t(count) + std::int64_t(whole);
            w = f - whole;
        } else {
            i = count;
            w = 0;
        }
    }
} // namespace

std::uint32_t ColourMap::mixed(std::int32_t count, float fraction) const
{
    std::int64_t i;
    float w;
    entryAndWeight(count, fraction, i, w);
    // Below the first count and from the last escaped count on there is no entry to mix
    // with: the end's own colour.
    if (i < 1) {
        i = 1;
        w = 0;
    } else if (i >= limit) {
        i = limit;
        w = 0;
    }
    const auto at = [this](std::int64_t j) {
        const std::int64_t t = j - first;
        return t >= 0 && t < std::int64_t(table.size()) ? table[std::size_t(t)]
                                                         : entryOf(std::int32_t(j));
    };
    const Entry a = at(i);
    if (!(w > 0))
        return a.word;
    const Entry b = at(i + 1);
    const auto channel = [&](int ch) {
        return std::uint32_t(
            byteOf(bytes ? bytes : byteTable().data(), a.lin[ch] + (b.lin[ch] - a.lin[ch]) * w));
    };
    return 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
}

void ColourMap::row(
    const std::int32_t *counts, const float *fractions, int n, std::uint32_t *out) const
{
    if (!isSmooth) {
        for (int c = 0; c < n; ++c)
            out[c] = pixel(counts[c], 0);
        return;
    }
    // Most cells mix two tabled neighbouring entries: inline here, with mixed()'s arithmetic
    // on the three channels at once (the same float operations, lane by lane); every other
    // cell (the ends, the inside, counts beyond the table) takes mixed() itself.
    const Entry *entries = table.data();
    const std::int64_t lowest = std::max<std::int64_t>(first, 1);
    const std::int64_t last = std::min<std::int64_t>(limit, first + std::int64_t(table.size()) - 1);
    for (int c = 0; c < n; ++c) {
        const std::int32_t k = counts[c];
        const float f = fractions ? fractions[c] : 0.0f;
        std::int64_t i;
        float w;
        entryAndWeight(k, f, i, w);
        if (k <= limit && i >= lowest && i < last && w > 0) {
            const __m128 a = _mm_load_ps(entries[i - first].lin);
            const __m128 b = _mm_load_ps(entries[i - first + 1].lin);
            const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(w)));
            // byteOf's index in each lane, v * LinearSteps + 0.5 truncated. A mix of two
            // values in 0 .. 1 with a weight in 0 .. 1 strays from 0 .. 1 by a few float
            // steps at most, far less than the half step that would reach another index, so
            // byteOf's clamp is left out.
            const __m128i at = _mm_cvttps_epi32(
                _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(float(LinearSteps))), _mm_set1_ps(0.5f)));
            const std::uint32_t r = bytes[_mm_cvtsi128_si32(at)];
            const std::uint32_t g = bytes[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0x55))];
            const std::uint32_t bl = bytes[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xAA))];
            out[c] = 0xFF000000u | r << 16 | g << 8 | bl;
        } else {
            out[c] = pixel(k, f);
        }
    }
}

void colourMap(const IterationMap &map, const float *fractions, const ColourMap &colours,
    Bitmap &picture, int threads)
{
    colourMapRows(map, fractions, colours, picture, 0, MapHeight - 1, threads);
}

void colourMapRows(const IterationMap &map, const float *fractions, const ColourMap &colours,
    Bitmap &picture, int first, int last, int threads)
{
    const int w = picture.width() < MapWidth ? picture.width() : MapWidth;
    const int h = std::min({ picture.height(), MapHeight, last + 1 });
    // Bands of rows taken in turn: a smooth recolouring mixes every cell, several milliseconds
    // on one core for the window's picture, which cycling repaints 30 times a second.
    constexpr int Band = 16;
    std::atomic<int> next { std::max(first, 0) };
    const auto work = [&] {
        for (int from; (from = next.fetch_add(Band)) < h;)
            for (int y = from; y < from + Band && y < h; ++y)
                colours.row(map.row(y), fractions ? fractions + std::size_t(y) * MapWidth : nullptr,
                    w, picture.row(y));
    };
    const int helpers
        = std::min(renderThreadCount(threads), (h - std::max(first, 0) + Band - 1) / Band) - 1;
    WorkerPool::Crew crew;
    if (helpers > 0)
        crew = WorkerPool::shared().run(helpers, work);
    work();
    crew.wait();
}

} // namespace zevok
