#include "U1.h"
#include "U4.h"
#include "jpeg_picture.h"
#include "labeled_edit.h"
#include "spin_edit.h"
#include "version.h"

#include <QFile>
#include <QTest>

class tst_U4 : public QObject {
    Q_OBJECT

private slots:
    void opacitySequence()
    {
        TForm4 f(nullptr);
        QCOMPARE(f.alphaBlendValue(), 0);
        QVERIFY(f.fadingIn && !f.holding && !f.fadingOut && !f.finished);
        QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(f.findChild<QWidget *>("Image1")->cursor().shape(), Qt::WaitCursor);
        f.TimerOn();
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.Timer1->interval(), 30);
        QCOMPARE(f.Timer2->interval(), 500);
        QList<int> in;
        while (f.Timer1->isActive()) {
            f.Timer1Timer();
            in << f.alphaBlendValue();
            QVERIFY(in.size() < 20);
        }
        QCOMPARE(in, (QList<int> { 30, 60, 90, 120, 150, 180, 210, 240, 255 }));
        QVERIFY(f.Timer2->isActive());
        QVERIFY(f.holding);
        QVERIFY(!f.spusti());
        f.Timer2Timer();
        QVERIFY(!f.Timer2->isActive() && f.Timer1->isActive() && f.fadingOut);
        QList<int> out;
        while (f.Timer1->isActive()) {
            QVERIFY(!f.spusti());
            f.Timer1Timer();
            out << f.alphaBlendValue();
            QVERIFY(out.size() < 20);
        }
        QCOMPARE(out, (QList<int> { 225, 195, 165, 135, 105, 75, 45, 15, 0 }));
        QVERIFY(f.spusti());
        QVERIFY(!f.fadingIn && !f.holding && !f.fadingOut);
    }

    void pictureIsDecodedWhenFirstPainted()
    {
        TForm4 f(nullptr);
        QVERIFY(!f.pictureDecoded());
        const QImage shot = f.grab().toImage();
        QVERIFY(f.pictureDecoded());
        QCOMPARE(shot.size(), QSize(638, 479));
        QVERIFY(shot.pixelColor(10, 10) != QColor(Qt::white));
        QFile jpg(":/splash.jpg");
        QVERIFY(jpg.open(QIODevice::ReadOnly));
        const auto b = decodeJpeg(jpg.readAll());
        QVERIFY(b);
        QCOMPARE(b->width(), 640);
        QCOMPARE(b->height(), 480);
    }

    void brokenPicturesDecodeToNothing()
    {
        QVERIFY(!decodeJpeg(QByteArray()));
        QVERIFY(!decodeJpeg(QByteArray("not a jpeg at all")));
        QFile jpg(":/splash.jpg");
        QVERIFY(jpg.open(QIODevice::ReadOnly));
        QVERIFY(!decodeJpeg(jpg.read(20))); // cut short inside the header
    }

    void startUpRunsTheSplashFirst()
    {
        TForm1 w; // the whole start-up, fade included
        QVERIFY(w.isVisible());
        QVERIFY(!w.findChild<TForm4 *>());
        QCOMPARE(w.windowTitle(), QString("Ruvid Fractal v.0.9.0.0"));
        QCOMPARE(w.explorer().state().gradientTable[40], zevok::rgbColor(16, 16, 16));
    }

    void versionText()
    {
        TForm1 w(TForm1::Options { false });
        QString text;
        w.get_version(text);
        QCOMPARE(text, QString("0.9.0.0"));
    }
};

QTEST_MAIN(tst_U4)
#include "tst_U4.moc"
