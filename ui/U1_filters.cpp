// The main window (TForm1): the four filters of the "Image Enhancement" menu.
#include "U1.h"

// "Enhacement" is the menu item's given name.
void TForm1::ImageEnhacement1Click() { fractal.applyFilter(zevok::Filter::AutomaticEnhancement); }
void TForm1::InversiveImageEnhancement1Click()
{
    fractal.applyFilter(zevok::Filter::InverseEnhancement);
}
void TForm1::Blurry1Click() { fractal.applyFilter(zevok::Filter::Blurry); }
void TForm1::ColorBlur1Click() { fractal.applyFilter(zevok::Filter::ColorBlur); }
