#include "U1.h"
#include "U2.h"
#include "fakes.h"
#include "gradient.h"
#include "labeled_edit.h"
#include "spin_edit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

using zevok::rgbColor;
using zevok::TColor;

class tst_U2 : public QObject {
    Q_OBJECT

    template <class T> static T *child(QWidget *w, const char *name)
    {
        T *c = w->findChild<T *>(name);
        if (!c)
            qFatal("no child %s", name);
        return c;
    }
    static SpinEdit *spin(TForm2 &f, int n)
    {
        return child<SpinEdit>(&f, qPrintable(QString("SpinEdit%1").arg(n)));
    }
    static QSlider *bar(TForm2 &f, int n)
    {
        return child<QSlider>(&f, qPrintable(QString("TrackBar%1").arg(n)));
    }
    static void setPoints(TForm2 &f, TColor a, TColor b) { f.set_gradient(a, b); }
    static void type(SpinEdit *s, const QString &text)
    {
        s->lineEdit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(s->lineEdit(), Qt::Key_Backspace);
        else
            QTest::keyClicks(s->lineEdit(), text);
    }
    static int red(TColor c) { return zevok::redOf(c); }

    // Opens the editor from the main window and closes it at once, by button or close box.
    static void openAndClose(TForm1 &w, bool useButton)
    {
        QTimer::singleShot(0, [useButton] {
            auto *f = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
            QVERIFY(f);
            if (useButton)
                child<QPushButton>(f, "Button1")->click(); // "Use this Gradient"
            else
                f->close();
        });
        w.findChild<QAction *>("GradientSetting1")->trigger();
    }

private slots:
    void init() { static ErrorCatcher errors; }

    void openingOnTheDefaultTable_data()
    {
        QTest::addColumn<bool>("useButton");
        QTest::newRow("Use this Gradient") << true;
        QTest::newRow("close button") << false;
    }
    void openingOnTheDefaultTable()
    {
        QFETCH(bool, useButton);
        TForm1 w(TForm1::Options { false });
        w.findChild<QPushButton *>("Button1")->click();
        const zevok::Bitmap picture = w.explorer().state().Image1;
        const zevok::GradientTable before = w.explorer().state().gradientTable;
        openAndClose(w, useButton);
        const zevok::GradientTable &after = w.explorer().state().gradientTable;
        QCOMPARE(after[299], rgbColor(126, 126, 126));
        QCOMPARE(after[599], rgbColor(253, 253, 253));
        QCOMPARE(after[600], rgbColor(254, 254, 254));
        int drops = 0;
        for (int i = 0; i <= 600; ++i)
            drops += red(after[i]) == red(before[i]) - 1;
        QCOMPARE(drops, 292);
        QVERIFY(w.explorer().state().Image1 == picture); // the picture keeps its colours
        QCOMPARE(w.explorer().state().Image2.pixel(0, 1), after[599]);
    }

    void openingOnPresets()
    {
        TForm1 w(TForm1::Options { false });
        w.findChild<QAction *>("BlackRed1")->trigger();
        openAndClose(w, false);
        QCOMPARE(w.explorer().state().gradientTable[600], rgbColor(198, 0, 0));
        w.findChild<QAction *>("GreenLime1")->trigger();
        const zevok::GradientTable lime = w.explorer().state().gradientTable;
        openAndClose(w, true);
        QVERIFY(w.explorer().state().gradientTable == lime);

        TForm2 f(nullptr);
        const auto &v = zevok::GradientPresets[3];
        const zevok::GradientTable velvet = zevok::blendTable(v.r1, v.g1, v.b1, v.r2, v.g2, v.b2);
        f.set_gradient(velvet[0], velvet[600]);
        QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), QString("$00C989C3"));
        QCOMPARE(child<QLineEdit>(&f, "Edit2")->text(), QString("$00125C38"));
        QCOMPARE(spin(f, 4)->text(), QString("56"));
        QCOMPARE(bar(f, 6)->value(), 18);
    }

    void flipAndCompute()
    {
        TForm2 f(nullptr);
        setPoints(f, rgbColor(0, 0, 0), rgbColor(255, 255, 255));
        QCOMPARE(f.get_gradient(300), rgbColor(127, 127, 127));
        QCOMPARE(f.get_gradient(599), rgbColor(254, 254, 254));
        QCOMPARE(f.get_gradient(600), rgbColor(254, 254, 254));
        const zevok::Bitmap preview = f.preview();
        child<QPushButton>(&f, "Button3")->click(); // Flip, check box off
        QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), QString("clWhite"));
        QCOMPARE(child<QLineEdit>(&f, "Edit2")->text(), QString("clBlack"));
        QCOMPARE(f.sample(1).pixel(10, 10), rgbColor(255, 255, 255));
        QVERIFY(f.preview() == preview);
        QCOMPARE(f.get_gradient(0), rgbColor(0, 0, 0));
        child<QPushButton>(&f, "Button2")->click(); // "Compute Gradient"
        QCOMPARE(f.get_gradient(0), rgbColor(255, 255, 255));
        QCOMPARE(f.get_gradient(1), rgbColor(254, 254, 254));
        QCOMPARE(f.get_gradient(599), rgbColor(0, 0, 0));
        QCOMPARE(f.get_gradient(600), rgbColor(0, 0, 0));
        QCOMPARE(f.preview().pixel(0, 50), rgbColor(255, 255, 255));
        QCOMPARE(f.preview().pixel(599, 99), rgbColor(0, 0, 0));
    }

    void blends()
    {
        TForm2 f(nullptr);
        setPoints(f, rgbColor(10, 20, 30), rgbColor(10, 20, 30));
        for (int i = 0; i <= 600; ++i)
            QCOMPARE(f.get_gradient(i), rgbColor(10, 20, 30));
        setPoints(f, rgbColor(0, 0, 0), rgbColor(1, 1, 1));
        for (int i = 0; i < 600; ++i)
            QCOMPARE(f.get_gradient(i), rgbColor(0, 0, 0));
        QCOMPARE(f.get_gradient(600), rgbColor(1, 1, 1));
    }

    void typingIntoAChannel()
    {
        TForm2 f(nullptr);
        setPoints(f, rgbColor(0, 0, 0), rgbColor(0, 0, 0));
        type(spin(f, 1), "300");
        QCOMPARE(spin(f, 1)->text(), QString("255"));
        QCOMPARE(bar(f, 1)->value(), 255);
        QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), QString("clRed"));
        QCOMPARE(f.sample(1).pixel(144, 104), rgbColor(255, 0, 0));

        setPoints(f, rgbColor(120, 0, 0), rgbColor(0, 0, 0));
        type(spin(f, 1), "");
        QCOMPARE(bar(f, 1)->value(), 0);
        QCOMPARE(spin(f, 1)->text(), QString("0"));
        type(spin(f, 1), "");
        QCOMPARE(spin(f, 1)->text(), QString()); // already 0: the field stays empty
        QCOMPARE(spin(f, 1)->value(), 0);

        // Up and down step within the range; leaving an out-of-range field limits it.
        QTest::keyClick(spin(f, 2)->lineEdit(), Qt::Key_Down);
        QCOMPARE(spin(f, 2)->text(), QString("0"));
        QTest::keyClick(spin(f, 2)->lineEdit(), Qt::Key_Up);
        QCOMPARE(bar(f, 2)->value(), 1);
        // Letters cannot be typed.
        QTest::keyClicks(spin(f, 3)->lineEdit(), "a");
        QCOMPARE(spin(f, 3)->text(), QString("0"));
    }

    void realtimeComputing()
    {
        TForm2 f(nullptr);
        setPoints(f, rgbColor(0, 0, 0), rgbColor(0, 0, 0));
        child<QCheckBox>(&f, "CheckBox1")->click();
        bar(f, 4)->setValue(200); // as a drag does
        QCOMPARE(spin(f, 4)->text(), QString("200"));
        QCOMPARE(zevok::redOf(f.get_gradient(600)), 199);
    }

    void closeAfterAnUncomputedChange()
    {
        TForm1 w(TForm1::Options { false });
        QTimer::singleShot(0, [] {
            auto *f = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
            QVERIFY(f);
            bar(*f, 1)->setValue(100);
            f->close();
        });
        w.findChild<QAction *>("GradientSetting1")->trigger();
        QCOMPARE(w.explorer().state().gradientTable[0], rgbColor(0, 0, 0));
        QCOMPARE(w.explorer().state().gradientTable[299], rgbColor(126, 126, 126));
    }

    // Escape and Enter neither close the editor nor press a button; the editor stays open
    // until "Use this Gradient" or its close button.
    void escapeAndEnterDoNothing()
    {
        TForm1 w(TForm1::Options { false });
        const zevok::GradientTable before = w.explorer().state().gradientTable;
        bool openAfterKeys = false;
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
            QVERIFY(f);
            for (auto key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter }) {
                QTest::keyClick(f, key);
                QTest::keyClick(child<QPushButton>(f, "Button3"), key); // focus on a button
            }
            openAfterKeys = f->isVisible() && QApplication::activeModalWidget() == f;
            child<QPushButton>(f, "Button1")->click();
        });
        w.findChild<QAction *>("GradientSetting1")->trigger();
        QVERIFY(openAfterKeys);
        // Not flipped by Enter on "Flip Gradient"; "Use this Gradient" applied the editor's
        // table of the same two points.
        QCOMPARE(w.explorer().state().gradientTable[0], before[0]);
    }
};

QTEST_MAIN(tst_U2)
#include "tst_U2.moc"
