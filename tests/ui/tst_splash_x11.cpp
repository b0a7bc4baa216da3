// The splash's fade as an X11 compositor sees it: the window's _NET_WM_WINDOW_OPACITY takes
// each designed step, reaches full opacity and ends at 0. Run by x11_session.sh on Xvfb.
#include "U4.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>

class tst_splash_x11 : public QObject {
    Q_OBJECT

    static std::int64_t opacityOf(xcb_connection_t *c, xcb_window_t w, xcb_atom_t atom)
    {
        xcb_get_property_reply_t *r = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        std::int64_t v = -1;
        if (r && xcb_get_property_value_length(r) == 4)
            v = *static_cast<const std::uint32_t *>(xcb_get_property_value(r));
        std::free(r);
        return v;
    }

private slots:
    void fadeReachesEveryStep()
    {
        QVERIFY2(qApp->nativeInterface<QNativeInterface::QX11Application>(), "not on X11");
        // A connection of its own, as the compositor has: one shared with the program would
        // send the program's pending requests on each read.
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        QVERIFY(c && !xcb_connection_has_error(c));
        const char name[] = "_NET_WM_WINDOW_OPACITY";
        xcb_intern_atom_reply_t *a
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        QVERIFY(a);
        const xcb_atom_t atom = a->atom;
        std::free(a);

        QList<std::int64_t> designed;
        const auto cardinal
            = [](int step) { return std::int64_t(std::llround(step / 255.0 * 0xFFFFFFFFu)); };
        designed << cardinal(0);
        for (int s = 30; s < 255; s += 30)
            designed << cardinal(s);
        for (int s = 255; s > 0; s -= 30)
            designed << cardinal(s);
        designed << cardinal(0);

        // Owned by a main window not shown yet, as at start-up.
        QWidget owner;
        TForm4 splash(&owner);
        splash.show();
        const xcb_window_t window = xcb_window_t(splash.winId());
        // The value the server holds, once it is the one expected: the program's request
        // arrives over another connection, so it may come a little after our read.
        const auto settle = [&](std::int64_t want) {
            std::int64_t v = opacityOf(c, window, atom);
            for (int i = 0; i < 500 && v != want; ++i) {
                QTest::qSleep(1);
                v = opacityOf(c, window, atom);
            }
            return v;
        };
        for (int i = 0; i < 100 && opacityOf(c, window, atom) < 0; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QList<std::int64_t> seen { settle(designed[0]) };
        // The ticks are run by hand and no event is processed in between: only the splash's
        // own sending can bring each step to the server, as the compositor needs it.
        for (int tick = 0; tick < 40 && !splash.spusti(); ++tick) {
            if (splash.holding)
                splash.Timer2Timer(); // the end of the hold
            splash.Timer1Timer();
            if (seen.size() < designed.size())
                seen << settle(designed[seen.size()]);
        }
        splash.TimerOff();
        QVERIFY(splash.spusti());
        xcb_disconnect(c);
        QCOMPARE(seen, designed);
    }
};

QTEST_MAIN(tst_splash_x11)
#include "tst_splash_x11.moc"
