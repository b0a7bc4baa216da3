// Renders one deep view's grid and tells how long each stage took: the driver of
// bench/deep-versus-fractalshades. Writes the counts, rows from the top, as int32 when asked.
// usage: zevok_deep_bench RE IM PIXEL WxH MAXITERATION [--z4] [--threads N] [--counts FILE]
//        [--no-bla] [--no-vectors] [--no-rebase] [--judge N [--judge-below COUNT]]
//        [--stop-after MS | --stop-after-orbit MS]
// --judge checks N cells spread over the grid (those the judge decides, with counts below COUNT,
// 10^6 by default) against the MPFR one-point loop of the tests. --stop-after presses Stop
// MS ms after the start (or after the reference orbit) and tells how long the render then
// takes to end.
#include "deep/rows.h"
#include "deep_judge.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace zevok::deep;

// A Stop STOP ms after the start, as the window's pump would report it: how long from then
// the render takes to end (the pump comes at least every 10 ms; the workers must notice).
static int stopFigure(const DeepRequest &r, double stopMs, bool afterOrbit)
{
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    auto due = afterOrbit ? Clock::time_point::max()
                          : t0 + std::chrono::microseconds(long(stopMs * 1000));
    DeepHooks hooks;
    hooks.pump = [&] { return Clock::now() < due; };
    const char *stage = "the rows";
    bool orbitDone = false;
    hooks.referenceProgress = [&](double share) {
        if (share >= 1 && !orbitDone && afterOrbit)
            due = Clock::now() + std::chrono::microseconds(long(stopMs * 1000));
        orbitDone = share >= 1;
    };
    try {
        DeepRowSource source(r, true, hooks);
        for (int k = 0; k < source.rows(); ++k)
            if (!source.row(k))
                break;
    } catch (const DeepStopped &) {
        stage = orbitDone ? "the BLA table" : "the reference orbit";
    } catch (const DeepError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const auto end = Clock::now();
    if (end < due) {
        std::printf("the render ended before the Stop (%.1f ms)\n",
            std::chrono::duration<double, std::milli>(end - t0).count());
        return 1;
    }
    std::printf("Stop at %.0f ms%s, in %s: ended %.1f ms later\n", stopMs,
        afterOrbit ? " after the orbit" : "", stage,
        std::chrono::duration<double, std::milli>(end - due).count());
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s RE IM PIXEL WxH MAXITERATION [--z4] [--threads N] "
                             "[--counts FILE] [--no-bla]\n", argv[0]);
        return 2;
    }
    std::string why;
    auto view = DeepView::parse(argv[1], argv[2], argv[3], &why);
    if (!view) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    DeepRequest r;
    r.view = std::move(*view);
    if (std::sscanf(argv[4], "%dx%d", &r.width, &r.height) != 2)
        return 2;
    r.maxIteration = std::atoi(argv[5]);
    const char *countsPath = nullptr;
    int judgeCells = 0;
    long judgeBelow = 1000000;
    double stopAfterMs = 0;
    bool stopAfterOrbit = false;
    for (int i = 6; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--z4"))
            r.functionIndex = 1;
        else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc)
            r.threads = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--counts") && i + 1 < argc)
            countsPath = argv[++i];
        else if (!std::strcmp(argv[i], "--no-bla"))
            DeepRowSource::disableBlaForTests(true);
        else if (!std::strcmp(argv[i], "--no-vectors"))
            DeepRowSource::disableVectorsForTests(true);
        else if (!std::strcmp(argv[i], "--no-rebase"))
            DeepRowSource::disableRebasingForTests(true);
        else if (!std::strcmp(argv[i], "--judge") && i + 1 < argc)
            judgeCells = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--judge-below") && i + 1 < argc)
            judgeBelow = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--stop-after") && i + 1 < argc)
            stopAfterMs = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--stop-after-orbit") && i + 1 < argc) {
            stopAfterMs = std::atof(argv[++i]);
            stopAfterOrbit = true;
        }
    }
    if (stopAfterMs > 0)
        return stopFigure(r, stopAfterMs, stopAfterOrbit);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    try {
        DeepRowSource source(r, true);
        const auto t1 = Clock::now();
        std::vector<std::int32_t> all;
        all.reserve(std::size_t(source.rows()) * std::size_t(source.columns()));
        long long sum = 0;
        for (int k = 0; k < source.rows(); ++k) {
            const std::int32_t *row = source.row(k);
            all.insert(all.end(), row, row + source.columns());
            for (int i = 0; i < source.columns(); ++i)
                sum += row[i];
        }
        const auto t2 = Clock::now();
        struct rusage u {};
        getrusage(RUSAGE_SELF, &u);
        std::printf("reference+table %.3f s (%lld steps%s), cells %.3f s, total %.3f s, "
                    "count sum %lld, peak resident %ld MB\n",
            std::chrono::duration<double>(t1 - t0).count(), (long long)source.reference().length(),
            source.reference().periodic() ? ", periodic" : "",
            std::chrono::duration<double>(t2 - t1).count(),
            std::chrono::duration<double>(t2 - t0).count(), sum, u.ru_maxrss / 1024);
        if (judgeCells > 0) {
            const auto t3 = Clock::now();
            // Cells on a fixed stride through the grid, skipping those too costly for MPFR.
            const int columns = source.columns(), rows = source.rows();
            const long cells = long(columns) * rows;
            const long stride = std::max<long>(1, cells / (judgeCells * 7L) | 1);
            int judged = 0, decided = 0, equal = 0, worst = 0;
            for (long at = stride / 2; at < cells && judged < judgeCells; at += stride) {
                const int i = int(at % columns), j = int(at / columns);
                const int got = all[std::size_t(at)];
                if (got > judgeBelow)
                    continue;
                ++judged;
                const auto want = testing::decidedCount(r, i, j);
                if (!want)
                    continue;
                ++decided;
                equal += got == *want;
                worst = std::max(worst, std::abs(got - *want));
            }
            std::printf("judge: %d cells, %d decided, %d equal, worst difference %d, in %.3f s\n",
                judged, decided, equal, worst,
                std::chrono::duration<double>(Clock::now() - t3).count());
        }
        if (countsPath) {
            FILE *f = std::fopen(countsPath, "wb");
            if (!f || std::fwrite(all.data(), sizeof(std::int32_t), all.size(), f) != all.size()
                || std::fclose(f) != 0) {
                std::fprintf(stderr, "%s: cannot write\n", countsPath);
                return 1;
            }
        }
    } catch (const DeepError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
