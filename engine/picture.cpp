#include "picture.h"

#include "bitmap.h"
#include "deep/rows.h"
#include "gradient.h"
#include "render.h"
#include "row_source.h"
#include "smooth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zevok {

const char *pictureRequestFault(const PictureRequest &r)
{
    if (r.width < 1 || r.width > MaxPictureSide || r.height < 1 || r.height > MaxPictureSide)
        return "each side is 1 .. 16384 pixels";
    if (r.supersample < 1 || r.supersample > MaxSupersample)
        return "supersampling is 1 .. 8";
    if (r.functionIndex != 0 && r.functionIndex != 1)
        return "no function";
    if (r.deep) {
        if (r.maxIteration < 1 || r.maxIteration > deep::MaxDeepIteration)
            return "the limit is 1 .. 1000000000";
        if (r.deep->pixel.sign() <= 0)
            return "the pixel spacing is not positive";
    } else if (r.maxIteration < LimitLow - 1 || r.maxIteration > LimitHigh - 1)
        return "the limit is 1 .. 599";
    return nullptr;
}

namespace {
    // The grid's steps: the product, then the quotient, in extended precision.
    void gridSteps(const PictureRequest &r, double &dx, double &dy)
    {
        const int n = r.supersample;
        dx = double((long double)r.view.dx * PictureWidth / (n * r.width));
        dy = double((long double)r.view.dy * PictureHeight / (n * r.height));
    }
} // namespace

bool pictureCellsApart(const PictureRequest &r)
{
    double dx, dy;
    gridSteps(r, dx, dy);
    return cellsApart(r.view.BottomX, r.view.BottomY, dx, dy, r.supersample * r.width + 1,
        r.supersample * r.height + 1);
}

struct BandedRows::Stages final : BandPipeline::Stages {
    BandedRows &rows;
    explicit Stages(BandedRows &rows)
        : rows(rows)
    {
    }
    void make(int band, int slot) override { rows.make(rows.bandOf(band), slot); }
    void finish(int band, int slot) override
    {
        if (rows.options.finish)
            rows.options.finish(rows.bandOf(band), slot);
    }
};

BandedRows::BandedRows(int width, int height, int threads)
    : columns(width)
    , lines(height)
    , threads(threads)
{
}

BandedRows::~BandedRows() = default;

PictureBand BandedRows::bandOf(int index) const
{
    PictureBand b;
    b.index = index;
    b.firstRow = index * options.bandRows;
    b.rows = std::min(options.bandRows, lines - b.firstRow);
    return b;
}

void BandedRows::begin(bool topDown, BandOptions o)
{
    pipeline.reset(); // a render begun before ends here
    top = topDown;
    options = std::move(o);
    options.bandRows = std::clamp(options.bandRows, 1, lines);
    const int bands = (lines + options.bandRows - 1) / options.bandRows;
    const int least = std::max(1, options.lookback) + 1;
    int ring = options.ringSlots;
    if (ring <= 0) {
        // Enough for every thread to work ahead of a slow band, and as many more as 16 MB hold.
        const std::size_t budget = std::size_t(16) << 20,
                          each = std::max<std::size_t>(slotBytes(), 1);
        ring = int(std::min<std::size_t>(std::size_t(bands),
            std::max<std::size_t>(budget / each, std::size_t(4 * renderThreadCount(threads)))));
    }
    slotCount = std::max(std::min(ring, bands), least);
    takenBands = 0;
    rowInBand = 0;
    current = {};
    currentSlot = -1;
    prepare(slotCount);
    if (options.prepare)
        options.prepare(slotCount);
    stages = std::make_unique<Stages>(*this);
    pipeline = std::make_unique<BandPipeline>(
        *stages, bands, slotCount, options.lookback, threads, writerMakesBands, seats);
}

const PictureBand *BandedRows::nextBand(int &slot)
{
    if (!pipeline)
        return nullptr;
    slot = pipeline->take();
    if (slot < 0)
        return nullptr;
    current = bandOf(takenBands++);
    currentSlot = slot;
    taken(current, slot);
    if (onProgress)
        onProgress(current.firstRow + current.rows, lines);
    return &current;
}

const std::uint32_t *BandedRows::next()
{
    if (currentSlot < 0 || rowInBand >= current.rows) {
        int slot = 0;
        if (!nextBand(slot))
            return nullptr;
        rowInBand = 0;
    }
    return givenRow(current.firstRow + rowInBand++);
}

BitmapRows::BitmapRows(const Bitmap &bitmap, int threads)
    : BandedRows(bitmap.width(), bitmap.height(), threads)
    , bitmap(bitmap)
{
}

const std::uint32_t *BitmapRows::givenRow(int given) const
{
    return bitmap.row(topDown() ? given : height() - 1 - given);
}

namespace {
    // Each pixel the mean of its samples' colours, pixelOf(i, c) the colour of grid column c in
    // sample row i.
    template <class PixelOf>
    void meanRow(const PixelOf &pixelOf, int n, int width, std::uint32_t *sums, std::uint32_t *out)
    {
        std::fill(sums, sums + 3 * std::size_t(width), 0);
        for (int i = 0; i < n; ++i)
            for (int x = 0; x < width; ++x) {
                std::uint32_t *s = sums + 3 * std::size_t(x);
                for (int c = n * x; c < n * x + n; ++c) {
                    const std::uint32_t p = pixelOf(i, c);
                    s[0] += p >> 16 & 0xFF;
                    s[1] += p >> 8 & 0xFF;
                    s[2] += p & 0xFF;
                }
            }
        // The mean rounded to nearest, ties to even, without a division: a sum is below 2^14
        // and N N at most 64, so the reciprocal 2^32 / (N N) rounded up gives every quotient
        // exactly.
        const std::uint32_t samples = std::uint32_t(n * n);
        const std::uint64_t reciprocal = (std::uint64_t(1) << 32) / samples + 1;
        const auto mean = [samples, reciprocal](std::uint32_t sum) {
            const std::uint32_t q = std::uint32_t((sum * reciprocal) >> 32),
                                rest = sum - q * samples;
            return 2 * rest > samples || (2 * rest == samples && (q & 1)) ? q + 1 : q;
        };
        for (int x = 0; x < width; ++x) {
            const std::uint32_t *s = sums + 3 * std::size_t(x);
            out[x] = 0xFF000000u | mean(s[0]) << 16 | mean(s[1]) << 8 | mean(s[2]);
        }
    }
} // namespace

void colourPictureRow(const std::uint32_t *table, const ColourMap *map, int n,
    const std::int32_t *const *grid, const float *const *fractions, int width, std::uint32_t *sums,
    std::uint32_t *out)
{
    if (table && n == 1) {
        const std::int32_t *__restrict counts = grid[0];
        for (int x = 0; x < width; ++x)
            out[x] = table[counts[x]];
        return;
    }
    if (table)
        meanRow([&](int i, int c) { return table[grid[i][c]]; }, n, width, sums, out);
    else if (fractions)
        meanRow([&](int i, int c) { return map->pixel(grid[i][c], fractions[i][c]); }, n, width,
            sums, out);
    else
        meanRow([&](int i, int c) { return map->pixel(grid[i][c], 0.0f); }, n, width, sums, out);
}

namespace {
    int checkedWidth(const PictureRequest &r)
    {
        if (const char *fault = pictureRequestFault(r))
            throw std::invalid_argument(fault);
        return r.width;
    }
} // namespace

PictureRows::PictureRows(const PictureRequest &r)
    // A deep picture's rows come in order from its own renderer: its bands are made in order,
    // on the writing thread.
    : BandedRows(checkedWidth(r), r.height, r.deep ? 1 : r.threads)
    , request(r)
    , gridColumns(r.supersample * r.width + 1)
    , gridRows(r.supersample * r.height + 1)
{
    colourMap = std::make_unique<ColourMap>(r.colouring, r.gradient, r.maxIteration);
    if (!r.deep && !r.colouring.smooth) {
        // The exact picture's counts run to the limit at most: a table by count.
        colours.resize(std::size_t(LimitHigh) + 1);
        for (int j = 1; j <= r.maxIteration + 1; ++j)
            colours[std::size_t(j)] = colourMap->pixel(j, 0);
    }
    if (r.deep)
        return;
    // The coordinates by repeated addition from the bottom left, as the window's render forms
    // them.
    double dx, dy;
    gridSteps(r, dx, dy);
    re.resize(std::size_t(gridColumns));
    im.resize(std::size_t(gridRows));
    double v = r.view.BottomX;
    for (double &x : re) {
        x = v;
        v = double((long double)v + dx);
    }
    v = r.view.BottomY;
    for (int k = 0; k < gridRows; ++k) {
        im[std::size_t(gridRows - 1 - k)] = v;
        v = double((long double)v + dy);
    }
}

PictureRows::~PictureRows() = default;

std::size_t PictureRows::slotBytes() const
{
    const std::size_t rows = std::size_t(bandRows());
    std::size_t bytes = rows * std::size_t(width()) * 4;
    if (keepCounts())
        bytes += (rows * std::size_t(request.supersample) + 1) * std::size_t(gridColumns) * 4;
    return bytes;
}

void PictureRows::prepare(int ringSize)
{
    pixels.assign(std::size_t(ringSize) * std::size_t(bandRows()) * std::size_t(width()), 0);
    countsPerSlot = keepCounts() ? (std::size_t(bandRows()) * std::size_t(request.supersample) + 1)
            * std::size_t(gridColumns)
                                 : 0;
    counts.assign(countsPerSlot * std::size_t(ringSize), 0);
    if (!request.deep)
        return;
    deepRows.reset();
    deepTaken = 0;
    const int n = request.supersample;
    deep::DeepRequest d;
    d.functionIndex = request.functionIndex;
    d.view = *request.deep;
    d.view.pixel /= n;
    d.width = n * request.width;
    d.height = n * request.height;
    d.maxIteration = request.maxIteration;
    d.threads = request.threads;
    deep::DeepHooks hooks;
    if (onDeepProgress) {
        // While rows are awaited the orbit is done: the pump tells 1 alone.
        auto orbitDone = std::make_shared<bool>(false);
        hooks.referenceProgress = [this, orbitDone](double done) {
            *orbitDone = done >= 1;
            onDeepProgress(done);
        };
        hooks.pump = [this, orbitDone] {
            if (*orbitDone)
                onDeepProgress(1.0);
            return true;
        };
    }
    deepRows = std::make_unique<deep::DeepRowSource>(
        d, topDown(), std::move(hooks), request.colouring.smooth);
}

const std::uint32_t *PictureRows::givenRow(int given) const
{
    return pixels.data()
        + (std::size_t(slotOfRow(given)) * std::size_t(bandRows())
              + std::size_t(given % bandRows()))
        * std::size_t(width());
}

void PictureRows::gridRowsOf(const PictureBand &band, std::vector<int> &fromTop) const
{
    // Grid row N H, below the picture, carries no pixel's sample: it comes with the picture's
    // last row, first from the bottom up and last top down.
    const int n = request.supersample, extra = n * height();
    fromTop.clear();
    for (int i = 0; i < band.rows; ++i) {
        const int given = band.firstRow + i;
        const int y = topDown() ? given : height() - 1 - given;
        if (!topDown() && y == height() - 1)
            fromTop.push_back(extra);
        for (int k = 0; k < n; ++k)
            fromTop.push_back(topDown() ? n * y + k : n * y + n - 1 - k);
        if (topDown() && y == height() - 1)
            fromTop.push_back(extra);
    }
}

void PictureRows::make(const PictureBand &band, int slot)
{
    const int limit = request.maxIteration;
    // Smooth colours need each cell's point at its escape: this thread's scratch.
    thread_local std::vector<EscapePoint> escapes;
    if (request.colouring.smooth && !request.deep)
        escapes.resize(std::size_t(gridColumns));
    if (request.deep) {
        // Rows in the order given, so bands in order: one thread makes them all.
        makeRows(band, slot, [this](int t, std::int32_t *out, float *fractions) {
            const std::int32_t *c = deepRows->row(deepTaken++);
            if (!c)
                throw deep::DeepStopped();
            std::copy(c, c + gridColumns, out);
            if (fractions)
                deepFractions(t, out, fractions);
        });
    } else if (request.functionIndex == 0)
        makeRows(band, slot, [this, limit](int t, std::int32_t *out, float *fractions) {
            const double y = im[std::size_t(t)];
            escapeRow<2>(
                re.data(), gridColumns, y, limit, out, fractions ? escapes.data() : nullptr);
            if (fractions)
                smoothRow<2>(out, escapes.data(), re.data(), y, gridColumns, limit, fractions);
        });
    else
        makeRows(band, slot, [this, limit](int t, std::int32_t *out, float *fractions) {
            const double y = im[std::size_t(t)];
            escapeRow<4>(
                re.data(), gridColumns, y, limit, out, fractions ? escapes.data() : nullptr);
            if (fractions)
                smoothRow<4>(out, escapes.data(), re.data(), y, gridColumns, limit, fractions);
        });
}

// A deep row's smooth fractions: each orbit goes on from its value at escape, about its cell's
// point in doubles (at |z| >= 2 the point's digits beyond a double's cannot move the fraction).
void PictureRows::deepFractions(int fromTop, const std::int32_t *counts, float *out) const
{
    const double *z = deepRows->escapeValues();
    const int n = request.supersample;
    const int gridHeight = n * request.height, gridWidth = n * request.width;
    const long double pixel = request.deep->pixel.toLongDouble() / n;
    const long double cre = request.deep->re.toLongDouble();
    const double im = double(request.deep->im.toLongDouble()
        + (long double)(gridHeight - 2 * (long long)fromTop) / 2 * pixel);
    for (int c = 0; c < gridColumns; ++c) {
        const double re = double(cre + (long double)(2 * (long long)c - gridWidth) / 2 * pixel);
        const double zx = z[2 * std::size_t(c)], zy = z[2 * std::size_t(c) + 1];
        out[c] = counts[c] > request.maxIteration ? 0.0f
            : request.functionIndex == 0          ? smoothFraction<2>(zx, zy, re, im)
                                                  : smoothFraction<4>(zx, zy, re, im);
    }
}

// gridRow(t, out, fractions): the counts of grid row t from the top into out and, for smooth
// colours where fractions is given, their fractions.
template <class GridRow>
void PictureRows::makeRows(const PictureBand &band, int slot, GridRow gridRow)
{
    const int n = request.supersample, W = width(), extra = n * height();
    const std::size_t columns = std::size_t(gridColumns);
    const bool smooth = request.colouring.smooth;
    // Scratch of this thread: the rows of one pixel row's samples (and their fractions) and
    // their sums.
    thread_local std::vector<std::int32_t> scratch;
    thread_local std::vector<float> fractions;
    thread_local std::vector<std::uint32_t> sums;
    thread_local std::vector<int> order;
    sums.resize(3 * std::size_t(W));
    scratch.resize((std::size_t(n) + 1) * columns);
    if (smooth)
        fractions.resize((std::size_t(n) + 1) * columns);
    std::int32_t *kept = counts.data() + countsPerSlot * std::size_t(slot);
    gridRowsOf(band, order);
    const std::int32_t *samples[MaxSupersample];
    const float *sampleFractions[MaxSupersample];
    std::size_t at = 0; // in `order`
    for (int i = 0; i < band.rows; ++i) {
        // The grid rows of this pixel row's samples, and the one beyond the picture where it
        // comes with them: computed only for a map, or when a deep picture's order asks.
        for (int have = 0; have < n || (at < order.size() && order[at] == extra);) {
            const int t = order[at];
            const std::size_t place = t == extra ? std::size_t(n) : std::size_t(have);
            std::int32_t *out
                = keepCounts() ? kept + at * columns : scratch.data() + place * columns;
            float *f = smooth ? fractions.data() + place * columns : nullptr;
            ++at;
            if (t == extra) {
                if (keepCounts() || request.deep)
                    gridRow(t, out, f);
                continue;
            }
            gridRow(t, out, f);
            // The samples in picture order, top first.
            const int k = topDown() ? have : n - 1 - have;
            samples[k] = out;
            sampleFractions[k] = f;
            ++have;
        }
        colourPictureRow(colours.empty() ? nullptr : colours.data(), colourMap.get(), n, samples,
            smooth ? sampleFractions : nullptr, W, sums.data(),
            pixels.data()
                + (std::size_t(slot) * std::size_t(bandRows()) + std::size_t(i)) * std::size_t(W));
    }
}

void PictureRows::taken(const PictureBand &band, int slot)
{
    if (!onCounts)
        return;
    thread_local std::vector<int> order;
    gridRowsOf(band, order);
    const std::int32_t *kept = counts.data() + countsPerSlot * std::size_t(slot);
    for (std::size_t i = 0; i < order.size(); ++i)
        onCounts(order[i], kept + i * std::size_t(gridColumns));
}

} // namespace zevok
