// A full render in the window, from the click on "&Iterate" to "Idle", beside the same render
// without a window. Run with QT_QPA_PLATFORM=offscreen, or under Xvfb.
#include "U1.h"
#include "application.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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
    return 0;
}
