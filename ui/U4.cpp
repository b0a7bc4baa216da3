// The splash (TForm4): the picture that fades in and out before the main window.
#include "U4.h"

#include "application.h"
#include "jpeg_picture.h"
#include "ui_U4.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

namespace {
const QSize Size(638, 479); // the picture's size
constexpr int StepMilliseconds = 30; // one step of a fade
constexpr int HoldMilliseconds = 500;
} // namespace

TForm4::TForm4(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , Timer1(new QTimer(this))
    , Timer2(new QTimer(this))
    , ui(std::make_unique<Ui::TForm4>())
{
    // The pictures are compiled into a static library, whose resources load on request.
    Q_INIT_RESOURCE(resources);
    ui->setupUi(this);
    // What the window manager lists while the splash shows: the program's icon beside its name.
    setWindowIcon(programIcon());
    setFixedSize(Size);
    Timer1->setInterval(StepMilliseconds);
    Timer2->setInterval(HoldMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &TForm4::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &TForm4::Timer2Timer);
    ui->Image1->installEventFilter(this);
    FormCreate();
}

TForm4::~TForm4() = default;

void TForm4::FormCreate()
{
    finished = false;
    fadingIn = true;
    holding = false;
    fadingOut = false;
    alphaStep = 30;
    setAlphaBlendValue(0);
}

namespace {

// Qt 6.4 queues a window's new opacity on its X connection and sends it only when something
// else flushes the connection, which during the splash nothing does: the compositor would keep
// the first value. Sending it at once makes every step of the fade reach the screen.
void sendToX11(QWidget *window)
{
    // Only on the xcb platform: others (offscreen among them) may answer for X11 without a
    // connection of their own.
    if (QGuiApplication::platformName() != QLatin1String("xcb")
        || !window->testAttribute(Qt::WA_WState_Created))
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr)
        xcb_flush(c);
}

} // namespace

void TForm4::setAlphaBlendValue(int value)
{
    opacity = value;
    setWindowOpacity(value / 255.0);
    sendToX11(this);
}

void TForm4::Timer1Timer()
{
    // The flags are tested one after the other: the tick that ends the fade-in starts the hold.
    if (fadingIn)
        Alphaplus();
    if (holding)
        stat();
    if (fadingOut)
        Alphaminus();
}

void TForm4::Alphaplus()
{
    if (opacity + alphaStep < 255) {
        setAlphaBlendValue(opacity + alphaStep);
    } else {
        setAlphaBlendValue(255);
        fadingIn = false;
        fadingOut = false;
        holding = true;
    }
}

void TForm4::stat()
{
    Timer1->stop();
    Timer2->start();
}

void TForm4::Timer2Timer()
{
    Timer2->stop();
    holding = false;
    fadingOut = true;
    Timer1->start();
}

void TForm4::Alphaminus()
{
    if (opacity - alphaStep > 0) {
        setAlphaBlendValue(opacity - alphaStep);
    } else {
        setAlphaBlendValue(0);
        fadingIn = fadingOut = holding = false;
        finished = true;
        Timer1->stop();
    }
}

void TForm4::TimerOn() { Timer1->start(); }

void TForm4::TimerOff() { Timer1->stop(); }

bool TForm4::spusti() { return finished; }

void TForm4::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

bool TForm4::eventFilter(QObject *watched, QEvent *event)
{
    // The picture is decoded when it is first painted; a picture that cannot be decoded
    // leaves the splash blank and the program goes on.
    if (watched == ui->Image1 && event->type() == QEvent::Paint && !decodeTried) {
        decodeTried = true;
        QFile f(":/splash.jpg");
        if (f.open(QIODevice::ReadOnly))
            picture = decodeJpeg(f.readAll());
        ui->Image1->setBitmap(picture ? &*picture : nullptr);
    }
    return QWidget::eventFilter(watched, event);
}
