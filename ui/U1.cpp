// Start-up, layout and the window side of the controls interface.
#include "U1.h"

#include "U3.h"
#include "U4.h"
#include "accessible_names.h"
#include "error_box.h"
#include "locale_text.h"
#include "program_font.h"
#include "version.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

TForm1::TForm1(Options opts)
    : QMainWindow(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , options(opts)
    , ownDialogs(std::make_unique<QtFileDialogs>())
    , ownPrinting(std::make_unique<QtPrinting>())
{
    fileDialogs = ownDialogs.get();
    printing = ownPrinting.get();
    setupUi(this);
    nameControlParts(this);
    setFont(programFont());
    setMenuBar(MainMenu1);
    // Both tabs fit the 172-pixel page control.
    PageControl1->setStyleSheet("QTabBar::tab { padding: 2px 6px; }");
    centralwidget->setFixedSize(1006, 625);
    Image1->setBitmap(&fractal.Image1);
    Image2->setBitmap(&fractal.Image2);
    Image3->setBitmap(&fractal.Image3);
    ComboBox1->setCurrentIndex(0);
    setFixedSize(sizeHint());
    fractal.pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    fractal.renderThreads = 0; // one per core
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() = default;

template <class Sender, class Signal, class... Args>
void TForm1::on(Sender *sender, Signal signal, void (TForm1::*handler)(Args...))
{
    connect(sender, signal, this, [this, handler](auto &&...args) {
        handle([&] {
            if constexpr (sizeof...(Args) == 0)
                (this->*handler)();
            else
                (this->*handler)(args...);
        });
    });
}

void TForm1::handle(const std::function<void()> &handler)
{
    ++handlerDepth;
    runGuarded(handler);
    --handlerDepth;
    // A close asked for during a long operation takes effect once it has run to its end.
    if (closePending && handlerDepth == 0 && !fractal.iterating) {
        closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::connectHandlers()
{
    on(Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    on(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    on(ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Change);
    // Text typed into the list selects no item, and is a change of the list too.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] {
        handle([this] {
            fractal.functionIndex = -1;
            fractal.ComboBox1Change();
        });
    });
    on(SpinEdit1, &SpinEdit::exited, &TForm1::SpinEdit1Exit);
    on(Image1, &ImageControl::mousePressed, &TForm1::Image1MouseDown);
    on(Image1, &ImageControl::mouseMoved, &TForm1::Image1MouseMove);
    on(Image1, &ImageControl::mouseReleased, &TForm1::Image1MouseUp);

    on(Open1, &QAction::triggered, &TForm1::Open1Click);
    on(Save1, &QAction::triggered, &TForm1::Save1Click);
    on(SaveImage1, &QAction::triggered, &TForm1::SaveImage1Click);
    on(PrintImage1, &QAction::triggered, &TForm1::PrintImage1Click);
    on(Exit1, &QAction::triggered, &TForm1::Exit1Click);
    on(GradientSetting1, &QAction::triggered, &TForm1::GradientSetting1Click);
    on(BlackRed1, &QAction::triggered, &TForm1::BlackRed1Click);
    on(BlackGreen1, &QAction::triggered, &TForm1::BlackGreen1Click);
    on(BlackBlue1, &QAction::triggered, &TForm1::BlackBlue1Click);
    on(VelvetGreen1, &QAction::triggered, &TForm1::VelvetGreen1Click);
    on(GreenLime1, &QAction::triggered, &TForm1::GreenLime1Click);
    on(ImageEnhacement1, &QAction::triggered, &TForm1::ImageEnhacement1Click);
    on(InversiveImageEnhancement1, &QAction::triggered, &TForm1::InversiveImageEnhancement1Click);
    on(Blurry1, &QAction::triggered, &TForm1::Blurry1Click);
    on(ColorBlur1, &QAction::triggered, &TForm1::ColorBlur1Click);
    on(AboutProgram1, &QAction::triggered, &TForm1::AboutProgram1Click);

    // The shortcuts of desktop programs, on the same handlers as the menus and buttons, so
    // their enabled states and nested runs hold for the keys too.
    Open1->setShortcut(QKeySequence::Open);
    Save1->setShortcut(QKeySequence::Save);
    SaveImage1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    PrintImage1->setShortcut(QKeySequence::Print);
    Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    AboutProgram1->setShortcut(QKeySequence(Qt::Key_F1));
    for (QAction *a : { Open1, Save1, SaveImage1, PrintImage1, Exit1, AboutProgram1 })
        a->setShortcutContext(Qt::WindowShortcut);
    // F5 is the Iterate button; Escape is its Stop while a render runs.
    auto *iterate = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(iterate, &QShortcut::activated, this, [this] {
        if (Button1->isEnabled() && !fractal.iterating)
            Button1->click();
    });
    auto *stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] {
        if (Button1->isEnabled() && fractal.iterating)
            Button1->click();
    });
}

void TForm1::FormCreate()
{
    std::unique_ptr<TForm4> Form4;
    if (options.splash)
        Form4 = std::make_unique<TForm4>(this);
    const std::string startDirectory = QDir::currentPath().toStdString();
    fractal.startDirectory = startDirectory;
    if (Form4) {
        Form4->TimerOn();
        Form4->show();
        QCoreApplication::processEvents();
        // Waiting for the next event (the splash's ticks are events), not spinning a core for
        // the second the splash lasts.
        while (!Form4->spusti())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show(); // runs FormShow: the strip is drawn from the still all-black table
    Form4.reset();
    fractal.FormCreateState(startDirectory);
    QString version;
    get_version(version);
    setWindowTitle("Ruvid Fractal v." + version);
}

void TForm1::FormShow() { fractal.zakresli_gradient(); }

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        handle([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (fractal.iterating) {
        closePending = true;
        event->ignore();
        return;
    }
    event->accept();
}

void TForm1::Exit1Click() { close(); }

void TForm1::get_version(QString &text)
{
    const zevok::FileVersion v = zevok::packFileVersion(
        ZEVOK_VERSION_MAJOR, ZEVOK_VERSION_MINOR, ZEVOK_VERSION_RELEASE, ZEVOK_VERSION_BUILD);
    text = QString::fromStdString(zevok::fileVersionText(v));
}

void TForm1::AboutProgram1Click()
{
    TForm3 Form3(this);
    QString version;
    get_version(version);
    Form3.setVersion(version);
    Form3.exec();
}

// zevok::Controls

LabeledEdit *TForm1::labeledEdit(int n)
{
    LabeledEdit *edits[] = { LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5,
        LabeledEdit6, LabeledEdit7, LabeledEdit8, LabeledEdit9, LabeledEdit10, LabeledEdit11,
        LabeledEdit12, LabeledEdit13, LabeledEdit14 };
    return n >= 1 && n <= 14 ? edits[n - 1] : nullptr;
}

void TForm1::setStatusPanel(int panel, const std::string &text)
{
    QLabel *panels[] = { StatusPanel0, StatusPanel1, StatusPanel2, StatusPanel3, StatusPanel4,
        StatusPanel5, StatusPanel6, StatusPanel7, StatusPanel8 };
    if (panel < 0 || panel > 8)
        return;
    panels[panel]->setText(QString::fromStdString(text));
    // The activity changes at the start and the end of every long operation: show its
    // last figures and rows now.
    if (panel == 1)
        flushProgress();
}

void TForm1::setProgress(int position)
{
    throttle();
    ProgressBar1->setValue(position);
}

void TForm1::setEditText(int n, const std::string &text)
{
    if (n == 1 || n == 2) {
        // The progress texts change every row: they are held here and laid out in the edit
        // only when the readouts are repainted (setText lays the text out every time).
        pendingReadout[n - 1] = QString::fromStdString(text);
        throttle();
        return;
    }
    if (LabeledEdit *e = labeledEdit(n))
        e->setText(QString::fromStdString(text));
}

QString TForm1::readoutText(int n) const
{
    if ((n == 1 || n == 2) && pendingReadout[n - 1])
        return *pendingReadout[n - 1];
    LabeledEdit *e = n == 1 ? LabeledEdit1 : n == 2 ? LabeledEdit2 : nullptr;
    return e ? e->text() : QString();
}

void TForm1::throttle()
{
    // Only long operations are throttled; a drag's outline is shown at once.
    if (!fractal.iterating || !progressClock.isValid() || progressClock.elapsed() >= 16) {
        flushProgress();
    } else if (progressRepaints) {
        // The repaint asked for at the last flush has been done by the pump since.
        setProgressRepaints(false);
    }
}

void TForm1::setProgressRepaints(bool on)
{
    // Turning repaints back on repaints the three with the values they hold.
    for (QWidget *w : std::initializer_list<QWidget *> { ProgressBar1, LabeledEdit1, LabeledEdit2 })
        w->setUpdatesEnabled(on);
    progressRepaints = on;
}

void TForm1::flushProgress()
{
    for (int i = 0; i < 2; ++i)
        if (pendingReadout[i]) {
            (i == 0 ? LabeledEdit1 : LabeledEdit2)->setText(*pendingReadout[i]);
            pendingReadout[i].reset();
        }
    if (!progressRepaints)
        setProgressRepaints(true);
    if (!pendingPicture.isEmpty()) {
        Image1->update(pendingPicture);
        pendingPicture = QRect();
    }
    progressClock.start();
}

void TForm1::setSpinValue(int value) { SpinEdit1->setValue(value); }

void TForm1::setEnabled(zevok::Control control, bool enabled)
{
    using zevok::Control;
    switch (control) {
    case Control::Button1:
        Button1->setEnabled(enabled);
        break;
    case Control::Button2:
        Button2->setEnabled(enabled);
        break;
    case Control::Button3:
        Button3->setEnabled(enabled);
        break;
    case Control::Button4:
        Button4->setEnabled(enabled);
        break;
    case Control::ComboBox1:
        ComboBox1->setEnabled(enabled);
        break;
    case Control::ColorSetting1:
        ColorSetting1->menuAction()->setEnabled(enabled);
        break;
    case Control::GradientSetting1:
        GradientSetting1->setEnabled(enabled);
        break;
    case Control::BasicGradient1:
        BasicGradient1->menuAction()->setEnabled(enabled);
        break;
    case Control::ImageEnhacement1:
        ImageEnhacement1->setEnabled(enabled);
        break;
    case Control::InversiveImageEnhancement1:
        InversiveImageEnhancement1->setEnabled(enabled);
        break;
    case Control::Blurry1:
        Blurry1->setEnabled(enabled);
        break;
    case Control::ColorBlur1:
        ColorBlur1->setEnabled(enabled);
        break;
    case Control::Open1:
        Open1->setEnabled(enabled);
        break;
    }
}

void TForm1::setCaption(zevok::Control control, const std::string &caption)
{
    if (control == zevok::Control::Button1) {
        Button1->setText(QString::fromStdString(caption));
        Button1->setAccessibleName(QString::fromStdString(caption).remove('&'));
    }
}

void TForm1::setFunctionIndex(int index)
{
    const QSignalBlocker block(ComboBox1);
    ComboBox1->setCurrentIndex(index);
}

void TForm1::logLineAdded(const std::string &line)
{
    Memo1->appendPlainText(QString::fromStdString(line));
}

void TForm1::pictureChanged(int left, int top, int right, int bottom)
{
    pendingPicture |= QRect(left, top, right - left, bottom - top);
    throttle();
}

void TForm1::stripChanged() { Image2->update(); }

void TForm1::setPictureCursor(zevok::PictureCursor cursor)
{
    Image1->setCursor(cursor == zevok::PictureCursor::Cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

char TForm1::decimalSeparator() { return ::decimalSeparator(); }
