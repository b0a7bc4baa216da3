// Moving around in the window: the wheel, the keys, the mouse's back and forward buttons and
// the View menu reach the engine's moves; the other controls keep their keys; a dropped file
// opens.
#include "U1.h"
#include "fakes.h"
#include "float_text.h"
#include "spin_edit.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using zevok::Move;
using zevok::PixelRect;
using zevok::TIterationWindow;

class tst_moves : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> w;
    FakeDialogs dialogs;
    std::unique_ptr<ErrorCatcher> errors;

    QWidget *picture() { return w->findChild<QWidget *>("Image1"); }
    QAction *action(const char *name) { return w->findChild<QAction *>(name); }
    const TIterationWindow &view() { return w->explorer().state().thisIteration; }
    // The view a chain of moves gives from `from`, by the engine's rectangle computation.
    static TIterationWindow after(TIterationWindow from, std::initializer_list<PixelRect> moves)
    {
        for (PixelRect r : moves)
            from = zevok::rectangleView(from, r.x1, r.y1, r.x2, r.y2);
        return from;
    }
    void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(at), QPointF(picture()->mapToGlobal(at)), QPoint(), angle,
            Qt::NoButton, mods, Qt::NoScrollPhase, false);
        QApplication::sendEvent(picture(), &e);
    }
    void press(QWidget *target, Qt::MouseButton b, QPoint at = QPoint(5, 5))
    {
        QMouseEvent p(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)), b, b,
            Qt::NoModifier);
        QApplication::sendEvent(target, &p);
        QMouseEvent r(QEvent::MouseButtonRelease, QPointF(at), target->mapToGlobal(QPointF(at)), b,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &r);
    }
    TIterationWindow defaultView() { return *w->explorer().defaultView(0); }

private slots:
    void init()
    {
        errors = std::make_unique<ErrorCatcher>();
        w = std::make_unique<TForm1>(TForm1::Options { false });
        dialogs = FakeDialogs {};
        w->setFileDialogs(&dialogs);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
    }
    void cleanup() { w.reset(); }

    // View > Deep zoom: off at start; on, the limit field takes limits up to 10^9 and moves
    // work on deep views; off again, the limit comes back to 600 and the field's range with it.
    void deepZoomItemGatesTheLimit()
    {
        QAction *deepZoom = action("DeepZoom1");
        QVERIFY(deepZoom && deepZoom->isCheckable());
        QVERIFY(!deepZoom->isChecked());
        QVERIFY(!w->explorer().deepOn());
        auto *spin = w->findChild<SpinEdit *>("SpinEdit1");
        QCOMPARE(spin->maxValue(), 600);
        deepZoom->trigger();
        QVERIFY(w->explorer().deepOn());
        QCOMPARE(spin->maxValue(), 1000000000);
        spin->setValue(1000000000);
        QCOMPARE(spin->value(), 1000000000);
        emit spin->exited(); // leaving the field sets the limit
        QCOMPARE(w->explorer().limitInForce(), 999999999);
        deepZoom->trigger();
        QVERIFY(!w->explorer().deepOn());
        QCOMPARE(spin->maxValue(), 600);
        QCOMPARE(spin->value(), 600);
        QCOMPARE(w->explorer().state().maxIteration, 599);
        // Turned on by the engine (a file saved deep), the item and the field follow.
        w->explorer().setDeep(true);
        QVERIFY(deepZoom->isChecked());
        QCOMPARE(spin->maxValue(), 1000000000);
    }

    // A wheel notch at 1e-50 a pixel, with Deep zoom on: the spacing halves about the point
    // under the cursor, in MPFR, where doubles could not tell the cells apart.
    void wheelMoveAtADeepView()
    {
        action("DeepZoom1")->trigger();
        auto &e = w->explorer();
        e.setRenderThreads(0);
        e.setLimit(50);
        const zevok::deep::DeepView start = *zevok::deep::DeepView::parse("0", "1", "1e-50");
        e.setDeepView(start);
        wheel({ 400, 300 }, { 0, 120 });
        // The window's rectangle for the notch: half the picture, to its pixels' rounding.
        QVERIFY(std::abs((e.deepView().pixel / start.pixel).toDouble() - 0.5) < 1e-9);
        QVERIFY(std::abs(((e.deepView().im - start.im) / start.pixel).toDouble()) < 2);
        QVERIFY(std::abs(((e.deepView().re - start.re) / start.pixel).toDouble()) < 2);
        QCOMPARE(e.viewHistory().size(), std::size_t(1));
        QVERIFY(e.viewHistory().back().deep.has_value());
    }

    // Wheeling in with the exact arithmetic: once a notch's cells would be the same point the
    // notch is not made and the status bar points to View > Deep zoom; with it on, the next
    // notch is made and the view fields carry the digits that tell its cells apart.
    void wheelingToTheWallPointsToDeepZoom()
    {
        auto &e = w->explorer();
        e.setRenderThreads(0);
        e.setLimit(20);
        auto *activity = w->findChild<QLabel *>("StatusPanel1");
        int made = 0;
        for (int notch = 0; notch < 80; ++notch) {
            const TIterationWindow before = view();
            wheel({ 333, 222 }, { 0, 120 });
            if (view() == before)
                break;
            ++made;
        }
        QVERIFY2(made > 40 && made < 60, qPrintable(QString::number(made)));
        // Both panels' texts fit their panels, so the hint can be read.
        auto *mode = w->findChild<QLabel *>("StatusPanel8");
        QCOMPARE(activity->text(), QString("Too fine"));
        QCOMPARE(mode->text(), QString(zevok::WallHint));
        for (QLabel *panel : { activity, mode })
            QVERIFY2(panel->fontMetrics().horizontalAdvance(panel->text()) <= panel->contentsRect().width(),
                qPrintable(panel->text()));
        QVERIFY(w->findChild<QLineEdit *>("LabeledEdit3")->toolTip().isEmpty());
        const double wall = view().dx;
        action("DeepZoom1")->trigger();
        wheel({ 333, 222 }, { 0, 120 });
        QCOMPARE(e.deepView().pixel.toDouble(), wall / 2);
        const QString topX = w->findChild<QLineEdit *>("LabeledEdit3")->text();
        const QString digits = QString(topX).remove('-').remove('.').remove(QRegularExpression("^0+"));
        QVERIFY2(digits.size() > 17, qPrintable(topX));
        QCOMPARE(w->findChild<QLineEdit *>("LabeledEdit3")->toolTip(), topX);
        const auto shown = zevok::deep::Real::parse(topX.toStdString(), 256);
        QVERIFY(shown);
        const auto corner = zevok::deepEdge(e.deepView().re, e.deepView().pixel, 400);
        QVERIFY(std::abs(((*shown - corner) / e.deepView().pixel).toDouble()) < 0.1);
        // The deep arithmetic's own end: the notch to 1e-4900 is made, the next is not, and
        // its hint fits panel 8 too.
        QCOMPARE(e.goTo(zevok::LocationFields { "0", "1", "2e-4900", "3" }), "");
        wheel({ 333, 222 }, { 0, 120 });
        QCOMPARE(QString::fromStdString(zevok::deepText(e.deepView().pixel)), QString("1e-4900"));
        wheel({ 333, 222 }, { 0, 120 });
        QCOMPARE(QString::fromStdString(zevok::deepText(e.deepView().pixel)), QString("1e-4900"));
        QCOMPARE(activity->text(), QString("Too fine"));
        QCOMPARE(mode->text(), QString(zevok::DeepWallHint));
        QVERIFY2(mode->fontMetrics().horizontalAdvance(mode->text()) <= mode->contentsRect().width(),
            qPrintable(mode->text()));
    }

    // A deep render in the window: the progress bar moves through the reference orbit and
    // then the rows; a Stop during the reference orbit ends the render and puts back the view,
    // the picture and the limit that the Go to set.
    void deepRenderShowsProgressAndStops()
    {
        action("DeepZoom1")->trigger();
        auto &e = w->explorer();
        e.setRenderThreads(0);
        auto *bar = w->findChild<QProgressBar *>("ProgressBar1");
        auto *button = w->findChild<QPushButton *>("Button1");
        auto *activity = w->findChild<QLabel *>("StatusPanel1");
        const auto iterations = [&] { return w->readoutText(zevok::Readout::Iterations); };
        QTest::mouseClick(button, Qt::LeftButton);
        const zevok::deep::DeepView before = e.deepView();
        const zevok::Bitmap picture = e.state().Image1;
        const std::size_t entries = e.viewHistory().size();
        // Near the Feigenbaum point the reference orbit neither escapes nor repeats: it runs
        // the whole limit, long enough to be stopped.
        QList<int> reference;
        w->setPumpHook([&] {
            if (iterations() != "Reference orbit")
                return;
            reference << bar->value();
            if (reference.size() == 5)
                button->click();
        });
        QCOMPARE(e.goTo(zevok::LocationFields { "-1.4011551890920506", "0", "1e-100", "2000000" }), "");
        w->setPumpHook({});
        QCOMPARE(reference.size(), 5);
        QVERIFY(std::is_sorted(reference.begin(), reference.end()));
        QVERIFY2(reference.back() > reference.front(), qPrintable(QString::number(reference.back())));
        QVERIFY(zevok::sameDeepView(e.deepView(), before));
        QVERIFY(e.state().Image1 == picture);
        QCOMPARE(e.limitInForce(), 99);
        QCOMPARE(e.viewHistory().size(), entries);
        QCOMPARE(activity->text(), QString("Idle"));
        QCOMPARE(button->text(), QString("&Iterate"));
        // The rows: the bar rises row by row to the end.
        QList<int> rows;
        w->setPumpHook([&] {
            if (iterations() != "Reference orbit")
                rows << bar->value();
        });
        QCOMPARE(e.goTo(zevok::LocationFields { "-0.743643887037158704752191506114774",
                            "0.131825904205311970493132056385139", "1e-30", "3000" }),
            "");
        w->setPumpHook({});
        QVERIFY(rows.size() > 100);
        QVERIFY(std::is_sorted(rows.begin(), rows.end()));
        QVERIFY2(rows.front() < 10 && rows.back() > 90, qPrintable(QString::number(rows.back())));
        QCOMPARE(e.viewHistory().size(), entries + 1);
    }

    // The status bar's last panel: the tagline in the exact mode, through a render too; with
    // Deep zoom on, the deep arithmetic and the pixel spacing, following a move; off, the tagline.
    void statusBarShowsTheDeepSpacing()
    {
        auto *panel = w->findChild<QLabel *>("StatusPanel8");
        QVERIFY(panel);
        const QString tagline = "Zevok Fractal - explore, zoom, enjoy";
        QCOMPARE(panel->text(), tagline);
        auto &e = w->explorer();
        e.setRenderThreads(0);
        e.setLimit(50);
        wheel({ 400, 300 }, { 0, 120 });
        QCOMPARE(e.viewHistory().size(), std::size_t(1));
        QCOMPARE(panel->text(), tagline);
        action("DeepZoom1")->trigger();
        QVERIFY(panel->text().startsWith("Deep zoom: "));
        e.setDeepView(*zevok::deep::DeepView::parse("0", "1", "1e-50"));
        wheel({ 400, 300 }, { 0, 120 });
        QCOMPARE(panel->text(), QString("Deep zoom: 5.0e-51 a pixel"));
        action("DeepZoom1")->trigger();
        QCOMPARE(panel->text(), tagline);
    }

    // View > Copy location puts the view's place on the clipboard, deep digits and all.
    void copyLocationFillsTheClipboard()
    {
        QAction *copy = action("CopyLocation1");
        QVERIFY(copy);
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text().toStdString(), w->explorer().location());
        QVERIFY(QGuiApplication::clipboard()->text().startsWith("re="));
        action("DeepZoom1")->trigger();
        w->explorer().setDeepView(*zevok::deep::DeepView::parse("0.25", "1", "1e-50"));
        copy->trigger();
        QVERIFY(QGuiApplication::clipboard()->text().contains("\npixel=1e-50\n"));
    }

    // View > Go to: Copy location's text pasted into the first field fills all four and goes
    // there as a move; a bad field is named in the dialog and changes nothing.
    void goToTakesAPastedLocation()
    {
        auto &e = w->explorer();
        e.setRenderThreads(0);
        action("GoTo1")->trigger();
        auto *dialog = w->findChild<QDialog *>("GoToDialog");
        QVERIFY(dialog && dialog->isVisible());
        auto *re = dialog->findChild<QLineEdit *>("GoToRe");
        auto *limit = dialog->findChild<QLineEdit *>("GoToLimit");
        auto *ok = dialog->findChild<QPushButton *>("GoToOk");
        QVERIFY(re && limit && ok);
        for (const char *name : { "GoToRe", "GoToIm", "GoToPixel", "GoToLimit", "GoToOk" })
            QVERIFY(!dialog->findChild<QWidget *>(name)->accessibleName().isEmpty());
        // It opens at the view's place.
        QCOMPARE(re->text(), QString("-0.5"));
        QCOMPARE(dialog->findChild<QLineEdit *>("GoToPixel")->text(), QString("0.005"));
        QCOMPARE(limit->text(), QString("100"));
        const TIterationWindow start = view();
        re->setText("re=-0.75\nim=0.125\npixel=0.001953125\nlimit=abc\n");
        QCOMPARE(re->text(), QString("-0.75"));
        QCOMPARE(dialog->findChild<QLineEdit *>("GoToPixel")->text(), QString("0.001953125"));
        ok->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel *>("GoToMessage")->text(),
            QString("The limit is not a whole number: \"abc\""));
        QCOMPARE(view(), start);
        QVERIFY(e.viewHistory().empty());
        limit->setText("40");
        ok->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(view().BottomX, -0.75 - 400.0 / 512);
        QCOMPARE(view().TopY, 0.125 + 300.0 / 512);
        QCOMPARE(e.state().maxIteration, 39);
        QCOMPARE(e.viewHistory().size(), std::size_t(1));
    }

    void theWheelZoomsAboutTheCursor()
    {
        wheel({ 300, 200 }, { 0, 120 });
        const TIterationWindow in
            = after(defaultView(), { zevok::moveRectangle(Move::ZoomIn, 300, 200) });
        QCOMPARE(view(), in);
        QCOMPARE(w->findChild<QLineEdit *>("LabeledEdit10")->text(),
            QString::fromStdString(zevok::formatFloat(in.BottomX, '.'))); // Next Iteration
        wheel({ 700, 500 }, { 0, -120 });
        QCOMPARE(view(), after(in, { zevok::moveRectangle(Move::ZoomOut, 700, 500) }));
        QCOMPARE(w->findChild<QLabel *>("StatusPanel1")->text(), QString("Idle"));
    }

    void sidewaysAndShiftWheelPan()
    {
        wheel({ 10, 10 }, { 120, 0 }); // a touchpad's sideways step to the left
        const TIterationWindow left
            = after(defaultView(), { zevok::moveRectangle(Move::Left, 0, 0) });
        QCOMPARE(view(), left);
        wheel({ 10, 10 }, { 0, -120 }, Qt::ShiftModifier); // Shift + wheel down: to the right
        QCOMPARE(view(), after(left, { zevok::moveRectangle(Move::Right, 0, 0) }));
    }

    void keysOnTheFocusedPictureAndNotElsewhere()
    {
        QTest::mouseClick(picture(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 300));
        QVERIFY(picture()->hasFocus()); // the click selected nothing bigger than a point
        TIterationWindow want = defaultView();
        const std::pair<Qt::Key, Move> keys[] = { { Qt::Key_Plus, Move::ZoomIn },
            { Qt::Key_Minus, Move::ZoomOut }, { Qt::Key_Right, Move::Right },
            { Qt::Key_Left, Move::Left }, { Qt::Key_Up, Move::Up }, { Qt::Key_Down, Move::Down } };
        for (const auto &[key, move] : keys) {
            QTest::keyClick(picture(), key);
            want = after(want, { zevok::moveRectangle(move, 400, 300) });
            QCOMPARE(view(), want);
        }
        // In the spin edit "-" is a character, and the standard zoom keys still work.
        auto *spin = w->findChild<SpinEdit *>("SpinEdit1");
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_End);
        QTest::keyClick(spin, Qt::Key_Minus);
        QCOMPARE(view(), want);
        QTest::keyClick(spin, Qt::Key_Plus, Qt::ControlModifier);
        want = after(want, { zevok::moveRectangle(Move::ZoomIn, 400, 300) });
        QCOMPARE(view(), want);
        QTest::keyClick(spin, Qt::Key_Equal, Qt::ControlModifier);
        want = after(want, { zevok::moveRectangle(Move::ZoomIn, 400, 300) });
        QCOMPARE(view(), want);
        QTest::keyClick(spin, Qt::Key_Minus, Qt::ControlModifier);
        want = after(want, { zevok::moveRectangle(Move::ZoomOut, 400, 300) });
        QCOMPARE(view(), want);
        // The function list keeps its keys: Ctrl+Left moves by a word.
        auto *list = w->findChild<QComboBox *>("ComboBox1");
        list->setFocus();
        QLineEdit plain(list->currentText()); // what a line edit of its own does with the keys
        for (QLineEdit *e : { list->lineEdit(), &plain }) {
            e->end(false);
            for (int i = 0; i < 4; ++i) // "2", "^", "x", then all of "Mandelbrot "
                QTest::keyClick(e, Qt::Key_Left, Qt::ControlModifier);
        }
        QCOMPARE(plain.cursorPosition(), 0); // by words, not letters
        QCOMPARE(list->lineEdit()->cursorPosition(), plain.cursorPosition());
        QCOMPARE(view(), want);
        // Tab leaves the picture as it leaves any control.
        picture()->setFocus();
        QTest::keyClick(picture(), Qt::Key_Tab);
        QVERIFY(!picture()->hasFocus());
    }

    void theMouseButtonsGoBackAndForwardTheOthersDoNothing()
    {
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        const zevok::Bitmap first = w->explorer().state().Image1;
        wheel({ 400, 300 }, { 0, 120 });
        const TIterationWindow zoomed = view();
        const QString log = w->findChild<QWidget *>("Memo1")->property("plainText").toString();
        for (Qt::MouseButton b : { Qt::RightButton, Qt::MiddleButton })
            press(picture(), b, QPoint(100, 100));
        QCOMPARE(view(), zoomed);
        QCOMPARE(w->explorer().state().nextIteration, zoomed); // no selection was made
        QVERIFY(!w->explorer().state().selecting);
        QCOMPARE(w->findChild<QWidget *>("Memo1")->property("plainText").toString(), log);

        press(picture(), Qt::BackButton);
        QCOMPARE(view(), defaultView());
        QVERIFY(w->explorer().state().Image1 == first); // every pixel as rendered then
        press(w->findChild<QLineEdit *>("LabeledEdit3"), Qt::ForwardButton);
        QCOMPARE(view(), zoomed);
        QTest::keyClick(w.get(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(view(), defaultView());
        QTest::keyClick(w.get(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(view(), zoomed);
    }

    void theViewMenuAndItsGating()
    {
        QMenuBar *bar = w->menuBar();
        QStringList titles;
        for (QAction *a : bar->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList { "&File", "&Color Setting", "&View", "&Help" }));
        QStringList items;
        for (QAction *a : w->findChild<QMenu *>("View1")->actions())
            items << a->text() + " " + a->shortcut().toString();
        QCOMPARE(items,
            (QStringList { "&Back Alt+Left", "&Forward Alt+Right", "Zoom &In Ctrl++",
                "Zoom &Out Ctrl+-", " ", "&Deep zoom ", "&Go to... ", "&Copy location ", " ", "&Smooth colours ",
                "&Cycle colours " }));
        QVERIFY(!action("Back1")->isEnabled());
        QVERIFY(!action("Forward1")->isEnabled());
        QVERIFY(action("ZoomIn1")->isEnabled());
        action("ZoomIn1")->trigger();
        action("ZoomIn1")->trigger();
        QVERIFY(action("Back1")->isEnabled()); // two views: back to the first
        action("Back1")->trigger();
        QVERIFY(action("Forward1")->isEnabled());

        std::map<QString, bool> during;
        int pumps = 0;
        w->setPumpHook([&] {
            if (++pumps == 5)
                for (const char *a : { "Back1", "Forward1", "ZoomIn1", "ZoomOut1" })
                    during[a] = action(a)->isEnabled();
        });
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        for (const auto &[name, on] : during)
            QVERIFY2(!on, qPrintable(name + " is enabled during a render"));
        during.clear();
        pumps = 0;
        action("Blurry1")->trigger();
        QCOMPARE(during.size(), 4u);
        for (const auto &[name, on] : during)
            QVERIFY2(!on, qPrintable(name + " is enabled during a filter"));
        w->setPumpHook({});
        QVERIFY(action("Forward1")->isEnabled());
        // No function selected: no view to zoom.
        auto *list = w->findChild<QComboBox *>("ComboBox1");
        list->setFocus();
        QTest::keyClicks(list->lineEdit(), "x");
        QVERIFY(!action("ZoomIn1")->isEnabled());
        QVERIFY(!action("ZoomOut1")->isEnabled());
    }

    // Render Image...: a picture of the chosen size and samples, with its fractal file, and
    // nothing of the window's state changed; cancelled, no file at all.
    void renderImageCompletedAndCancelled()
    {
        struct Size : PictureSizeDialog {
            PictureSize answer;
            bool ask(QWidget *, PictureSize &size) override
            {
                size = answer;
                return true;
            }
        } sizes;
        w->setPictureSizeDialog(&sizes);
        QTemporaryDir dir;
        QTest::mouseClick(w->findChild<QPushButton *>("Button1"), Qt::LeftButton);
        const zevok::Bitmap picture = w->explorer().state().Image1;
        const TIterationWindow before = view();
        const std::size_t logLines = w->explorer().state().log.size();
        QStringList items;
        for (QAction *a : w->findChild<QMenu *>("File1")->actions())
            items << a->objectName();
        QCOMPARE(items.indexOf("RenderImage1"), items.indexOf("SaveImage1") + 1);

        sizes.answer = { 320, 200, 2 };
        dialogs.answers = { dir.filePath("poster.png") };
        action("RenderImage1")->trigger();
        QVERIFY(errors->boxes.isEmpty());
        const QImage poster(dir.filePath("poster.png"));
        QCOMPARE(poster.size(), QSize(320, 200));
        QVERIFY(w->explorer().state().Image1 == picture);
        QCOMPARE(view(), before);
        const auto &log = w->explorer().state().log;
        QCOMPARE(log.size(), logLines + 8 + 2);
        QCOMPARE(QString::fromStdString(log[log.size() - 2]),
            "Picture Rendered: " + dir.filePath("poster.png")
                + " (320 x 200, 2 x 2 samples a pixel)");

        // Cancelled at its first progress: nothing written, no temporary file left.
        sizes.answer = { 4000, 3000, 2 };
        dialogs.answers = { dir.filePath("cancelled.png") };
        QTimer::singleShot(0, [] {
            for (QWidget *t : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<QProgressDialog *>(t))
                    p->cancel();
        });
        action("RenderImage1")->trigger();
        QVERIFY(errors->boxes.isEmpty());
        QCOMPARE(
            QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "poster.png" });
        QVERIFY(w->explorer().state().Image1 == picture);
    }

    void aDroppedFileOpens()
    {
        QTemporaryDir dir;
        w->explorer().setView({ -0.5, -1.0, 0.375, 0.0, 0.000625, 0.000625 });
        dialogs.answers = { dir.filePath("drop.ini") };
        action("Save1")->trigger();
        w->explorer().setView(defaultView());
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(dir.filePath("drop.ini")) });
        QDragEnterEvent enter(
            QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w.get(), &drop);
        QCOMPARE(view().BottomX, -1.0);
        QVERIFY(errors->boxes.isEmpty());
        // Two files, or no file, are refused.
        QMimeData two;
        two.setUrls({ QUrl::fromLocalFile("/a.ini"), QUrl::fromLocalFile("/b.ini") });
        QDragEnterEvent refuse(
            QPoint(100, 100), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
        refuse.setAccepted(false);
        QApplication::sendEvent(w.get(), &refuse);
        QVERIFY(!refuse.isAccepted());
        // A file given on the command line opens the same way.
        w->explorer().setView(defaultView());
        w->openGivenFile(dir.filePath("drop.ini"));
        QCOMPARE(view().BottomX, -1.0);
    }
};

QTEST_MAIN(tst_moves)
#include "tst_moves.moc"
