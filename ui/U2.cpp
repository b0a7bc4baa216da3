// The gradient editor (TForm2): two colour points, the preview and the samples.
#include "U2.h"

#include "accessible_names.h"
#include "application.h"
#include "gradient.h"
#include "program_font.h"
#include "ui_U2.h"

#include <QKeyEvent>

using zevok::TColor;

namespace {
const QPoint Position(323, 190); // where the editor opens on the screen
} // namespace

TForm2::TForm2(QWidget *owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TForm2>())
    , spins1 { nullptr, nullptr, nullptr }
    , spins2 { nullptr, nullptr, nullptr }
    , bars1 { nullptr, nullptr, nullptr }
    , bars2 { nullptr, nullptr, nullptr }
{
    ui->setupUi(this);
    nameControlParts(this);
    setFont(programFont());
    setWindowIcon(programIcon());
    move(Position);
    spins1[0] = ui->SpinEdit1, spins1[1] = ui->SpinEdit2, spins1[2] = ui->SpinEdit3;
    spins2[0] = ui->SpinEdit4, spins2[1] = ui->SpinEdit5, spins2[2] = ui->SpinEdit6;
    bars1[0] = ui->TrackBar1, bars1[1] = ui->TrackBar2, bars1[2] = ui->TrackBar3;
    bars2[0] = ui->TrackBar4, bars2[1] = ui->TrackBar5, bars2[2] = ui->TrackBar6;
    ui->Image1->setBitmap(&previewBitmap);
    ui->Image2->setBitmap(&sample1);
    ui->Image3->setBitmap(&sample2);
    for (SpinEdit *s : spins1)
        connect(s, &SpinEdit::changed, this, &TForm2::SpinEdit1Change);
    for (SpinEdit *s : spins2)
        connect(s, &SpinEdit::changed, this, &TForm2::SpinEdit2Change);
    for (QSlider *t : bars1)
        connect(t, &QSlider::valueChanged, this, &TForm2::TrackBar1Change);
    for (QSlider *t : bars2)
        connect(t, &QSlider::valueChanged, this, &TForm2::TrackBar2Change);
    // Crosswise, as designed: the button captioned "Compute Gradient" is Button2.
    connect(ui->Button2, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(ui->Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
    connect(ui->CheckBox1, &QCheckBox::clicked, this, &TForm2::CheckBox1Click);
}

TForm2::~TForm2() = default;

void TForm2::set_gradient(TColor color1, TColor color2)
{
    ui->Edit1->setText(QString::fromStdString(zevok::colorToText(color1)));
    ui->Edit2->setText(QString::fromStdString(zevok::colorToText(color2)));
    const int c1[3] = { zevok::redOf(color1), zevok::greenOf(color1), zevok::blueOf(color1) };
    const int c2[3] = { zevok::redOf(color2), zevok::greenOf(color2), zevok::blueOf(color2) };
    putValues(c1, c2);
    zapln_sample(1, color1);
    zapln_sample(2, color2);
    gradient();
}

// The spin edits first, point 1 then point 2, then the six track bars from them; each change
// runs its handler nested.
void TForm2::putValues(const int (&point1)[3], const int (&point2)[3])
{
    for (int i = 0; i < 3; ++i)
        spins1[i]->setValue(point1[i]);
    for (int i = 0; i < 3; ++i)
        spins2[i]->setValue(point2[i]);
    for (int i = 0; i < 3; ++i)
        bars1[i]->setValue(spins1[i]->value());
    for (int i = 0; i < 3; ++i)
        bars2[i]->setValue(spins2[i]->value());
}

void TForm2::gradient()
{
    const int W = previewBitmap.width(), H = previewBitmap.height();
    computedGradient
        = zevok::blendTable(ui->SpinEdit1->value(), ui->SpinEdit2->value(), ui->SpinEdit3->value(),
            ui->SpinEdit4->value(), ui->SpinEdit5->value(), ui->SpinEdit6->value());
    // Column 600 and row 100 lie outside the preview: it shows entries 0 to 599.
    for (int i = 0; i <= W; ++i)
        for (int y = 0; y <= H; ++y)
            previewBitmap.setPixel(i, y, computedGradient[i]);
    ui->Image1->update();
}

void TForm2::updatePoint(
    SpinEdit *const (&spins)[3], QSlider *const (&bars)[3], QLineEdit *edit, int sample)
{
    // A corrected text runs this update again, nested, through the change event.
    for (SpinEdit *s : spins)
        if (s->value() > 255)
            s->setValue(255);
    for (int i = 0; i < 3; ++i)
        bars[i]->setValue(spins[i]->value());
    const TColor color = zevok::rgbColor(spins[0]->value(), spins[1]->value(), spins[2]->value());
    edit->setText(QString::fromStdString(zevok::colorToText(color)));
    zapln_sample(sample, color);
    if (ui->CheckBox1->isChecked())
        gradient();
}

void TForm2::vypln_sample() { updatePoint(spins1, bars1, ui->Edit1, 1); }

void TForm2::vypln_sample2() { updatePoint(spins2, bars2, ui->Edit2, 2); }

void TForm2::zapln_sample(int n, TColor color)
{
    zevok::Bitmap &b = n == 1 ? sample1 : sample2;
    // Column 145 and row 105 fall outside the sample.
    for (int x = 0; x <= b.width(); ++x)
        for (int y = 0; y <= b.height(); ++y)
            b.setPixel(x, y, color);
    (n == 1 ? ui->Image2 : ui->Image3)->update();
}

void TForm2::SpinEdit1Change() { vypln_sample(); }

void TForm2::SpinEdit2Change() { vypln_sample2(); }

void TForm2::tracksToSpins(QSlider *const (&bars)[3], SpinEdit *const (&spins)[3])
{
    for (int i = 0; i < 3; ++i)
        spins[i]->setValue(bars[i]->value());
    if (ui->CheckBox1->isChecked())
        gradient();
}

void TForm2::TrackBar1Change() { tracksToSpins(bars1, spins1); }

void TForm2::TrackBar2Change() { tracksToSpins(bars2, spins2); }

void TForm2::Button1Click() { gradient(); }

void TForm2::Button2Click()
{
    gradient();
    close();
}

void TForm2::Button3Click()
{
    int v1[3], v2[3];
    for (int i = 0; i < 3; ++i) {
        v1[i] = spins1[i]->value();
        v2[i] = spins2[i]->value();
    }
    putValues(v2, v1);
    vypln_sample();
    vypln_sample2();
}

void TForm2::CheckBox1Click()
{
    if (ui->CheckBox1->isChecked())
        gradient();
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    // The editor has no cancel and no default button: it closes by "Use this Gradient" or by
    // its close button, and closing applies the table. Escape and Enter, which a dialog takes
    // for cancel and OK, do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}
