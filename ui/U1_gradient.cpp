// The main window (TForm1): opens the gradient editor (TForm2) and takes its table.
#include "U1.h"
#include "U2.h"

void TForm1::GradientSetting1Click()
{
    TForm2 Form2(this);
    const zevok::GradientTable &table = fractal.state().gradientTable;
    Form2.set_gradient(table.front(), table.back());
    Form2.exec();
    // However the dialog was closed, its table is taken.
    zevok::GradientTable edited;
    for (int i = 0; i < zevok::GradientSize; ++i)
        edited[i] = Form2.get_gradient(i);
    fractal.setGradient(edited);
}
