#include "band_pipeline.h"

#include "row_source.h"

#include <algorithm>

namespace zevok {

namespace {
    // Bands take a fraction of a millisecond, less than a sleeping thread can take to wake up
    // again on a busy machine: spin a little before sleeping.
    void waitForChange(const std::atomic<int> &value, int old)
    {
        for (int i = 0; i < 20000; ++i) {
            if (value.load(std::memory_order_acquire) != old)
                return;
            __builtin_ia32_pause();
        }
        value.wait(old, std::memory_order_acquire);
    }
} // namespace

BandSeats::BandSeats(int threads)
    : free(renderThreadCount(threads))
{
}

BandPipeline::BandPipeline(Stages &stages, int bands, int ring, int lookback, int threads,
    bool writerMakes, std::shared_ptr<BandSeats> seats)
    : stages(stages)
    , bands(bands)
    , ring(ring)
    , lookback(lookback)
    , writerMakes(writerMakes)
    , seats(std::move(seats))
    , pending(std::make_unique<std::atomic<int>[]>(std::size_t(std::max(bands, 1))))
    , finished(std::make_unique<std::atomic<int>[]>(std::size_t(std::max(bands, 1))))
{
    if (ring <= std::max(1, lookback) || lookback < 0)
        throw std::invalid_argument("a band ring needs more ring than its lookback");
    for (int b = 0; b < bands; ++b) {
        pending[std::size_t(b)].store(1 + std::min(b, lookback), std::memory_order_relaxed);
        finished[std::size_t(b)].store(0, std::memory_order_relaxed);
    }
    const int n = std::min(renderThreadCount(threads), bands) - (writerMakes ? 1 : 0);
    if (n > 0)
        workers = WorkerPool::shared().run(n, [this] { work(); });
}

void BandPipeline::cancel()
{
    stopped.store(true);
    wakeSeatWaiters();
    freeBelow.fetch_add(1); // wakes the workers that wait for a free slot
    freeBelow.notify_all();
    events.fetch_add(1);
    events.notify_all();
    workers.wait();
    workers = {};
}

int BandPipeline::take()
{
    if (held + 1 >= bands)
        return -1;
    const int k = held + 1;
    std::atomic<int> &done = finished[std::size_t(k)];
    for (;;) {
        const int seen = events.load(std::memory_order_acquire);
        if (stopped.load(std::memory_order_acquire)) {
            std::lock_guard lock(failureLock);
            if (failure)
                std::rethrow_exception(failure);
            return -1; // cancelled
        }
        if (allClaimedHook && allClaimed()) {
            const std::function<void()> hook = std::move(allClaimedHook);
            allClaimedHook = nullptr;
            hook();
            continue;
        }
        if (done.load(std::memory_order_acquire) == 1)
            break;
        // Without workers (none could be started) the writer makes every band itself.
        if (!(writerMakes || workers.size() == 0) || !tryMakeOne())
            waitForChange(events, seen);
    }
    held = k;
    // Free: the bands before this one that no finish to come reads.
    const int free = std::max(0, held - std::max(1, lookback) + 1);
    if (free > freeBelow.load(std::memory_order_relaxed)) {
        freeBelow.store(free, std::memory_order_release);
        freeBelow.notify_all();
    }
    return slotOf(k, ring);
}

bool BandPipeline::tryMakeOne()
{
    int b = nextMake.load(std::memory_order_relaxed);
    // A band may reuse its slot once the band that held it before has released it.
    if (b >= bands || b >= freeBelow.load(std::memory_order_acquire) + ring)
        return false;
    if (nextMake.compare_exchange_weak(b, b + 1, std::memory_order_relaxed)) {
        if (b + 1 == bands) {
            events.fetch_add(1, std::memory_order_release);
            events.notify_all();
        }
        run(b);
    }
    return true;
}

void BandPipeline::run(int band)
{
    if (stopped.load(std::memory_order_relaxed))
        return;
    try {
        stages.make(band, slotOf(band, ring));
        // This band and the next `lookback` bands each wait for one make less.
        for (int b = band; b <= std::min(bands - 1, band + lookback); ++b)
            if (pending[std::size_t(b)].fetch_sub(1, std::memory_order_acq_rel) == 1)
                finishBand(b);
    } catch (...) {
        fail();
    }
}

void BandPipeline::finishBand(int band)
{
    stages.finish(band, slotOf(band, ring));
    finished[std::size_t(band)].store(1, std::memory_order_release);
    events.fetch_add(1, std::memory_order_release);
    events.notify_all();
}

void BandPipeline::fail()
{
    {
        std::lock_guard lock(failureLock);
        if (!failure)
            failure = std::current_exception();
    }
    stopped.store(true, std::memory_order_release);
    wakeSeatWaiters();
    // Wakes the writing thread and the workers.
    events.fetch_add(1, std::memory_order_release);
    events.notify_all();
    freeBelow.fetch_add(1);
    freeBelow.notify_all();
}

void BandPipeline::work()
{
    if (!seats) {
        makeBands();
        return;
    }
    // A seat, or the end. No spinning here: the threads that hold the seats need the cores.
    for (;;) {
        const int seen = seats->changes.load(std::memory_order_acquire);
        if (stopped.load(std::memory_order_acquire))
            return;
        int f = seats->free.load(std::memory_order_acquire);
        if (f <= 0)
            seats->changes.wait(seen, std::memory_order_acquire);
        else if (seats->free.compare_exchange_weak(f, f - 1, std::memory_order_acq_rel))
            break;
    }
    makeBands();
    seats->free.fetch_add(1, std::memory_order_release);
    wakeSeatWaiters();
}

void BandPipeline::wakeSeatWaiters()
{
    if (!seats)
        return;
    seats->changes.fetch_add(1, std::memory_order_release);
    seats->changes.notify_all();
}

void BandPipeline::makeBands()
{
    while (!stopped.load(std::memory_order_relaxed)) {
        const int free = freeBelow.load(std::memory_order_acquire);
        const int b = nextMake.load(std::memory_order_relaxed);
        if (b >= bands)
            return;
        if (b >= free + ring) {
            waitForChange(freeBelow, free);
            continue;
        }
        tryMakeOne();
    }
}

} // namespace zevok
