// Iteration control and the gradient presets: each handler forwards to the engine.
#include "U1.h"

void TForm1::Button1Click() { fractal.Button1Click(); }
void TForm1::Button2Click() { fractal.Button2Click(); }
void TForm1::Button3Click() { fractal.Button3Click(); }

void TForm1::ComboBox1Change()
{
    fractal.functionIndex = ComboBox1->currentIndex();
    fractal.ComboBox1Change();
    // The render disabled the list, which sent the focus on to "Reset settings for this
    // iteration"; the next key belongs to the list the user was on.
    ComboBox1->setFocus();
}

void TForm1::SpinEdit1Exit() { fractal.SpinEdit1Exit(SpinEdit1->value()); }

void TForm1::BlackRed1Click() { fractal.BlackRed1Click(); }
void TForm1::BlackGreen1Click() { fractal.BlackGreen1Click(); }
void TForm1::BlackBlue1Click() { fractal.BlackBlue1Click(); }
void TForm1::VelvetGreen1Click() { fractal.VelvetGreen1Click(); }
void TForm1::GreenLime1Click() { fractal.GreenLime1Click(); }
