// A full render in the window, from the click on "&Iterate" to "Idle", beside the same render
// without a window; then wheel notches over the picture, from the event to "Idle" with the new
// picture painted, on the default view and on the seahorse valley. Run with
// QT_QPA_PLATFORM=offscreen, or under Xvfb.
#include "U1.h"
#include "application.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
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

} // namespace

int main(int argc, char **argv)
{
    ZevokApplication app(argc, argv);
    const int threads = argc > 1 ? std::atoi(argv[1]) : 0;
    const int runs = 15;
    TForm1 w(TForm1::Options { false });
    w.explorer().setRenderThreads(threads);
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
    return 0;
}
