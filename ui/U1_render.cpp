// The main window (TForm1): iteration control and the gradient presets, each handler one
// operation of the engine.
#include "U1.h"
#include "ui_U1.h"

void TForm1::Button1Click() { fractal.renderOrStop(); }
void TForm1::Button2Click() { fractal.renderNextView(); }
void TForm1::Button3Click() { fractal.resetView(); }

void TForm1::ComboBox1Change()
{
    fractal.chooseFunction(ui->ComboBox1->currentIndex());
    // The render disabled the list, which sent the focus on to "Reset settings for this
    // iteration"; the next key belongs to the list the user was on.
    ui->ComboBox1->setFocus();
}

void TForm1::SpinEdit1Exit() { fractal.setLimit(ui->SpinEdit1->value()); }

void TForm1::BlackRed1Click() { fractal.pickPreset(zevok::Preset::BlackRed); }
void TForm1::BlackGreen1Click() { fractal.pickPreset(zevok::Preset::BlackGreen); }
void TForm1::BlackBlue1Click() { fractal.pickPreset(zevok::Preset::BlackBlue); }
void TForm1::VelvetGreen1Click() { fractal.pickPreset(zevok::Preset::VelvetGreen); }
void TForm1::GreenLime1Click() { fractal.pickPreset(zevok::Preset::GreenLime); }
