// The gradient editor, opened from the main window.
#include "U1.h"
#include "U2.h"

void TForm1::GradientSetting1Click()
{
    TForm2 Form2(this);
    Form2.set_gradient(fractal.gradientTable[0], fractal.gradientTable[600]);
    Form2.exec();
    // However the dialog was closed, its table is taken.
    for (int i = 0; i <= 600; ++i)
        fractal.gradientTable[i] = Form2.get_gradient(i);
    fractal.zakresli_gradient();
}
