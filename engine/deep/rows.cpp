/*
 * Computes the rows of iteration counts of one deep view ahead of the caller and hands them over
 * in order. The constructor checks the request, computes the reference orbit, each cell's offset
 * from it and, unless turned off, a BLA table, and only then starts the workers. These claim row
 * numbers in turn and fill a ring of row slots, while row() waits for the slot it needs and pumps
 * meanwhile. One mutex guards the claims, the release point and the record of which row each slot
 * holds. Rows must be asked for in ascending order, since asking for row k gives up the slots of
 * the rows before it.
 */
#include "rows.h"

#include "lanes.h"
#include "perturb.h"
#include "row_source.h"
#include "worker_pool.h"

#include <algorithm>
#include <type_traits>
#include <chrono>
#include <cmath>

namespace zevok::deep {

namespace {
    // Each constructor reads these three once, so a change reaches only the sources built after
    // it.
    std::atomic<bool> rebasingOff { false };
    std::atomic<bool> blaOff { false };
    std::atomic<bool> vectorsOff { false };

    using Clock = std::chrono::steady_clock;
    constexpr auto PumpEvery = std::chrono::milliseconds(10);
    constexpr std::size_t SlotBudget = std::size_t(64) << 20; // bytes of counts ahead

    // Deltas below about 2^-900 (1e-271) would lose their low bits, then underflow, in a
    // double: such views are computed in long double, whose exponent reaches 2^-16382.
    bool needsLongDouble(const Real &pixel) { return pixel.exponent() < -900; }
} // namespace

void DeepRowSource::disableRebasingForTests(bool off) { rebasingOff.store(off); }
void DeepRowSource::disableBlaForTests(bool off) { blaOff.store(off); }
void DeepRowSource::disableVectorsForTests(bool off) { vectorsOff.store(off); }

struct DeepRowSource::Impl {
    DeepRequest request;
    bool topDown;
    int columns, rows;
    bool wantZ;
    bool wide; // long double deltas
    bool vectors; // the AVX2 lanes where the processor has them
    // Holds pointers into the orbit, the BLA table and the stop flag below, so the workers must
    // have ended before any of these is freed.
    CellContext cell;
    std::unique_ptr<BlaTable<double>> blaNarrow;
    std::unique_ptr<BlaTable<long double>> blaWide;
    std::vector<long double> dcRe, dcIm; // each column's and each grid row's offset from C
    std::vector<double> dcReNarrow; // dcRe rounded to double

    int ringSize = 0;
    std::vector<std::int32_t> counts; // ringSize rows
    std::vector<double> zs; // ringSize rows of (re, im) a cell, with wantZ
    // Row k goes to slot k % ringSize, so a slot may still hold an earlier row: compare with k,
    // not just with -1.
    std::vector<int> ready; // the row each slot holds, -1 for none
    std::mutex m;
    std::condition_variable changed;
    int nextRow = 0; // the next row nobody has claimed
    int released = 0; // the first row not yet taken
    std::atomic<bool> stopped { false };
    WorkerPool::Crew workers;

    template <int Power, class T> void computeRow(int k, std::int32_t *out, double *z)
    {
        // Grid row 0 has the largest imaginary part. With 5 rows, k = 0 is grid row 0 when
        // topDown, else grid row 4.
        const int j = topDown ? k : rows - 1 - k;
        const T ci = T(dcIm[std::size_t(j)]);
        if constexpr (std::is_same_v<T, double>) {
            // When vectorRow declines, the scalar kernel computes the whole row.
            if (!vectors || !vectorRow(Power, cell, dcReNarrow.data(), ci, columns, out, z))
                perturbedRow<Power, T>(cell, dcReNarrow.data(), ci, columns, out, z);
        } else
            perturbedRow<Power, T>(cell, dcRe.data(), ci, columns, out, z);
    }

    void compute(int k)
    {
        const std::size_t slot = std::size_t(k % ringSize);
        std::int32_t *out = counts.data() + slot * std::size_t(columns);
        double *z = wantZ ? zs.data() + slot * std::size_t(columns) * 2 : nullptr;
        // The slot may hold the values of an earlier row, which would otherwise show through in
        // cells that never escape.
        if (z)
            std::fill(z, z + 2 * columns, 0.0);
        if (request.functionIndex == 0)
            wide ? computeRow<2, long double>(k, out, z) : computeRow<2, double>(k, out, z);
        else
            wide ? computeRow<4, long double>(k, out, z) : computeRow<4, double>(k, out, z);
        // Published under the lock, so that a reader who sees k in ready also sees the counts
        // written before it.
        std::lock_guard lock(m);
        ready[slot] = k;
        changed.notify_all();
    }

    void work()
    {
        for (;;) {
            int k;
            {
                std::unique_lock lock(m);
                // A row may be claimed only while its slot is free. With 8 slots and row 5 the one
                // last asked for, rows up to 12 may start; row 13 would overwrite slot 5, which
                // the caller may still be reading.
                changed.wait(lock, [this] {
                    return stopped.load() || nextRow >= rows || nextRow < released + ringSize;
                });
                if (stopped.load() || nextRow >= rows)
                    return;
                k = nextRow++;
            }
            compute(k);
        }
    }
};

DeepRowSource::DeepRowSource(
    const DeepRequest &request, bool topDown, DeepHooks hooks, bool escapeZ)
    : width(request.width)
    , height(request.height)
{
    if (const char *fault = deepRequestFault(request))
        throw DeepError(fault);
    const auto pump = [&hooks](double done) {
        if (hooks.referenceProgress)
            hooks.referenceProgress(done);
        return hooks.pump ? hooks.pump() : true;
    };
    const DeepView &v = request.view;
    // The disk about the centre that holds every cell.
    Real radius = v.pixel * long(std::max(request.width, request.height));
    // May throw DeepError or DeepStopped; no worker runs yet, so there is nothing to wait for.
    orbit = std::make_unique<ReferenceOrbit>(request.functionIndex == 0 ? 2 : 4, v.re, v.im,
        v.pixel, radius, request.maxIteration, pump);
    if (hooks.referenceProgress)
        hooks.referenceProgress(1.0);

    impl = std::make_unique<Impl>();
    Impl &s = *impl;
    s.request = request;
    s.topDown = topDown;
    s.columns = width + 1;
    s.rows = height + 1;
    s.wantZ = escapeZ;
    s.wide = needsLongDouble(v.pixel);
    s.vectors = !vectorsOff.load();
    s.cell.Z = orbit->data();
    s.cell.length = orbit->length();
    s.cell.maxIteration = request.maxIteration;
    s.cell.rebase = !rebasingOff.load();
    s.cell.stop = &s.stopped;
    // A cell's offset from the reference: the centre's (in MPFR, then rounded) and a
    // half-integer number of pixels.
    const long double d = v.pixel.toLongDouble();
    const long double shiftRe = (v.re - orbit->pointRe()).toLongDouble();
    const long double shiftIm = (v.im - orbit->pointIm()).toLongDouble();
    s.dcRe.resize(std::size_t(s.columns));
    // A width of 5 gives -2.5 to 2.5 pixels over 6 columns, a width of 4 gives -2 to 2 over 5.
    for (int i = 0; i < s.columns; ++i)
        s.dcRe[std::size_t(i)] = shiftRe + (long double)(2 * (long long)i - width) / 2 * d;
    s.dcReNarrow.assign(s.dcRe.begin(), s.dcRe.end());
    s.dcIm.resize(std::size_t(s.rows));
    for (int j = 0; j < s.rows; ++j)
        s.dcIm[std::size_t(j)] = shiftIm + (long double)(height - 2 * (long long)j) / 2 * d;

    if (!blaOff.load()) {
        // A bound on every cell's distance from C: half the grid's diagonal plus the centre's own
        // shift. 800 by 600 cells give 500 pixels plus the shift.
        const long double half
            = std::sqrt((long double)width * width + (long double)height * height) / 2 * d
            + std::hypot(shiftRe, shiftIm);
        // A long orbit's table takes a second or so: the pump goes on meanwhile.
        auto due = Clock::now() + PumpEvery;
        const std::function<void()> tick = [&hooks, &due] {
            if (Clock::now() < due)
                return;
            if (hooks.pump && !hooks.pump())
                throw DeepStopped();
            due = Clock::now() + PumpEvery;
        };
        if (s.wide) {
            s.blaWide = std::make_unique<BlaTable<long double>>(
                request.functionIndex == 0 ? 2 : 4, *orbit, half, tick);
            s.cell.bla = s.blaWide.get();
        } else {
            s.blaNarrow = std::make_unique<BlaTable<double>>(
                request.functionIndex == 0 ? 2 : 4, *orbit, half, tick);
            s.cell.bla = s.blaNarrow.get();
        }
    }

    const int n = renderThreadCount(request.threads);
    const std::size_t rowBytes = sizeof(std::int32_t) * std::size_t(s.columns);
    // At least 4 rows a thread, however wide they are, and never more than the view has. Rows of
    // 1024 columns take 4096 bytes, so 16384 fit the budget, and a view of 600 such rows is kept
    // whole. Escape values come on top of the budget.
    s.ringSize = int(std::min<std::size_t>(
        std::size_t(s.rows), std::max<std::size_t>(SlotBudget / rowBytes, std::size_t(4 * n))));
    s.counts.resize(std::size_t(s.ringSize) * std::size_t(s.columns));
    if (escapeZ)
        s.zs.resize(std::size_t(s.ringSize) * std::size_t(s.columns) * 2);
    s.ready.assign(std::size_t(s.ringSize), -1);
    // Started last: the workers read the offsets, the table and the buffers without a lock, so
    // none of these may change or be resized from here on.
    s.workers = WorkerPool::shared().run(n, [&s] { s.work(); });
    hooksKept = std::move(hooks);
}

DeepRowSource::~DeepRowSource() { cancel(); }

std::size_t DeepRowSource::blaBytes() const
{
    return impl->blaWide ? impl->blaWide->bytes() : impl->blaNarrow ? impl->blaNarrow->bytes() : 0;
}

void DeepRowSource::cancel()
{
    if (!impl)
        return;
    {
        // Set under the lock: a worker that has just found nothing to do, but does not sleep yet,
        // would otherwise miss the wake-up.
        std::lock_guard lock(impl->m);
        impl->stopped.store(true);
        impl->changed.notify_all();
    }
    // Once this returns no worker touches the buffers or the orbit, which is what lets the
    // destructor free them.
    impl->workers.wait();
    impl->workers = {};
}

const std::int32_t *DeepRowSource::row(int k)
{
    Impl &s = *impl;
    if (s.stopped.load() || k < 0 || k >= s.rows)
        return nullptr;
    const std::size_t slot = std::size_t(k % s.ringSize);
    // compute() takes the lock itself, so it is not held here.
    if (s.workers.size() == 0) {
        // No thread could be started: this one computes.
        s.compute(k);
    } else {
        std::unique_lock lock(s.m);
        // Gives the previous row's slot back to the workers, which ends the life of the pointer
        // returned for it.
        s.released = k;
        s.changed.notify_all();
        while (s.ready[slot] != k) {
            // lastPump is kept between calls, so the interval spans many short waits; a row that
            // is already there costs no pump.
            const bool due = Clock::now() >= lastPump + PumpEvery;
            if (!due) {
                s.changed.wait_until(lock, lastPump + PumpEvery);
                continue;
            }
            // The workers need the lock to publish while the pump runs, and cancel() below takes
            // it again.
            lock.unlock();
            lastPump = Clock::now();
            const bool go = hooksKept.pump ? hooksKept.pump() : true;
            if (!go) {
                cancel();
                return nullptr;
            }
            lock.lock();
        }
    }
    // compute() publishes its row without looking at the stop flag, so a ready slot alone does not
    // mean that the row may be handed out.
    if (s.stopped.load())
        return nullptr;
    lastZ = s.wantZ ? s.zs.data() + slot * std::size_t(s.columns) * 2 : nullptr;
    return s.counts.data() + slot * std::size_t(s.columns);
}

} // namespace zevok::deep
