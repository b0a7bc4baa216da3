#include "render.h"

#include "deep/rows.h"
#include "explorer.h"
#include "file_store.h"
#include "gradient.h"
#include "picture.h"
#include "row_source.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zevok {

int renderProgress(int r, int W, int H)
{
    const long double percent = (long double)(r * (W + 1)) / (H * W) * 100;
    return int(roundEven(percent));
}

namespace commit_detail {
    // commitRow's colours and sum on AVX-512 lanes, sixteen cells at a time (below).
    std::int32_t colourRowVector(const std::int32_t *counts, int columns,
        const std::uint32_t *colours, std::uint32_t *pixels, int visible);
} // namespace commit_detail

namespace {
    // The sum of a row's counts, as the read-out shows it: wrapping as the int32 sum one after
    // another would (it never comes near). Four lanes at a time: added one after another, the
    // sum cost a wholly-inside render as much as colouring its pixels.
    std::int32_t rowTotal(const std::int32_t *counts, int n)
    {
        int c = 0;
        std::uint32_t total = 0;
#if defined(__SSE2__)
        __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
        for (; c + 8 <= n; c += 8) {
            a = _mm_add_epi32(a, _mm_loadu_si128(reinterpret_cast<const __m128i *>(counts + c)));
            b = _mm_add_epi32(
                b, _mm_loadu_si128(reinterpret_cast<const __m128i *>(counts + c + 4)));
        }
        alignas(16) std::uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), _mm_add_epi32(a, b));
        total = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
        for (; c < n; ++c)
            total += std::uint32_t(counts[c]);
        return std::int32_t(total);
    }
} // namespace

bool cellsApart(double BottomX, double BottomY, double dx, double dy, int columns, int rows)
{
    const auto axisApart = [](double from, double step, int count) {
        if (!(step > 0))
            return false;
        for (int k = 1; k < count; ++k) {
            const double next = double((long double)from + step);
            if (next == from)
                return false;
            from = next;
        }
        return true;
    };
    return axisApart(BottomX, dx, columns) && axisApart(BottomY, dy, rows);
}

void Explorer::DrawMandelbrot2(double BottomX, double BottomY, double dx, double dy, int W, int H)
{
    renderRows<2>(RenderLogLine[0], BottomX, BottomY, dx, dy, W, H);
}

void Explorer::DrawMandelbrot4(double BottomX, double BottomY, double dx, double dy, int W, int H)
{
    renderRows<4>(RenderLogLine[1], BottomX, BottomY, dx, dy, W, H);
}

void Explorer::keepEscapePoints(bool on)
{
    if (!on)
        escapeMap = {};
    else if (escapeMap.empty())
        escapeMap.assign(IterationMap::Cells, EscapePoint { 0, 0 });
}

void Explorer::iteration_stopped()
{
    controls.setReadout(Readout::Percentage, "Process Stopped");
    controls.setReadout(Readout::Iterations, "Process Stopped");
    controls.setProgress(0);
}

void Explorer::showProgress(int position, const std::string &iterations)
{
    controls.setProgress(position);
    controls.setReadout(Readout::Percentage, std::to_string(position));
    controls.setReadout(Readout::Iterations, iterations);
}

// Map row y and, where it is one of the picture's, picture row y take the row's counts and
// their colours; returns the sum of the counts for the read-out. Inlined into the render loop:
// called out of line it cost a wholly-inside render (which is mostly this) a tenth of its time.
__attribute__((always_inline)) inline std::int32_t Explorer::commitRow(
    int y, const std::int32_t *counts, int columns, const CountColours &colours, bool vector)
{
    if (y < 0 || y >= MapHeight)
        return rowTotal(counts, columns);
    if (counts != iterationMap.row(y)) // else made in place
        std::memcpy(iterationMap.row(y), counts, sizeof(std::int32_t) * std::size_t(columns));
    if (y >= Image1.height())
        return rowTotal(counts, columns);
    // The row, its counts and the colours never overlap: told so, the compiler keeps the loop
    // as tight as it was with the colours in a local array.
    const int visible = columns < Image1.width() ? columns : Image1.width();
    std::uint32_t *__restrict px
        = visible == Image1.width() ? Image1.rowToOverwrite(y) : Image1.row(y);
    const std::int32_t *__restrict in = counts;
    const std::uint32_t *__restrict of = colours.of.data();
#if defined(__x86_64__)
    if (vector) {
        const std::int32_t total = commit_detail::colourRowVector(in, columns, of, px, visible);
        controls.pictureChanged(0, y, visible, y + 1);
        return total;
    }
#endif
    for (int c = 0; c < visible; ++c)
        px[c] = of[std::size_t(in[c])];
    controls.pictureChanged(0, y, visible, y + 1);
    return rowTotal(counts, columns);
}

// commitRow for smooth colours: the row's pixels as made, or mixed from the map's fractions.
void Explorer::commitSmoothRow(int y, const std::int32_t *counts, int columns,
    const std::uint32_t *pixels, const ColourMap &colours)
{
    if (y < 0 || y >= MapHeight)
        return;
    if (counts != iterationMap.row(y))
        std::memcpy(iterationMap.row(y), counts, sizeof(std::int32_t) * std::size_t(columns));
    if (y >= Image1.height())
        return;
    const int visible = columns < Image1.width() ? columns : Image1.width();
    std::uint32_t *px = visible == Image1.width() ? Image1.rowToOverwrite(y) : Image1.row(y);
    if (pixels)
        std::memcpy(px, pixels, sizeof(std::uint32_t) * std::size_t(visible));
    else
        colours.row(counts, fractions.data() + std::size_t(y) * MapWidth, visible, px);
    controls.pictureChanged(0, y, visible, y + 1);
}

template <int Power>
void Explorer::renderRows(
    const char *firstLine, double BottomX, double BottomY, double dx, double dy, int W, int H)
{
    std::int32_t total = 0;
    addLogLine(firstLine);
    parameterstomemo();
    endMemoWrite();

    // Only the points the map can hold are computed; the program always passes 800 x 600.
    const int columns = W + 1 < MapWidth ? W + 1 : MapWidth;
    const int rows = H + 1 < MapHeight ? H + 1 : MapHeight;
    const bool withEscapes = !escapeMap.empty();
    const bool vector = vectorKernel(); // the committing thread's colours too
    const bool readouts = controls.showsReadouts();
    // Smooth colours mix every cell, which costs the committing thread more than the rows cost
    // the workers: the workers mix each row as they make it, with the colours in force now.
    std::shared_ptr<const ColourMap> rowColours;
    const Colouring startColouring = colouring;
    if (colouring.smooth)
        rowColours = coloursFor(maxIteration);
    // Where no handler can read or change the map meanwhile, row r is made in its map row, H - r.
    const bool inPlace = !controls.pumpRunsHandlers() && rows == H + 1;
    RowSource<Power> source(BottomX, BottomY, dx, dy, columns, rows, renderThreads, maxIteration,
        false, withEscapes, colouring.smooth, 0, rowColours.get(),
        inPlace ? iterationMap.row(H) : nullptr, -std::ptrdiff_t(MapWidth));

    // Rebuilt when the limit or the colouring changes in the middle of the render (the spin
    // edit and the colour menus stay live).
    CountColours colours;
    std::shared_ptr<const ColourMap> colourMap;
    Colouring colouredWith;
    CellPoints points; // for the smooth fractions, made when first needed
    if (!colouring.smooth)
        fractions.clear();
    for (int r = 0; r < rows; ++r) {
        if (!iterating) {
            source.cancel();
            iteration_stopped();
            continue;
        }
        const int limit = maxIteration;
        const std::int32_t *counts = source.row(r, limit);
        if (limit != colours.maxIteration || !(colouring == colouredWith)) {
            colourMap = coloursFor(limit);
            colouredWith = colouring;
            for (int j = 1; j <= limit + 1; ++j)
                colours.of[std::size_t(j)] = colourMap->pixel(j, 0);
            colours.maxIteration = limit;
        }
        // Row r is imaginary part BottomY + r * dy and lands in map row H - r: rows are
        // computed from the bottom up.
        if (colouring.smooth) {
            if (points.re.empty())
                points = CellPoints(BottomX, BottomY, dx, dy, columns, rows);
            smoothMapRow<Power>(H - r, counts, source.fractions(), points.re.data(),
                points.im[std::size_t(r)], columns, limit);
            // The workers' pixels where they were made with these colours, else mixed here.
            const std::uint32_t *pixels
                = colouredWith == startColouring && rowColours ? source.pixels() : nullptr;
            commitSmoothRow(H - r, counts, columns, pixels, *colourMap);
            total += rowTotal(counts, columns);
        } else {
            total += commitRow(H - r, counts, columns, colours, vector);
        }
        // Checked a row at a time: a handler nested in the render may have stopped the keeping.
        const EscapePoint *e = source.escapes();
        if (e && !escapeMap.empty() && H - r < MapHeight)
            std::copy_n(e, columns, escapeMap.data() + std::size_t(H - r) * MapWidth);
        controls.pump();
        if (readouts)
            showProgress(renderProgress(r, W, H), std::to_string(total));
    }
    // A Stop, or a render nested in this one, cleared the flag: not every row is this view's.
    renderCompleted = iterating;
}

std::shared_ptr<const ColourMap> Explorer::coloursFor(int limit)
{
    if (!keptColours || !keptColours->makes(colouring, gradientTable, limit))
        keptColours = std::make_shared<const ColourMap>(colouring, gradientTable, limit);
    return keptColours;
}

std::function<void(double)> referenceShares(std::function<void(double)> onReference)
{
    return [onReference = std::move(onReference)](double share) {
        if (share < 1)
            onReference(share);
    };
}

std::optional<PictureRequest> Explorer::pictureRequest(int width, int height, int supersample) const
{
    if (functionIndex == -1)
        return std::nullopt;
    PictureRequest r;
    r.functionIndex = functionIndex;
    r.view = thisIteration;
    r.width = width;
    r.height = height;
    r.supersample = supersample;
    r.maxIteration = limitInForce();
    r.threads = renderThreads;
    r.gradient = gradientTable;
    r.colouring = colouring;
    if (deepMode)
        r.deep = deepThis;
    return r;
}

void Explorer::renderPicture(FileStore &files, const std::string &path, int width, int height,
    int supersample, const std::function<void(int, int)> &onProgress,
    const std::function<void(double)> &onReference)
{
    const std::optional<PictureRequest> r = pictureRequest(width, height, supersample);
    if (!r)
        return;
    PictureRows rows(*r);
    rows.onProgress = onProgress;
    if (r->deep && onReference)
        rows.onDeepProgress = referenceShares(onReference);
    files.writePicture(path, rows, document());
    notePictureWritten(*r, path);
}

void Explorer::notePictureWritten(const PictureRequest &r, const std::string &path)
{
    // Logged once the file is written: a picture cancelled or failed part way logs nothing,
    // and the entry names the view it was rendered of, whatever changed meanwhile.
    addLogLine(RenderLogLine[r.functionIndex]);
    if (r.deep)
        deepParameterstomemo(*r.deep, r.maxIteration);
    else
        parameterstomemo(r.view);
    endMemoWrite();
    logEntry("Picture Rendered: " + path + " (" + std::to_string(r.width) + " x "
        + std::to_string(r.height) + ", " + std::to_string(r.supersample) + " x "
        + std::to_string(r.supersample) + " samples a pixel)");
}

template void Explorer::renderRows<2>(const char *, double, double, double, double, int, int);
template void Explorer::renderRows<4>(const char *, double, double, double, double, int, int);

} // namespace zevok

#if defined(__x86_64__)
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
// GCC 12's AVX-512 headers start vectors from an undefined value on purpose, and warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// Nothing but intrinsics below: an inline function first compiled here with AVX-512 enabled
// could be the copy the linker keeps for the whole program.
namespace zevok::commit_detail {

// The colours of the first `visible` counts, gathered from the table and stored as the scalar
// loop stores them, and the sum of all `columns` counts, wrapping as theirs.
std::int32_t colourRowVector(const std::int32_t *counts, int columns, const std::uint32_t *colours,
    std::uint32_t *pixels, int visible)
{
    __m512i sum = _mm512_setzero_si512();
    int c = 0;
    for (; c + 16 <= visible; c += 16) {
        const __m512i n = _mm512_loadu_si512(counts + c);
        sum = _mm512_add_epi32(sum, n);
        _mm512_storeu_si512(pixels + c, _mm512_i32gather_epi32(n, colours, 4));
    }
    for (; c < visible; c += 16) {
        const __mmask16 m
            = visible - c >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (visible - c)) - 1);
        const __m512i n = _mm512_maskz_loadu_epi32(m, counts + c);
        sum = _mm512_add_epi32(sum, n);
        _mm512_mask_storeu_epi32(
            pixels + c, m, _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), m, n, colours, 4));
    }
    c = visible;
    for (; c < columns; c += 16) {
        const __mmask16 m
            = columns - c >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (columns - c)) - 1);
        sum = _mm512_add_epi32(sum, _mm512_maskz_loadu_epi32(m, counts + c));
    }
    return _mm512_reduce_add_epi32(sum);
}

} // namespace zevok::commit_detail

#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif
