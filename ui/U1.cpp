// The main window (TForm1): start-up, layout and the window side of the controls interface.
#include "U1.h"

#include "U3.h"
#include "U4.h"
#include "accessible_names.h"
#include "application.h"
#include "error_box.h"
#include "locale_text.h"
#include "program_font.h"
#include "ui_U1.h"
#include "version.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace {
// The main window's client area, menu bar and status bar excluded.
constexpr int ClientWidth = 1006;
constexpr int ClientHeight = 625;
} // namespace

TForm1::TForm1(Options opts)
    : QMainWindow(nullptr,
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TForm1>())
    , options(opts)
    , ownDialogs(std::make_unique<QtFileDialogs>())
    , ownPrinting(std::make_unique<QtPrinting>())
    , ownPictureSize(std::make_unique<QtPictureSizeDialog>())
{
    fileDialogs = ownDialogs.get();
    printing = ownPrinting.get();
    pictureSize = ownPictureSize.get();
    ui->setupUi(this);
    nameControlParts(this);
    setFont(programFont());
    setWindowIcon(programIcon());
    setMenuBar(ui->MainMenu1);
    // Both tabs fit the 172-pixel page control.
    ui->PageControl1->setStyleSheet("QTabBar::tab { padding: 2px 6px; }");
    ui->centralwidget->setFixedSize(ClientWidth, ClientHeight);
    ui->Image1->setBitmap(&fractal.state().Image1);
    ui->Image2->setBitmap(&fractal.state().Image2);
    ui->ComboBox1->setCurrentIndex(0);
    setFixedSize(sizeHint());
    fractal.setRenderThreads(0); // one per core
    // The engine's controls, in the order of zevok::Control; menus by their menu's item.
    const GatedControl table[] = { { ui->Button1, nullptr }, { ui->Button2, nullptr },
        { ui->Button3, nullptr }, { ui->Button4, nullptr }, { ui->ComboBox1, nullptr },
        { nullptr, ui->ColorSetting1->menuAction() }, { nullptr, ui->GradientSetting1 },
        { nullptr, ui->BasicGradient1->menuAction() }, { nullptr, ui->ImageEnhacement1 },
        { nullptr, ui->InversiveImageEnhancement1 }, { nullptr, ui->Blurry1 },
        { nullptr, ui->ColorBlur1 }, { nullptr, ui->Open1 }, { nullptr, ui->Back1 },
        { nullptr, ui->Forward1 }, { nullptr, ui->ZoomIn1 }, { nullptr, ui->ZoomOut1 } };
    static_assert(std::size(table) == zevok::ControlCount);
    std::copy(std::begin(table), std::end(table), gated.begin());
    setAcceptDrops(true);
    // The mouse's back and forward buttons go back and forward wherever they are pressed.
    qApp->installEventFilter(this);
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
    if (closePending && handlerDepth == 0 && operationsRunning == 0) {
        closePending = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void TForm1::connectHandlers()
{
    on(ui->Button1, &QPushButton::clicked, &TForm1::Button1Click);
    on(ui->Button2, &QPushButton::clicked, &TForm1::Button2Click);
    on(ui->Button3, &QPushButton::clicked, &TForm1::Button3Click);
    on(ui->Button4, &QPushButton::clicked, &TForm1::Button4Click);
    on(ui->ComboBox1, &QComboBox::activated, &TForm1::ComboBox1Change);
    // Text typed into the list selects no item, and is a change of the list too.
    connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this,
        [this] { handle([this] { fractal.chooseFunction(-1); }); });
    on(ui->SpinEdit1, &SpinEdit::exited, &TForm1::SpinEdit1Exit);
    on(ui->Image1, &ImageControl::mousePressed, &TForm1::Image1MouseDown);
    on(ui->Image1, &ImageControl::mouseMoved, &TForm1::Image1MouseMove);
    on(ui->Image1, &ImageControl::mouseReleased, &TForm1::Image1MouseUp);

    on(ui->Open1, &QAction::triggered, &TForm1::Open1Click);
    on(ui->Save1, &QAction::triggered, &TForm1::Save1Click);
    on(ui->SaveImage1, &QAction::triggered, &TForm1::SaveImage1Click);
    on(ui->RenderImage1, &QAction::triggered, &TForm1::RenderImage1Click);
    on(ui->PrintImage1, &QAction::triggered, &TForm1::PrintImage1Click);
    on(ui->Exit1, &QAction::triggered, &TForm1::Exit1Click);
    on(ui->GradientSetting1, &QAction::triggered, &TForm1::GradientSetting1Click);
    on(ui->BlackRed1, &QAction::triggered, &TForm1::BlackRed1Click);
    on(ui->BlackGreen1, &QAction::triggered, &TForm1::BlackGreen1Click);
    on(ui->BlackBlue1, &QAction::triggered, &TForm1::BlackBlue1Click);
    on(ui->VelvetGreen1, &QAction::triggered, &TForm1::VelvetGreen1Click);
    on(ui->GreenLime1, &QAction::triggered, &TForm1::GreenLime1Click);
    on(ui->ImageEnhacement1, &QAction::triggered, &TForm1::ImageEnhacement1Click);
    on(ui->InversiveImageEnhancement1, &QAction::triggered,
        &TForm1::InversiveImageEnhancement1Click);
    on(ui->Blurry1, &QAction::triggered, &TForm1::Blurry1Click);
    on(ui->ColorBlur1, &QAction::triggered, &TForm1::ColorBlur1Click);
    on(ui->AboutProgram1, &QAction::triggered, &TForm1::AboutProgram1Click);
    on(ui->Back1, &QAction::triggered, &TForm1::Back1Click);
    on(ui->Forward1, &QAction::triggered, &TForm1::Forward1Click);
    on(ui->ZoomIn1, &QAction::triggered, &TForm1::ZoomIn1Click);
    on(ui->ZoomOut1, &QAction::triggered, &TForm1::ZoomOut1Click);
    on(ui->DeepZoom1, &QAction::triggered, &TForm1::DeepZoom1Click);
    on(ui->CopyLocation1, &QAction::triggered, &TForm1::CopyLocation1Click);
    on(ui->GoTo1, &QAction::triggered, &TForm1::GoTo1Click);
    on(ui->Image1, &ImageControl::wheelTurned, &TForm1::Image1MouseWheel);
    on(ui->Image1, &ImageControl::keyPressed, &TForm1::Image1KeyDown);
    connectColours();

    // The shortcuts of desktop programs, on the same handlers as the menus and buttons, so
    // their enabled states and nested runs hold for the keys too.
    ui->Open1->setShortcut(QKeySequence::Open);
    ui->Save1->setShortcut(QKeySequence::Save);
    ui->SaveImage1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ui->PrintImage1->setShortcut(QKeySequence::Print);
    ui->Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    ui->AboutProgram1->setShortcut(QKeySequence(Qt::Key_F1));
    // The View menu: the standard Back, Forward, Zoom In and Zoom Out keys (Ctrl+= too, the
    // same key as Ctrl++ without Shift).
    ui->Back1->setShortcut(QKeySequence::Back);
    ui->Forward1->setShortcut(QKeySequence::Forward);
    ui->ZoomIn1->setShortcuts({ QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal) });
    ui->ZoomOut1->setShortcut(QKeySequence::ZoomOut);
    for (QAction *a : { ui->Open1, ui->Save1, ui->SaveImage1, ui->PrintImage1, ui->Exit1,
             ui->AboutProgram1, ui->Back1, ui->Forward1, ui->ZoomIn1, ui->ZoomOut1 })
        a->setShortcutContext(Qt::WindowShortcut);
    // F5 is the Iterate button; Escape is its Stop while a render runs.
    auto *iterate = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(iterate, &QShortcut::activated, this, [this] {
        if (ui->Button1->isEnabled() && !fractal.state().iterating)
            ui->Button1->click();
    });
    auto *stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, [this] {
        if (ui->Button1->isEnabled() && fractal.state().iterating)
            ui->Button1->click();
    });
}

void TForm1::FormCreate()
{
    std::unique_ptr<TForm4> Form4;
    if (options.splash)
        Form4 = std::make_unique<TForm4>(this);
    const std::string startDirectory = QDir::currentPath().toStdString();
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
    // As the explorer's log: a long session's log view stays bounded.
    ui->Memo1->setMaximumBlockCount(
        int(zevok::Explorer::MaxLogLines + zevok::Explorer::MaxLogLines / 10));
    fractal.startUp(startDirectory);
    QString version;
    get_version(version);
    setWindowTitle("Ruvid Fractal v." + version);
}

void TForm1::FormShow() { fractal.showGradient(); }

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        handle([this] { FormShow(); });
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (operationsRunning > 0) {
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

void TForm1::pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (pumpHook)
        pumpHook();
}

void TForm1::operationStarted(zevok::Operation)
{
    ++operationsRunning;
    flushProgress();
}

void TForm1::operationFinished(zevok::Operation)
{
    --operationsRunning;
    // Show the operation's last figures and rows now.
    flushProgress();
}

void TForm1::setStatus(zevok::StatusPanel panel, const std::string &text)
{
    QLabel *panels[] = { ui->StatusPanel0, ui->StatusPanel1, ui->StatusPanel2, ui->StatusPanel3,
        ui->StatusPanel4, ui->StatusPanel5, ui->StatusPanel6, ui->StatusPanel7, ui->StatusPanel8 };
    panels[int(panel)]->setText(QString::fromStdString(text));
}

void TForm1::setProgress(int position)
{
    throttle();
    ui->ProgressBar1->setValue(position);
}

LabeledEdit *TForm1::readout(zevok::Readout r) const
{
    return r == zevok::Readout::Percentage ? ui->LabeledEdit1 : ui->LabeledEdit2;
}

void TForm1::setReadout(zevok::Readout r, const std::string &text)
{
    // The progress texts change every row: they are held here and laid out in the edit only
    // when the readouts are repainted (setText lays the text out every time).
    pendingReadout[int(r)] = QString::fromStdString(text);
    throttle();
}

QString TForm1::readoutText(zevok::Readout r) const
{
    if (pendingReadout[int(r)])
        return *pendingReadout[int(r)];
    return readout(r)->text();
}

void TForm1::setViewField(zevok::ViewGroup group, zevok::ViewField field, const std::string &text)
{
    LabeledEdit *edits[2][6] = {
        { ui->LabeledEdit3, ui->LabeledEdit4, ui->LabeledEdit5, ui->LabeledEdit6, ui->LabeledEdit7,
            ui->LabeledEdit8 },
        { ui->LabeledEdit9, ui->LabeledEdit10, ui->LabeledEdit11, ui->LabeledEdit12,
            ui->LabeledEdit13, ui->LabeledEdit14 },
    };
    LabeledEdit *edit = edits[int(group)][int(field)];
    edit->setText(QString::fromStdString(text));
    // A deep view's digits do not fit the designed width; the whole text is a tooltip away.
    edit->setToolTip(ui->DeepZoom1->isChecked() ? edit->text() : QString());
}

void TForm1::throttle()
{
    // Only long operations are throttled; a drag's outline is shown at once.
    if (operationsRunning == 0 || !progressClock.isValid() || progressClock.elapsed() >= 16) {
        flushProgress();
    } else if (progressRepaints) {
        // The repaint asked for at the last flush has been done by the pump since.
        setProgressRepaints(false);
    }
}

void TForm1::setProgressRepaints(bool on)
{
    // Turning repaints back on repaints the three with the values they hold.
    for (QWidget *w :
        std::initializer_list<QWidget *> { ui->ProgressBar1, ui->LabeledEdit1, ui->LabeledEdit2 })
        w->setUpdatesEnabled(on);
    progressRepaints = on;
}

void TForm1::flushProgress()
{
    for (zevok::Readout r : { zevok::Readout::Percentage, zevok::Readout::Iterations })
        if (auto &text = pendingReadout[int(r)]) {
            readout(r)->setText(*text);
            text.reset();
        }
    if (!progressRepaints)
        setProgressRepaints(true);
    if (!pendingPicture.isEmpty()) {
        ui->Image1->update(pendingPicture);
        pendingPicture = QRect();
    }
    progressClock.start();
}

void TForm1::setLimit(int shown) { ui->SpinEdit1->setValue(shown); }

// Also where a file saved deep turns it on: the menu item and the limit field's range follow.
void TForm1::showDeep(bool on)
{
    ui->DeepZoom1->setChecked(on);
    ui->SpinEdit1->setMaxValue(on ? zevok::DeepIterationMax : zevok::LimitHigh);
}

void TForm1::setEnabled(zevok::Control control, bool enabled)
{
    const GatedControl &g = gated[std::size_t(control)];
    if (g.widget)
        g.widget->setEnabled(enabled);
    else
        g.action->setEnabled(enabled);
}

void TForm1::setCaption(zevok::Control control, const std::string &caption)
{
    if (control == zevok::Control::Button1) {
        ui->Button1->setText(QString::fromStdString(caption));
        ui->Button1->setAccessibleName(QString::fromStdString(caption).remove('&'));
    }
}

void TForm1::showFunction(int index)
{
    const QSignalBlocker block(ui->ComboBox1);
    ui->ComboBox1->setCurrentIndex(index);
}

void TForm1::logLineAdded(const std::string &line)
{
    ui->Memo1->appendPlainText(QString::fromStdString(line));
}

void TForm1::pictureChanged(int left, int top, int right, int bottom)
{
    pendingPicture |= QRect(left, top, right - left, bottom - top);
    throttle();
}

void TForm1::stripChanged() { ui->Image2->update(); }

void TForm1::setPictureCursor(zevok::PictureCursor cursor)
{
    ui->Image1->setCursor(
        cursor == zevok::PictureCursor::Cross ? Qt::CrossCursor : Qt::ArrowCursor);
}

char TForm1::decimalSeparator() { return ::decimalSeparator(); }
