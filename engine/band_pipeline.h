#pragma once

#include "worker_pool.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace zevok {

// The threads that may make bands at once across the pipelines that share it: a movie's frames
// in flight together keep to the threads asked for, the next frame's taking over one by one
// as the last bands of the one before are done.
struct BandSeats {
    explicit BandSeats(int threads); // 0 for one per core
    std::atomic<int> free;
    // What a thread waiting for a seat waits for: a seat given back, or its pipeline stopped
    // (the seats' holders may be waiting on a ring of their own nobody takes from yet).
    std::atomic<int> changes { 0 };
};

// The bands of an output (a picture's rows, several at a time) made and finished on the pool's
// threads and taken in order by the thread that writes them, so that it only orders and
// writes. Each band has a slot of a ring; the ring bounds the memory.
//
// make(band, slot) runs once the slot is free, on any thread. finish(band, slot) runs once
// make has done this band and the `lookback` bands before it (a compressor primed with the
// data before its band reads them there), on any thread. take() gives the next band in order,
// finished; its slot stays as it is until the next take(). A band's slot is free again once
// the band has been taken and no later band's finish can still read it. The writing thread makes
// bands too while it waits, so no core idles.
//
// A stage that throws stops the pipeline: take() rethrows the first failure.
class BandPipeline {
public:
    struct Stages {
        virtual void make(int band, int slot) = 0;
        virtual void finish(int band, int slot) = 0;

    protected:
        ~Stages() = default;
    };

    // ring: more than max(1, lookback); threads: 0 for one per core. Unless writerMakes, the
    // writing thread makes no bands and one more thread of the pool does: a writer that must
    // answer the last claim at once, as a movie's next frame waits for it, is not held in a
    // band of its own. Where seats are given, each of the pool's threads takes one before it
    // makes a band, and gives it back when it finds no more.
    BandPipeline(Stages &stages, int bands, int ring, int lookback, int threads,
        bool writerMakes = true, std::shared_ptr<BandSeats> seats = nullptr);
    ~BandPipeline() { cancel(); }
    BandPipeline(const BandPipeline &) = delete;
    BandPipeline &operator=(const BandPipeline &) = delete;

    // The slot of the next band, finished; -1 once every band is taken.
    int take();
    // Nothing more is made or finished; the workers end here.
    void cancel();
    // Whether every band's making has begun: threads that find no more work here are free.
    bool allClaimed() const { return nextMake.load(std::memory_order_relaxed) >= bands; }
    // Called once on the writing thread, within take(), as soon as every band's making has
    // begun: the writer may give the threads this leaves idle other work. The thread that
    // claims the last band wakes the writer for it.
    void whenAllClaimed(std::function<void()> hook) { allClaimedHook = std::move(hook); }

    static int slotOf(int band, int ring) { return band % ring; }

private:
    bool tryMakeOne(); // makes the next band when its slot is free
    void run(int band);
    void finishBand(int band);
    void fail();
    void work();
    void makeBands();
    void wakeSeatWaiters();

    Stages &stages;
    const int bands, ring, lookback;
    const bool writerMakes;
    const std::shared_ptr<BandSeats> seats;
    std::unique_ptr<std::atomic<int>[]> pending; // by band: makes still awaited before finish
    std::unique_ptr<std::atomic<int>[]> finished; // by band: 1 once finished
    std::atomic<int> nextMake { 0 }; // the next band nobody makes
    std::atomic<int> freeBelow { 0 }; // the bands below it have released their ring
    std::atomic<int> events { 0 }; // counts what the writer waits for: a band finished, the
                                   // last band claimed, a failure or a cancel
    std::function<void()> allClaimedHook;
    std::atomic<bool> stopped { false };
    int held = -1; // the band the writing thread was given last
    std::mutex failureLock;
    std::exception_ptr failure;
    WorkerPool::Crew workers;
};

} // namespace zevok
