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

        // Owned by a main window not shown yet, as at start-up.
        QWidget owner;
        TForm4 splash(&owner);
        splash.TimerOn();
        splash.show();
        QList<std::int64_t> seen;
        // Read after every event: each tick of the fade is an event of its own.
        for (int i = 0; i < 100000 && !splash.spusti(); ++i) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const std::int64_t v = opacityOf(c, xcb_window_t(splash.winId()), atom);
            if (v >= 0 && (seen.isEmpty() || seen.last() != v))
                seen << v;
        }
        QList<std::int64_t> designed;
        const auto cardinal
            = [](int step) { return std::int64_t(std::llround(step / 255.0 * 0xFFFFFFFFu)); };
        designed << cardinal(0);
        for (int s = 30; s < 255; s += 30)
            designed << cardinal(s);
        for (int s = 255; s > 0; s -= 30)
            designed << cardinal(s);
        designed << cardinal(0);
        xcb_disconnect(c);
        QCOMPARE(seen, designed);
    }
};

QTEST_MAIN(tst_splash_x11)
#include "tst_splash_x11.moc"
