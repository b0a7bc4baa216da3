#include "colouring.h"

#include "escape.h"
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

// Made by powers (made_tables.cpp) and kept as numbers: 256 powers cost a plain render more
// than its colours.
constexpr std::array<float, 256> colour_detail::LinearOfBytes = {
#include "linear_of_bytes.inc"
};
constexpr std::array<long double, 255> colour_detail::ByteEdges = {
#include "byte_edges.inc"
};

namespace {
    using colour_detail::ByteEdges;
    using colour_detail::LinearOfBytes;

    // Linear light in 1/65535 steps to sRGB bytes: fine enough that the darkest bytes, where
    // sRGB is steepest, still come out as the nearest byte.
    using colour_detail::LinearSteps;
    const std::array<std::uint8_t, LinearSteps + 1> &byteTable()
    {
        // Made from the 255 edges between bytes, not a power a step: the table is ready in
        // microseconds.
        static const std::array<std::uint8_t, LinearSteps + 1> t = [] {
            std::array<std::uint8_t, LinearSteps + 1> a {};
            int byte = 0;
            for (int i = 0; i <= LinearSteps; ++i) {
                while (byte < 255 && (long double)i / LinearSteps >= ByteEdges[std::size_t(byte)])
                    ++byte;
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

float linearOfByte(int byte) { return LinearOfBytes[std::size_t(byte & 0xFF)]; }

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
    , ranged(counts.has_value())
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
    if (isSmooth && !ranged) {
        steppedEntries = std::min<std::int64_t>(n - 1, SteppedCounts);
        steps.assign(std::size_t(steppedEntries) * WeightSteps, 0);
        // Entries whose neighbour is many bytes away split too many steps to pay: mixed. A
        // palette of few counts a pass has mostly those, and is mixed cell by cell throughout.
        std::int64_t apartEntries = 0;
        for (std::int64_t t = 0; t < steppedEntries; ++t) {
            const std::uint32_t a = table[std::size_t(t)].word, b = table[std::size_t(t) + 1].word;
            int apart = 0;
            for (int shift = 0; shift < 24; shift += 8)
                apart += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF));
            if (apart > WeightSteps / 4) {
                std::fill_n(steps.begin() + t * WeightSteps, WeightSteps, Split);
                ++apartEntries;
            }
        }
        if (apartEntries * 2 > steppedEntries) {
            steppedEntries = 0;
            steps.clear();
        }
    }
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

// Inlined where rows are coloured: called out of line it cost a palette's smooth recolouring,
// whose neighbouring entries are too far apart for the steps, a fifth of its time.
__attribute__((always_inline)) inline std::uint32_t ColourMap::mixEntries(
    std::int64_t t, float w) const
{
    const __m128 a = _mm_load_ps(table[std::size_t(t)].lin);
    const __m128 b = _mm_load_ps(table[std::size_t(t) + 1].lin);
    const __m128 v = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(w)));
    // byteOf's index in each lane, v * LinearSteps + 0.5 truncated. A mix of two values in
    // 0 .. 1 with a weight in 0 .. 1 strays from 0 .. 1 by a few float steps at most, far less
    // than the half step that would reach another index, so byteOf's clamp is left out.
    const __m128i at = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(float(LinearSteps))), _mm_set1_ps(0.5f)));
    const std::uint32_t r = bytes[_mm_cvtsi128_si32(at)];
    const std::uint32_t g = bytes[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0x55))];
    const std::uint32_t bl = bytes[_mm_cvtsi128_si32(_mm_shuffle_epi32(at, 0xAA))];
    return 0xFF000000u | r << 16 | g << 8 | bl;
}

// The weights of a step are [step, step + 1) / WeightSteps, above 0 and below 1.
std::uint32_t ColourMap::stepPixel(std::int64_t t, int step) const
{
    const float low
        = step > 0 ? float(step) / WeightSteps : std::numeric_limits<float>::denorm_min();
    const float high = std::nextafter(float(step + 1) / WeightSteps, 0.0f);
    const std::uint32_t p = mixEntries(t, low);
    return p == mixEntries(t, high) ? p : Split;
}

void ColourMap::row(
    const std::int32_t *counts, const float *fractions, int n, std::uint32_t *out) const
{
    if (!isSmooth) {
        for (int c = 0; c < n; ++c)
            out[c] = pixel(counts[c], 0);
        return;
    }
    const std::int64_t lowest = std::max<std::int64_t>(first, 1);
    const std::int64_t last = std::min<std::int64_t>(limit, first + std::int64_t(table.size()) - 1);
    // Most cells mix two tabled neighbouring entries at a weight whose step has one pixel:
    // a lookup. Those of a step not yet known or split are mixed with mixed()'s arithmetic on
    // the three channels at once (the same float operations, lane by lane); every other cell
    // (the ends, the inside, counts beyond the table) takes mixed() itself.
    const auto cell = [&](std::int32_t k, float f) __attribute__((always_inline))
    {
        std::int64_t i;
        float w;
        entryAndWeight(k, f, i, w);
        if (!(k <= limit && i >= lowest && i < last && w > 0))
            return pixel(k, f);
        const std::int64_t t = i - first;
        // A weight that rounded up to 1 (from a fraction just below 0) has no step.
        if (t >= steppedEntries || !(w < 1))
            return mixEntries(t, w);
        // w * WeightSteps is exact, so its whole part is w's step.
        const int step = int(w * WeightSteps);
        const std::atomic_ref<std::uint32_t> slot(
            steps[std::size_t(t) * WeightSteps + std::size_t(step)]);
        std::uint32_t p = slot.load(std::memory_order_relaxed);
        if (p == 0) {
            p = stepPixel(t, step);
            slot.store(p, std::memory_order_relaxed);
        }
        return p != Split ? p : mixEntries(t, w);
    };
    if (!fractions || !vectorKernel() || steppedEntries == 0) {
        for (int c = 0; c < n; ++c)
            out[c] = cell(counts[c], fractions ? fractions[c] : 0.0f);
        return;
    }
    // The lookups sixteen cells at a time, the rest one by one.
    const colour_detail::SteppedRow table { steps.data(), first, std::int32_t(lowest),
        std::int32_t(last), std::int32_t(steppedEntries), limit, insideWord };
    constexpr int Piece = 1024;
    std::int32_t rest[Piece + 16]; // the lanes store sixteen at a time
    for (int from = 0; from < n; from += Piece) {
        const int m = std::min(Piece, n - from);
        const int left = colour_detail::steppedRowVector(
            table, counts + from, fractions + from, m, out + from, rest);
        for (int r = 0; r < left; ++r) {
            const int c = from + rest[r];
            out[c] = cell(counts[c], fractions[c]);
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

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw")
// GCC 12's AVX-512 headers start vectors from an undefined value on purpose, and warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Nothing but intrinsics below: an inline function first compiled here with AVX-512 enabled
// could be the copy the linker keeps for the whole program.
namespace zevok::colour_detail {

int steppedRowVector(const SteppedRow &t, const std::int32_t *counts, const float *fractions, int n,
    std::uint32_t *out, std::int32_t *rest)
{
    const __m512i limit = _mm512_set1_epi32(t.limit), first = _mm512_set1_epi32(t.first);
    const __m512i lowest = _mm512_set1_epi32(t.lowest), last = _mm512_set1_epi32(t.last);
    const __m512i stepped = _mm512_set1_epi32(t.stepped), one = _mm512_set1_epi32(1);
    const __m512i inside = _mm512_set1_epi32(int(t.inside));
    const __m512 zero = _mm512_setzero_ps(), unit = _mm512_set1_ps(1), two = _mm512_set1_ps(2);
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    int left = 0;
    for (int c = 0; c < n; c += 16) {
        const __mmask16 valid = n - c >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - c)) - 1);
        const __m512i k = _mm512_maskz_loadu_epi32(valid, counts + c);
        const __m512 f = _mm512_maskz_loadu_ps(valid, fractions + c);
        // entryAndWeight's first three cases: a fraction in 0 .. 1, in 1 .. 2 or in -1 .. 0
        // (the cells of the first counts far out, whose orbits do not square cleanly yet).
        const __mmask16 low
            = _mm512_cmp_ps_mask(f, zero, _CMP_GE_OQ) & _mm512_cmp_ps_mask(f, unit, _CMP_LT_OQ);
        const __mmask16 high
            = _mm512_cmp_ps_mask(f, unit, _CMP_GE_OQ) & _mm512_cmp_ps_mask(f, two, _CMP_LT_OQ);
        const __mmask16 under = _mm512_cmp_ps_mask(f, _mm512_set1_ps(-1), _CMP_GE_OQ)
            & _mm512_cmp_ps_mask(f, zero, _CMP_LT_OQ);
        __m512i i = _mm512_mask_add_epi32(k, high, k, one);
        i = _mm512_mask_sub_epi32(i, under, k, one);
        __m512 w = _mm512_mask_sub_ps(f, high, f, unit);
        w = _mm512_mask_add_ps(w, under, f, unit);
        const __mmask16 escaped = _mm512_cmple_epi32_mask(k, limit);
        const __m512i e = _mm512_sub_epi32(i, first);
        // A weight that rounded up to 1 (from a fraction just below 0) has no step.
        const __mmask16 fast = (low | high | under) & valid & escaped
            & _mm512_cmpge_epi32_mask(i, lowest) & _mm512_cmplt_epi32_mask(i, last)
            & _mm512_cmp_ps_mask(w, zero, _CMP_GT_OQ) & _mm512_cmp_ps_mask(w, unit, _CMP_LT_OQ)
            & _mm512_cmplt_epi32_mask(e, stepped);
        // So its step is 0 .. WeightSteps - 1.
        static_assert(SteppedRow::WeightSteps == 1 << 6);
        const __m512i slot = _mm512_add_epi32(_mm512_slli_epi32(e, 6),
            _mm512_cvttps_epi32(_mm512_mul_ps(w, _mm512_set1_ps(float(SteppedRow::WeightSteps)))));
        const __m512i p
            = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), fast, slot, t.steps, 4);
        // 0 (not known yet) and 1 (split) are no pixels.
        const __mmask16 known = fast & _mm512_cmpgt_epu32_mask(p, one);
        const __mmask16 in = valid & ~escaped;
        _mm512_mask_storeu_epi32(out + c, known, p);
        _mm512_mask_storeu_epi32(out + c, in, inside);
        const __mmask16 others = valid & ~(known | in);
        // Compressed in a register and stored whole (rest has room for it): a compressing
        // store to memory is microcoded and slow on some CPUs.
        _mm512_storeu_si512(rest + left,
            _mm512_maskz_compress_epi32(others, _mm512_add_epi32(lanes, _mm512_set1_epi32(c))));
        left += __builtin_popcount(others);
    }
    return left;
}

} // namespace zevok::colour_detail

#pragma GCC diagnostic pop
#pragma GCC pop_options
