#pragma once

#include "colouring.h"
#include "escape.h"
#include "page_buffer.h"
#include "smooth.h"
#include "types.h"
#include "worker_pool.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <sched.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace zevok {

// How many helper threads pay for the rows left, W at the cost a row has had so far on one
// thread. Two bounds:
// - time: every thread at work must have at least HelperWork of rows ahead, or its start-up and
//   hand-overs cost more time than it saves;
// - CPU: a helper costs about HelperCpu beyond its rows (its thread's start and end, its first
//   rows on a cold core, its rows' way into the committing thread's cache), and the helpers
//   together may cost the share W / FullShareWork of the rows. A render with little time to
//   win spends little on helpers: the default view at limit 49 (W about 4 ms) takes two or
//   three, one at limit 599 (W about 14 ms once its rows reach the set) all of them.
// A render of cheap rows (wholly inside the set, low limits) stays on one thread or a few.
constexpr long long HelperWork = 400000; // nanoseconds of rows
constexpr long long HelperCpu = 300000; // nanoseconds
constexpr long long FullShareWork = 20000000; // nanoseconds of rows
inline int helpersThatPay(long long nsPerRow, int rowsLeft, int most)
{
    const long double work = (long double)nsPerRow * rowsLeft;
    const long double byTime = work / HelperWork - 1;
    const long double byCpu = work / FullShareWork * work / HelperCpu;
    const long double helpers = byTime < byCpu ? byTime : byCpu;
    if (helpers < 1)
        return 0;
    return helpers >= most ? most : int(helpers);
}

// How many helpers a render starts before its first row, from W, its rows' cost on one thread as
// a sample of the view judged it: the helpers' CPU within a fifth of W (a render on all cores
// costs no more than 1.2 x one thread's CPU), each with HelperWork of rows ahead, and no more
// than HelpersAtOnce below 2 FullShareWork: there the last of a tree of 14 starts too late to
// help, and a 15th thread shares a core with the picture's writer (the z^2 and z^4 default views
// at 599, 10-20 ms of rows, whole process, 61 rounds: 8 threads started at once took 4.6 and
// 5.4 ms, 15 took 5.0 and 5.9 ms).
constexpr int HelpersAtOnce = 8;
inline int helpersAtStart(long long work, int most)
{
    const long double byTime = (long double)work / HelperWork - 1;
    const long double byCpu = (long double)work / (5 * HelperCpu);
    long double helpers = byTime < byCpu ? byTime : byCpu;
    if (work < 2 * FullShareWork && helpers > HelpersAtOnce)
        helpers = HelpersAtOnce;
    if (helpers < 1)
        return 0;
    return helpers >= most ? most : int(helpers);
}

// The number of threads a render uses: 0 asks for one per core this process may run on.
inline int renderThreadCount(int requested)
{
    if (requested > 0)
        return requested;
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

// Supplies the counts of one render's rows, in order, to the thread that commits them. The
// coordinates advance by repeated addition, each sum formed in extended precision and rounded
// to double, so the last column's real part may differ from TopX in its last bits. The rows
// are given from the bottom up (row k has imaginary part BottomY + k dy), or from the top down;
// the coordinates are the same either way, so are the counts.
//
// With more than one thread, workers claim rows in order and compute each into a slot. Asked
// for all cores (threads 0), the render first times a sample of its view and starts the helpers
// that pay for that (helpersAtStart), then takes on more only where its rows prove dearer than
// the sample said (helpersThatPay); a given number of threads starts at once. A
// render whose rows all fit the slot budget has one slot per row (the rows inside the set cost
// many times the others, and fewer slots would leave threads idle behind a slow row); a larger
// one (a poster) has a bounded ring of slots, and a worker waits until the committing thread
// has taken the row that last used its slot. The committing thread takes each row when it is
// ready, or computes rows itself while it waits. Claims and hand-overs are atomic, so no thread
// queues on a lock. A row computed under a limit that is no longer current is computed again,
// so the counts are those of the one-thread path in every case.
//
// Asked for withEscapes, each row also has its escape points (escapeRow's), parallel to the
// counts: escapes() after row(). Without, nothing of them is kept or computed. Asked for
// withFractions, each row also has its cells' smooth fractions (smooth.h), computed where the
// row is, on the workers: fractions() after row(); the escape points they are made from are
// then kept only for the row, unless withEscapes asks for them. Given colours too (a ColourMap
// that outlives the source), each row's pixels are also made there, from its counts and
// fractions: pixels() after row(), or nullptr where the row's limit is not the colours'.
//
// Given a place for the counts (inPlace: row k at inPlace + k * inPlaceStride), each row's
// counts are written there by whichever thread computes them, and row() returns that place:
// no slot memory to touch and no copy, for a caller that reads and writes none of those rows
// itself until row() has given them.
template <int Power> class RowSource {
public:
    static constexpr std::size_t SlotBudget = std::size_t(64) << 20; // bytes of counts

    // maxIteration: the limit when the render starts, which the workers begin with. ringSlots:
    // the ring's size, or 0 for a slot a row where SlotBudget holds them all.
    RowSource(double BottomX, double BottomY, double dx, double dy, int columns, int rows,
        int threads, int maxIteration, bool topDown = false, bool withEscapes = false,
        bool withFractions = false, int ringSlots = 0, const ColourMap *colours = nullptr,
        std::int32_t *inPlace = nullptr, std::ptrdiff_t inPlaceStride = 0)
        : columns(columns)
        , rows(rows)
        , topDown(topDown)
        , limit(maxIteration)
        , re(std::size_t(columns))
        , im(std::size_t(rows))
        , own(inPlace ? 0 : std::size_t(columns))
        , ownEscapes(withEscapes || withFractions ? std::size_t(columns) : 0)
        , ownFractions(withFractions ? std::size_t(columns) : 0)
        , ownPixels(colours ? std::size_t(columns) : 0)
        , colours(colours)
        , inPlace(inPlace)
        , inPlaceStride(inPlaceStride)
    {
        double Re = BottomX;
        for (int c = 0; c < columns; ++c) {
            re[std::size_t(c)] = Re;
            Re = double((long double)Re + dx);
        }
        double Im = BottomY;
        for (int r = 0; r < rows; ++r) {
            im[std::size_t(r)] = Im;
            Im = double((long double)Im + dy);
        }
        const int n = renderThreadCount(threads);
        if (n > 1) {
            mostHelpers = n - 1;
            adaptive = threads == 0;
            this->withEscapes = withEscapes;
            this->withFractions = withFractions;
            this->ringSlots = ringSlots;
            if (!adaptive)
                startHelpers(mostHelpers, 0);
            else if (const int pay = helpersAtStart(sampleView(maxIteration), mostHelpers); pay > 0)
                startHelpers(pay, 0);
        }
    }

    ~RowSource() { cancel(); }
    RowSource(const RowSource &) = delete;
    RowSource &operator=(const RowSource &) = delete;

    // The counts of the k-th row given (k = 0 first) under the limit maxIteration; valid until
    // the next call. Rows are asked for in order.
    const std::int32_t *row(int k, int maxIteration)
    {
        if (refused.load(std::memory_order_relaxed))
            mostHelpers = helpers; // the system gives no more
        if (measuring() && timedRows >= 3 && !stopped.load(std::memory_order_relaxed)) {
            // The least of the last three rows: a thread taken off its core for a while (the
            // machine is shared) makes one row seem dear, seldom three in a row.
            const long long perRow = std::min({ recent[0], recent[1], recent[2] });
            const int pay = helpersThatPay(perRow, rows - k, mostHelpers);
            if (pay > helpers && !asSampled(k)) {
                limit.store(maxIteration, std::memory_order_relaxed);
                startHelpers(pay - helpers, k);
            }
        }
        if (!slotState || stopped.load(std::memory_order_relaxed)) {
            given = ownEscapes.empty() ? nullptr : ownEscapes.data();
            givenFractions = ownFractions.empty() ? nullptr : ownFractions.data();
            std::uint32_t *pixels = ownPixels.empty() ? nullptr : ownPixels.data();
            std::int32_t *counts = inPlace ? countsOf(k, 0) : own.data();
            timed([&] {
                givenPixels = make(k, maxIteration, counts, given, givenFractions, pixels);
            });
            return counts;
        }
        limit.store(maxIteration, std::memory_order_relaxed);
        if (ringSize < rows) {
            // The rows before k are taken: their slots are free again.
            released.store(k, std::memory_order_release);
            released.notify_all();
        }
        const std::size_t slot = std::size_t(k % ringSize);
        std::atomic<int> &ready = slotState[slot].readyRow;
        const auto entered = std::chrono::steady_clock::now();
        if (leftRow == k - 1)
            committing[k % 3]
                = std::chrono::duration_cast<std::chrono::nanoseconds>(entered - left).count();
        // Until row k is ready this thread computes rows too: row k itself when nobody has
        // claimed it, else the next free row ahead, unless the rows made meanwhile would leave
        // it more to commit than a row costs. It alone commits, so where helpers make rows
        // faster than it commits them (cheap rows, or many helpers), a row of its own puts off
        // every commit behind it, and a render ends with hundreds of rows made and not
        // committed.
        for (;;) {
            const int now = ready.load(std::memory_order_acquire);
            if (now == k)
                break;
            int next = nextRow.load(std::memory_order_relaxed);
            const long long toCommit = (long long)(finished.load(std::memory_order_relaxed) - k)
                * std::min({ committing[0], committing[1], committing[2] });
            if (next < rows && next < k + ringSize
                && (next == k || toCommit <= std::min({ rowCosts[0], rowCosts[1], rowCosts[2] }))) {
                if (nextRow.compare_exchange_weak(next, next + 1, std::memory_order_relaxed)) {
                    timed([&] { compute(next); });
                    rowsTakenUntimed = 0;
                }
                continue;
            }
            waitForChange(ready, now);
        }
        // The rows this thread makes itself are timed. Helpers that keep ahead of it leave it
        // none while the rows' cost may still grow (a band of dear rows at the set's edge):
        // then their rows count where they cost more than twice what this thread's last did.
        // Always counted, theirs would take on more helpers than pay, as rows take longer on
        // other cores.
        if (measuring() && ++rowsTakenUntimed > 3
            && slotState[slot].nanoseconds > 2 * std::min({ recent[0], recent[1], recent[2] }))
            recent[timedRows++ % 3] = slotState[slot].nanoseconds;
        if (slotState[slot].nanoseconds > 0)
            rowCosts[costsTaken++ % 3] = slotState[slot].nanoseconds;
        if (measuring())
            rowsMade(slotState[slot].nanoseconds);
        std::int32_t *counts = countsOf(k, slot);
        given = escapesOf(slot);
        givenFractions = fractionsOf(slot);
        givenPixels = slotState[slot].coloured ? pixelsOf(slot) : nullptr;
        if (slotState[slot].limit != maxIteration)
            givenPixels = make(k, maxIteration, counts, given, givenFractions, pixelsOf(slot));
        left = std::chrono::steady_clock::now();
        leftRow = k;
        return counts;
    }

    // The escape points of the row row() gave last, or nullptr without withEscapes; only the
    // entries of points whose orbit ended outside are the row's.
    const EscapePoint *escapes() const { return given; }
    // The smooth fractions of the row row() gave last, or nullptr without withFractions.
    const float *fractions() const { return givenFractions; }
    // The pixels of the row row() gave last, made with the colours given, or nullptr.
    const std::uint32_t *pixels() const { return givenPixels; }

    // Nothing of a stopped render is computed any more; its workers end here.
    void cancel()
    {
        stopped.store(true);
        if (!inside)
            return;
        released.fetch_add(1); // wakes the workers that wait for a free slot
        released.notify_all();
        // The helpers leave as soon as they find no row left: this waits for the last of them
        // once, where waiting on each crew in turn, down the tree of helpers that started one
        // another, took a wake-up a level (0.4 ms at the end of a render on all cores), and
        // the threads still starting as the rows ran out.
        inside->helpers.fetch_or(Inside::Closed, std::memory_order_relaxed);
        for (int n; (n = inside->helpers.load(std::memory_order_acquire)) != Inside::Closed;)
            waitForChange(inside->helpers, n);
    }

    // The helper threads started so far.
    int helperCount() const { return helpers; }

private:
    // The helpers at work on this source, and whether it is closed to more: a helper enters
    // before it touches the source and leaves after; one whose thread starts after the render
    // has ended finds it closed and never touches it, so that the source need not wait for its
    // thread (more than a millisecond on a busy machine). Shared, as it outlives the source.
    struct Inside {
        static constexpr int Closed = 1 << 30;
        std::atomic<int> helpers { 0 };
        bool enter()
        {
            int n = helpers.load(std::memory_order_relaxed);
            do {
                if (n & Closed)
                    return false;
            } while (!helpers.compare_exchange_weak(n, n + 1, std::memory_order_acquire));
            return true;
        }
        // The last out of a closed source tells the thread that closed it; the source may be
        // gone from then on.
        void leave()
        {
            if (helpers.fetch_sub(1, std::memory_order_release) == (Closed | 1))
                helpers.notify_all();
        }
    };

    // Where row k's counts go: its place, or its slot.
    std::int32_t *countsOf(int k, std::size_t slot) const
    {
        return inPlace ? inPlace + std::ptrdiff_t(k) * inPlaceStride
                       : slotCounts + slot * std::size_t(columns);
    }
    EscapePoint *escapesOf(std::size_t slot) const
    {
        return slotEscapes ? slotEscapes + slot * std::size_t(columns) : nullptr;
    }
    float *fractionsOf(std::size_t slot) const
    {
        return slotFractions ? slotFractions + slot * std::size_t(columns) : nullptr;
    }
    std::uint32_t *pixelsOf(std::size_t slot) const
    {
        return slotPixels ? slotPixels + slot * std::size_t(columns) : nullptr;
    }

    // Row k's counts under limit `lim` and, where their places are given, its escape points,
    // fractions and pixels; returns the pixels, or nullptr where they were not made. The
    // fractions' escape points go to this thread's scratch where they are not kept.
    std::uint32_t *make(int k, int lim, std::int32_t *counts, EscapePoint *escapes,
        float *fractions, std::uint32_t *pixels)
    {
        thread_local std::vector<EscapePoint> scratch;
        if (fractions && !escapes) {
            scratch.resize(std::size_t(columns));
            escapes = scratch.data();
        }
        escapeRow<Power>(re.data(), columns, imOf(k), lim, counts, escapes);
        if (fractions)
            smoothRow<Power>(counts, escapes, re.data(), imOf(k), columns, lim, fractions);
        if (!pixels || !colours || colours->maxIteration() != lim)
            return nullptr;
        colours->row(counts, fractions, columns, pixels);
        return pixels;
    }

    // While helpers may still be taken on, the rows are timed.
    bool measuring() const { return adaptive && helpers < mostHelpers; }
    template <class Rows> static long long nanosecondsOf(const Rows &rows)
    {
        const auto t0 = std::chrono::steady_clock::now();
        rows();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now() - t0)
            .count();
    }
    template <class Rows> void timed(const Rows &rows)
    {
        if (measuring()) {
            const long long ns = nanosecondsOf(rows);
            recent[timedRows++ % 3] = ns;
            rowsMade(ns);
        } else
            rows();
    }

    // What the render's rows cost on one thread, in nanoseconds, judged from SampleRows rows of
    // the view spread over its height, each of about SamplePoints points across its width;
    // sampled[i] keeps the share of sample row i. Made by the x87 kernel, which takes its time
    // point by point: the vector kernel's lanes wait for a row's last orbits, which over a
    // tenth of a row's points would make a sample of the boundary seem twice its cost.
    long long sampleView(int lim)
    {
        if (rows <= 0 || columns <= 0)
            return 0;
        const int step = std::max(1, columns / SamplePoints);
        std::vector<double> points;
        for (int c = step / 2; c < columns; c += step)
            points.push_back(re[std::size_t(c)]);
        std::vector<std::int32_t> counts(points.size());
        const auto rowAt = [&](int i) { return int((2LL * i + 1) * rows / (2 * SampleRows)); };
        const auto time = [&](int i) {
            return nanosecondsOf([&] {
                escapeRowX87<Power>(
                    points.data(), int(points.size()), imOf(rowAt(i)), lim, counts.data());
            });
        };
        time(0); // untimed: the first run pays for the kernel's code and tables
        long long total = 0;
        int timed = 0, dearest = 0;
        for (; timed < SampleRows && total < SampleBudget; ++timed) {
            sampled[std::size_t(timed)] = time(timed);
            total += sampled[std::size_t(timed)];
            if (sampled[std::size_t(timed)] > sampled[std::size_t(dearest)])
                dearest = timed;
        }
        // An interrupt in the middle of a sample row of a few hundred nanoseconds would make a
        // wholly inside view seem to need helpers: the dearest row is timed again.
        if (total < SampleBudget) {
            const long long again = time(dearest);
            if (again < sampled[std::size_t(dearest)]) {
                total -= sampled[std::size_t(dearest)] - again;
                sampled[std::size_t(dearest)] = again;
            }
        }
        // The vector kernel takes about half the x87 kernel's time (0.35-0.5 on the default view).
        const long double share = Power == 2 && vectorKernel() ? 0.5L : 1.0L;
        const long double scale
            = share * (long double)rows * columns / ((long double)SampleRows * points.size());
        for (long long &ns : sampled)
            ns = (long long)(ns * scale); // rows not reached count nothing
        sampledView = true;
        return (long long)(total * scale * SampleRows / timed);
    }

    // Whether the rows up to row k have cost no more than twice the sample's share of them, with
    // a margin: a row that first touches a fresh page of the map, or whose thread lost its core
    // for a while, costs a millisecond or more, and the two dearest are left out. Where they
    // have, the sample met only part of the dear rows, and helpers are taken on as they pay.
    bool asSampled(int k) const
    {
        if (!sampledView)
            return false;
        const long double at = (long double)k * SampleRows / rows;
        long double expected = 0;
        for (int i = 0; i < SampleRows; ++i)
            expected += sampled[std::size_t(i)] * std::clamp(at - i, 0.0L, 1.0L);
        return madeSoFar <= 2 * expected + SampleMargin;
    }
    void rowsMade(long long ns)
    {
        // The two dearest rows so far are kept aside, the rest summed.
        if (ns > dearestRows[1])
            std::swap(ns, dearestRows[1]);
        if (dearestRows[1] > dearestRows[0])
            std::swap(dearestRows[0], dearestRows[1]);
        madeSoFar += ns;
    }

    // `count` more helpers, from row k on: the rows before it are taken already. The slots are
    // made with the first, so that a render on one thread never touches them.
    void startHelpers(int count, int k)
    {
        if (!slotState) {
            const int n = mostHelpers + 1;
            const std::size_t cellBytes = (inPlace ? 0 : sizeof(std::int32_t))
                + (withEscapes ? sizeof(EscapePoint) : 0) + (withFractions ? sizeof(float) : 0)
                + (colours ? sizeof(std::uint32_t) : 0);
            const std::size_t fit
                = SlotBudget / (std::max<std::size_t>(cellBytes, 1) * std::size_t(columns));
            const std::size_t rowBytes = sizeof(std::int32_t) * std::size_t(columns);
            // Enough slots for every thread to work ahead, at least.
            ringSize = int(std::min<std::size_t>(std::size_t(rows),
                ringSlots > 0 ? std::size_t(ringSlots)
                              : std::max<std::size_t>(fit, std::size_t(4 * n))));
            if (!inPlace) {
                slotMemory.emplace(rowBytes * std::size_t(ringSize));
                slotCounts = static_cast<std::int32_t *>(slotMemory->data());
            }
            if (withEscapes) {
                escapeMemory.emplace(
                    sizeof(EscapePoint) * std::size_t(columns) * std::size_t(ringSize));
                slotEscapes = static_cast<EscapePoint *>(escapeMemory->data());
            }
            if (withFractions) {
                fractionMemory.emplace(
                    sizeof(float) * std::size_t(columns) * std::size_t(ringSize));
                slotFractions = static_cast<float *>(fractionMemory->data());
            }
            if (colours) {
                pixelMemory.emplace(
                    sizeof(std::uint32_t) * std::size_t(columns) * std::size_t(ringSize));
                slotPixels = static_cast<std::uint32_t *>(pixelMemory->data());
            }
            slotState = std::make_unique<SlotState[]>(std::size_t(ringSize));
            nextRow.store(k, std::memory_order_relaxed);
            released.store(k, std::memory_order_relaxed);
        }
        if (!inside)
            inside = std::make_shared<Inside>();
        if (!startHelper(count)) {
            mostHelpers = helpers; // the system gives no more
            return;
        }
        helpers += count;
    }

    // One helper, which starts `count` - 1 others; false where the system refuses it. Nothing
    // waits for its thread.
    bool startHelper(int count)
    {
        WorkerPool::Crew crew = WorkerPool::shared().run(1, [this, count, in = inside] {
            if (!in->enter())
                return;
            spread(count - 1);
            in->leave();
        });
        if (crew.size() == 0)
            return false;
        crew.detach();
        return true;
    }

    // A helper starts `more` others before its rows, through two that each start half of the
    // rest: starting a thread takes tens of microseconds, which the committing thread would
    // otherwise spend on each in turn while its rows wait.
    void spread(int more)
    {
        const auto start = [this](int of) {
            if (of > 0 && !stopped.load(std::memory_order_relaxed) && !startHelper(of))
                refused.store(true, std::memory_order_relaxed);
        };
        start(more - more / 2);
        start(more / 2);
        work();
    }

    // The imaginary part of the k-th row given.
    double imOf(int k) const { return im[std::size_t(topDown ? rows - 1 - k : k)]; }

    // A row takes tens of microseconds, less than a sleeping thread can take to wake up again
    // on a busy machine: spin about that long before sleeping. A longer wait means that the
    // thread at work on the row has lost its core, and spinning through that (20,000 pauses
    // are 0.6 ms here) costs more CPU than the wake-up costs time.
    static void waitForChange(const std::atomic<int> &value, int old)
    {
        for (int i = 0; i < 1500; ++i) {
            if (value.load(std::memory_order_acquire) != old)
                return;
            __builtin_ia32_pause();
        }
        value.wait(old, std::memory_order_acquire);
    }

    void compute(int k)
    {
        const std::size_t slot = std::size_t(k % ringSize);
        const int lim = limit.load(std::memory_order_relaxed);
        std::int32_t *counts = countsOf(k, slot);
        SlotState &state = slotState[slot];
        const auto made = [&] {
            state.coloured
                = make(k, lim, counts, escapesOf(slot), fractionsOf(slot), pixelsOf(slot))
                != nullptr;
        };
        // Timed for the committing thread: while it may take on helpers, and for what a row of
        // its own would put off. A thread's first row is not: it pays for the thread's fresh
        // stack, not for the row.
        thread_local bool warm = false;
        if (warm)
            state.nanoseconds = nanosecondsOf(made);
        else {
            state.nanoseconds = 0;
            made();
        }
        warm = true;
        state.limit = lim;
        finished.fetch_add(1, std::memory_order_relaxed);
        slotState[slot].readyRow.store(k, std::memory_order_release);
        slotState[slot].readyRow.notify_one();
    }

    void work()
    {
        for (;;) {
            if (stopped.load(std::memory_order_relaxed))
                return;
            int k = nextRow.load(std::memory_order_relaxed);
            if (k >= rows)
                return;
            // A bounded ring: row k's slot is free once row k - ringSize has been taken.
            const int free = released.load(std::memory_order_acquire);
            if (k >= free + ringSize) {
                waitForChange(released, free);
                continue;
            }
            if (nextRow.compare_exchange_weak(k, k + 1, std::memory_order_relaxed))
                compute(k);
        }
    }

    int columns;
    int rows;
    bool topDown;
    std::atomic<int> limit; // the limit in force, taken by each row when it is claimed
    std::vector<double> re;
    std::vector<double> im;
    std::vector<std::int32_t> own;
    std::vector<EscapePoint> ownEscapes;
    EscapePoint *given = nullptr;
    std::vector<float> ownFractions;
    float *givenFractions = nullptr;
    std::vector<std::uint32_t> ownPixels;
    const std::uint32_t *givenPixels = nullptr;
    const ColourMap *colours;
    std::int32_t *inPlace; // the counts' place, or nullptr for the slots
    std::ptrdiff_t inPlaceStride;

    std::optional<ReusedPages> slotMemory;
    std::int32_t *slotCounts = nullptr; // slot i holds the counts of row i (mod ringSize)
    std::optional<ReusedPages> escapeMemory;
    EscapePoint *slotEscapes = nullptr; // beside slotCounts, withEscapes only
    std::optional<ReusedPages> fractionMemory;
    float *slotFractions = nullptr; // beside slotCounts, withFractions only
    std::optional<ReusedPages> pixelMemory;
    std::uint32_t *slotPixels = nullptr; // beside slotCounts, with colours only
    // A cache line a slot: rows end every few microseconds inside the set, and flags that
    // share a line would pass it from core to core at each one.
    struct alignas(64) SlotState {
        std::atomic<int> readyRow { -1 }; // the row whose counts the slot holds
        int limit = 0; // the limit it was computed under
        bool coloured = false; // its pixels made
        long long nanoseconds = 0; // what the row took, on an adaptive render
    };
    std::unique_ptr<SlotState[]> slotState;
    int ringSize = 0;
    std::shared_ptr<Inside> inside; // the helpers that may still touch this source
    int helpers = 0, mostHelpers = 0;
    bool adaptive = false; // helpers taken on as they pay
    bool withEscapes = false;
    bool withFractions = false;
    int ringSlots = 0; // the ring's size asked for, or 0
    static constexpr int SampleRows = 8, SamplePoints = 96;
    static constexpr long long SampleBudget = 200000; // nanoseconds: past it, the rest is dear
    static constexpr long long SampleMargin = 2000000; // nanoseconds
    std::array<long long, SampleRows> sampled {}; // what each sample row's share of rows costs
    bool sampledView = false;
    long long madeSoFar = 0; // the rows made so far, without the two dearest
    long long dearestRows[2] {};
    long long recent[3] {}; // nanoseconds of the last rows timed
    int timedRows = 0;
    int rowsTakenUntimed = 0; // rows taken since this thread last made one
    // The committing thread's time between rows (what committing one costs it), and what the
    // rows it took cost where they were timed: the last three of each, the least taken (a row
    // at the set's edge can cost fifty of its neighbours).
    long long committing[3] {};
    long long rowCosts[3] {};
    int costsTaken = 0;
    std::chrono::steady_clock::time_point left; // when row() last returned a slot's row
    int leftRow = -2; // and which
    std::atomic<int> finished { 0 }; // rows made into slots (or their places) so far
    std::atomic<int> nextRow { 0 }; // the next row nobody has claimed
    std::atomic<int> released { 0 }; // the first row not yet taken (bounded ring only)
    std::atomic<bool> stopped { false };
    std::atomic<bool> refused { false }; // a helper could not start another
};

} // namespace zevok
