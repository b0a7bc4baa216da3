// The four filters: each handler forwards to the engine's busy frame.
#include "U1.h"

void TForm1::ImageEnhacement1Click() { fractal.ImageEnhacement1Click(); }
void TForm1::InversiveImageEnhancement1Click() { fractal.InversiveImageEnhancement1Click(); }
void TForm1::Blurry1Click() { fractal.Blurry1Click(); }
void TForm1::ColorBlur1Click() { fractal.ColorBlur1Click(); }
