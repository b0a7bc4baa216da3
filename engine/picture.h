#pragma once

#include "band_pipeline.h"
#include "bitmap.h"
#include "colouring.h"
#include "deep/view.h"
#include "document.h"
#include "types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zevok {

namespace deep {
    class DeepRowSource;
}

// At most 2^28 pixels follow from the sides alone.
constexpr int MaxPictureSide = 16384;
constexpr int MaxSupersample = 8;

// A picture of any size of one view: W x H pixels, each the mean of N x N points.
struct PictureRequest {
    int functionIndex = 0; // 0: z^2, 1: z^4
    TIterationWindow view;
    int width = PictureWidth, height = PictureHeight;
    int supersample = 1;
    int maxIteration = 99; // the limit minus one; with a deep view 1 .. deep::MaxDeepIteration
    int threads = 0; // 0: one per core
    GradientTable gradient {};
    // When set, the picture is of this view in the deep arithmetic and `view` is not used: its
    // grid of (N W + 1) x (N H + 1) points at pixel / N about its centre (deep/view.h), each
    // count the one-point loop's, coloured by cycledColorIndex.
    std::optional<deep::DeepView> deep;

    // The colours (colouring.h): the designed gradient table above unless a palette is given;
    // smooth, each sample takes its blended colour before the pixel's mean is taken.
    Colouring colouring;
};

// Why a request cannot be rendered, or nothing.
const char *pictureRequestFault(const PictureRequest &request);

// Whether the exact arithmetic tells the cells of the request's grid apart (cellsApart).
bool pictureCellsApart(const PictureRequest &request);

// A band of a picture's rows, counted in the order the writer stores them.
struct PictureBand {
    int index = 0;
    int firstRow = 0; // the first row given in it (0: the row the file stores first)
    int rows = 0;
};

// How a writer takes a picture's rows: in bands of bandRows rows, each finished by finish(band,
// slot) on any thread once it and the `lookback` bands before it are made (givenRow gives their
// pixels there); a ring of `ringSlots` bands, or 0 for as many as 16 MB of pixels hold (at least
// four a thread).
struct BandOptions {
    int bandRows = 1;
    int lookback = 0;
    int ringSlots = 0;
    std::function<void(const PictureBand &band, int slot)> finish;
    std::function<void(int ringSize)> prepare; // told the ring's size before any band is made
};

// The rows of a picture given to a writer: begin() once with the order the writer stores rows
// in, then nextBand() gives each band in that order, made and finished on the pool's threads
// (or next() each row). A row is `width` pixel words (0xFFRRGGBB, as a Bitmap holds them).
class BandedRows {
public:
    virtual ~BandedRows();
    BandedRows(const BandedRows &) = delete;
    BandedRows &operator=(const BandedRows &) = delete;

    int width() const { return columns; }
    int height() const { return lines; }
    void begin(bool topDown, BandOptions options = {});
    // The next band, finished, and its slot; nullptr after the last. The band's pixels stay
    // until the next call.
    const PictureBand *nextBand(int &slot);
    const std::uint32_t *next();
    // Nothing more is made or finished: a writer whose finishing stages go away ends here.
    void cancel() { pipeline.reset(); }
    // Row `given` (in the order given) of the band being finished or taken, or of its
    // lookback bands.
    virtual const std::uint32_t *givenRow(int given) const = 0;
    int ringSize() const { return slotCount; }
    // Whether every band has been started: the threads that find no more work here are free.
    bool allStarted() const { return pipeline && pipeline->allClaimed(); }
    // After each band: how many rows are done of how many (a window shows its progress and may
    // stop the picture here by throwing).
    std::function<void(int done, int total)> onProgress;
    // Whether the writing thread makes bands while it waits (read by begin()); else one more
    // thread of the pool does, and the writer answers whenAllStarted at once.
    bool writerMakesBands = true;
    // Shared with other pictures rendered at once (read by begin()): together they keep to its
    // threads.
    std::shared_ptr<BandSeats> seats;
    // After begin(): `hook` is called once on the writing thread, within nextBand(), as soon as
    // every band has been started (at its next wait if all have): the threads the picture
    // leaves idle may be given other work there.
    void whenAllStarted(std::function<void()> hook)
    {
        if (pipeline)
            pipeline->whenAllClaimed(std::move(hook));
    }

protected:
    BandedRows(int width, int height, int threads);
    bool topDown() const { return top; }
    int bandRows() const { return options.bandRows; }
    int slotOfRow(int given) const { return (given / options.bandRows) % slotCount; }
    // Sets up the slots for a render in the order given.
    virtual void prepare(int ringSize) = 0;
    virtual std::size_t slotBytes() const = 0; // the memory of one slot, for the budget
    virtual void make(const PictureBand &band, int slot) = 0;
    virtual void taken(const PictureBand &, int) { }

private:
    struct Stages;
    PictureBand bandOf(int index) const;
    int columns, lines, threads;
    bool top = true;
    BandOptions options;
    int slotCount = 0;
    int takenBands = 0;
    PictureBand current;
    int rowInBand = 0, currentSlot = -1;
    std::unique_ptr<Stages> stages;
    std::unique_ptr<BandPipeline> pipeline;
};

// The rows of a bitmap, for its writers.
class BitmapRows : public BandedRows {
public:
    explicit BitmapRows(const Bitmap &bitmap, int threads = 0);
    const std::uint32_t *givenRow(int given) const override;

private:
    void prepare(int) override { }
    std::size_t slotBytes() const override { return 0; }
    void make(const PictureBand &, int) override { }
    const Bitmap &bitmap;
};

// The rows of a picture made as they are written.
//
// Under it the renderer computes the (N W + 1) x (N H + 1) points of the grid the pixels'
// samples lie on, as the window's render computes its 801 x 601: from (BottomX, BottomY) by
// repeated addition of the steps dx 800 / (N W) and dy 600 / (N H) (each formed in extended
// precision and rounded to double), with the same row kernel, so every count is the one-point
// loop's. Grid row t from the top holds the samples of picture row t / N; the last grid row and
// column lie beyond the picture, as in the window. Output pixel (x, y) is the mean, channel by
// channel and rounded with ties to even, of the gradient colours of grid columns N x .. N x +
// N - 1 and rows N y .. N y + N - 1; with N = 1 it is the colour of that point, so 800 x 600
// is the window's picture. Each band's rows are computed and coloured on one thread; a deep
// picture's rows come in order from its own renderer's threads, and its bands are made and
// finished on the writing thread.
class PictureRows : public BandedRows {
public:
    explicit PictureRows(const PictureRequest &request);
    ~PictureRows() override;

    const PictureRequest &picture() const { return request; }
    const std::uint32_t *givenRow(int given) const override;
    // Each grid row, in order, once its band is taken: its index from the top and its N W + 1
    // counts (the last grid row only then is computed at all).
    std::function<void(int gridRow, const std::int32_t *counts)> onCounts;
    // A deep picture only: called at least every ~10 ms while the reference orbit is computed
    // and while a row is awaited, with the share of the reference orbit done (1 once it is);
    // it may stop the picture by throwing.
    std::function<void(double referenceDone)> onDeepProgress;

private:
    void prepare(int ringSize) override;
    std::size_t slotBytes() const override;
    void make(const PictureBand &band, int slot) override;
    void taken(const PictureBand &band, int slot) override;
    template <class GridRow> void makeRows(const PictureBand &band, int slot, GridRow gridRow);
    void deepFractions(int fromTop, const std::int32_t *counts, float *out) const;
    // The grid rows a band holds counts of, from the top, in the order they are given.
    void gridRowsOf(const PictureBand &band, std::vector<int> &fromTop) const;
    bool keepCounts() const { return bool(onCounts); }

    PictureRequest request;
    int gridColumns, gridRows;
    std::vector<double> re, im; // im by grid row from the top
    std::vector<std::uint32_t> colours; // by count, for an exact picture not smooth
    std::unique_ptr<ColourMap> colourMap; // every other picture's colours
    std::unique_ptr<deep::DeepRowSource> deepRows;
    int deepTaken = 0; // grid rows taken from deepRows
    std::vector<std::uint32_t> pixels; // slot by slot: bandRows rows
    std::vector<std::int32_t> counts; // slot by slot: the band's grid rows, when kept
    std::size_t countsPerSlot = 0;
};

// The colours of one picture row from the counts of its N grid rows (`grid`, N pointers to
// N W + 1 counts) and, for smooth colours, their fractions (N pointers, or nullptr): each
// pixel the mean of its N x N samples' colours, rounded with ties to even; the colours by
// count from `table` where there is one (an exact picture not smooth), else from `map`. The
// one place a picture's counts become pixels. `sums` holds 3 W.
void colourPictureRow(const std::uint32_t *table, const ColourMap *map, int supersample,
    const std::int32_t *const *grid, const float *const *fractions, int width,
    std::uint32_t *sums, std::uint32_t *out);

} // namespace zevok
