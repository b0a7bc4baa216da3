// A full render in the window, from the click on "&Iterate" to "Idle", beside the same render
// without a window; then wheel notches over the picture, from the event to "Idle" with the new
// picture painted, on the default view and on the seahorse valley; then recolouring the
// stored counts of the 800 x 600 picture (what a palette change and a cycling frame cost),
// and colour cycling on the window's own timer, in frames a second; then deep renders with
// Deep zoom on: how long a Stop takes to end one, during its reference orbit and during its
// rows, and the longest the window goes without handling its events. Run with
// QT_QPA_PLATFORM=offscreen, or under Xvfb; "zevok_ui_bench THREADS deep" runs the deep part
// alone.
#include "U1.h"
#include "application.h"
#include "palette.h"

#include <QProgressBar>

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Notches alternately in and out at the picture's centre, so every one renders a view of the
// same depth; the median time from the event to "Idle" with the picture painted.
double wheelNotches(TForm1 &w, const zevok::TIterationWindow &view, int notches)
{
    QWidget *picture = w.findChild<QWidget *>("Image1");
    auto *status = w.findChild<QLabel *>("StatusPanel1");
    w.explorer().setView(view);
    w.explorer().render();
    QCoreApplication::processEvents();
    std::vector<double> times;
    for (int i = 0; i < notches; ++i) {
        const QPointF at(400, 300);
        QWheelEvent e(at, picture->mapToGlobal(at), QPoint(), QPoint(0, i % 2 ? -120 : 120),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(picture, &e);
        QCoreApplication::processEvents(); // the last rows reach the screen
        times.push_back(t.nsecsElapsed() / 1e6);
        if (status->text() != "Idle")
            std::exit(1);
    }
    return median(times);
}

// The median time of recolouring the picture from its counts, with the colouring in force.
double recolourTime(TForm1 &w, int times)
{
    std::vector<double> t;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer clock;
        clock.start();
        w.explorer().recolour();
        t.push_back(clock.nsecsElapsed() / 1e6);
    }
    return median(t);
}

// Cycling for `seconds` on the window's timer, the window's events and repaints running:
// the frames done a second, from the offset the frames reached.
double cyclingRate(TForm1 &w, double seconds)
{
    QAction *cycle = w.findChild<QAction *>("CycleColours1");
    const auto offset = [&] { return w.explorer().state().colouring.palette->offset; };
    cycle->trigger();
    const double from = offset();
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = clock.nsecsElapsed() / 1e9;
    cycle->trigger();
    double moved = offset() - from;
    if (moved < 0)
        moved += 1; // one wrap at most at the default speed
    return moved / w.colourCycle().offsetStep() / elapsed;
}

struct DeepRun {
    double ms = 0; // from the click on Iterate, or from the Stop, to the render's end
    double longestGapMs = 0; // between two pumps, where the window handles its events
    bool stoppedInReference = false;
    int barValues = 0; // progress bar positions seen at the pumps
};

// One deep render of `place` through Go to, as the window runs it; with stopAfterMs > 0 a
// precise timer clicks Stop that long after the start, and the time runs from the timer's
// due time (the user's click) to the render's end, the wait for the next pump included.
DeepRun deepRun(TForm1 &w, const zevok::LocationFields &place, double stopAfterMs)
{
    auto *button = w.findChild<QPushButton *>("Button1");
    auto *bar = w.findChild<QProgressBar *>("ProgressBar1");
    DeepRun run;
    QElapsedTimer clock;
    qint64 lastPump = 0, due = 0;
    std::vector<int> values;
    w.setPumpHook([&] {
        const qint64 now = clock.nsecsElapsed();
        run.longestGapMs = std::max(run.longestGapMs, (now - lastPump) / 1e6);
        lastPump = now;
        if (values.empty() || values.back() != bar->value())
            values.push_back(bar->value());
    });
    QTimer stop;
    stop.setSingleShot(true);
    stop.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        run.stoppedInReference
            = w.readoutText(zevok::Readout::Iterations) == "Reference orbit";
        button->click();
    });
    clock.start();
    if (stopAfterMs > 0) {
        due = qint64(stopAfterMs * 1e6);
        stop.start(int(stopAfterMs));
    }
    const std::string why = w.explorer().goTo(place);
    run.ms = (clock.nsecsElapsed() - due) / 1e6;
    w.setPumpHook({});
    if (!why.empty() || (stopAfterMs > 0 && stop.isActive()))
        std::exit(1); // refused, or over before the Stop: no figure to give
    run.barValues = int(values.size());
    return run;
}

void deepFigures(TForm1 &w, int threads)
{
    w.explorer().setDeep(true);
    QCoreApplication::processEvents();
    // Near the Feigenbaum point the reference orbit runs its whole limit (about 0.7 s at
    // 5,000,000); the seahorse valley's is short and its cells take seconds.
    const zevok::LocationFields feigenbaum { "-1.4011551890920506", "0", "1e-100", "5000000" };
    const zevok::LocationFields seahorse { "-0.743643887037158704752191506114774",
        "0.131825904205311970493132056385139", "1e-30", "5000000" };
    const zevok::LocationFields home { "-0.5", "0", "0.005", "100" };
    const auto figures = [&](const zevok::LocationFields &place, double stopAfterMs, int runs,
                             const char *what) {
        std::vector<double> ms, gaps;
        int inReference = 0, bar = 0;
        for (int i = 0; i < runs; ++i) {
            deepRun(w, home, 0);
            const DeepRun r = deepRun(w, place, stopAfterMs);
            ms.push_back(r.ms);
            gaps.push_back(r.longestGapMs);
            inReference += r.stoppedInReference;
            bar = std::max(bar, r.barValues);
        }
        std::printf("threads %d, deep, %s: %.1f ms (median of %d, most %.1f), longest between "
                    "pumps %.1f ms (median), %d of %d stopped in the reference orbit, up to %d "
                    "progress bar positions\n",
            threads, what, median(ms), runs, *std::max_element(ms.begin(), ms.end()),
            median(gaps), inReference, runs, bar);
    };
    figures(feigenbaum, 300, 7, "Stop at 300 ms near the Feigenbaum point, limit 5e6");
    figures(seahorse, 500, 7, "Stop at 500 ms in the seahorse valley at 1e-30, limit 5e6");
    figures(seahorse, 0, 3, "the seahorse valley at 1e-30, limit 5e6, to its end");
}

} // namespace

int main(int argc, char **argv)
{
    ZevokApplication app(argc, argv);
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    const int runs = 15;
    TForm1 w(TForm1::Options { false });
    w.explorer().setRenderThreads(threads);
    if (argc > 2 && std::strcmp(argv[2], "deep") == 0) {
        deepFigures(w, threads);
        return 0;
    }
    w.explorer().setLimit(600);
    auto *button = w.findChild<QPushButton *>("Button1");
    auto *status = w.findChild<QLabel *>("StatusPanel1");
    QCoreApplication::processEvents();

    std::vector<double> window, engine;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        button->click();
        QCoreApplication::processEvents(); // the last rows reach the screen
        window.push_back(t.nsecsElapsed() / 1e6);
        if (status->text() != "Idle")
            return 1;
    }
    zevok::Controls none;
    zevok::Explorer headless(none);
    headless.startUp(".");
    headless.setRenderThreads(threads);
    headless.setLimit(600);
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        headless.render();
        engine.push_back(t.nsecsElapsed() / 1e6);
    }
    std::printf("threads %d, default view, limit 600: window %.1f ms, engine %.1f ms, "
                "overhead %.1f ms (medians of %d)\n",
        threads, median(window), median(engine), median(window) - median(engine), runs);
    const double atDefault = wheelNotches(w, { 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 }, 50);
    const double atSeahorse = wheelNotches(w, { -0.7, -0.8, 0.15, 0.075, 0.000125, 0.000125 }, 50);
    std::printf("threads %d, limit 600, a wheel notch to Idle: default view %.1f ms, seahorse "
                "valley %.1f ms (medians of 50)\n",
        threads, atDefault, atSeahorse);

    // Colours, on the default view at limit 600.
    w.explorer().setView({ 1.5, -2.5, 1.5, -1.5, 0.005, 0.005 });
    w.explorer().render();
    const zevok::Palette &classic = zevok::shippedPalettes()[0];
    w.explorer().usePalette(classic);
    const double plain = recolourTime(w, 201);
    w.explorer().setColouring({ classic, true });
    const double smooth = recolourTime(w, 201);
    w.explorer().setColouring({});
    const double designed = recolourTime(w, 201);
    std::printf("recolouring 800 x 600 from the stored counts: designed gradient %.2f ms, "
                "palette %.2f ms, palette smooth %.2f ms (medians of 201)\n",
        designed, plain, smooth);
    w.explorer().setColouring({ classic, false });
    const double rate = cyclingRate(w, 3);
    w.explorer().setColouring({ classic, true });
    const double smoothRate = cyclingRate(w, 3);
    std::printf("colour cycling on the window's timer: %.1f frames a second, %.1f smooth "
                "(3 s each)\n",
        rate, smoothRate);
    deepFigures(w, threads);
    return 0;
}
