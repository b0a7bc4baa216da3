// The main window (TForm1): the zoom selection; the picture's mouse events go to the engine.
#include "U1.h"

#include <optional>

namespace {
std::optional<zevok::MouseButton> button(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return zevok::MouseButton::Left;
    case Qt::RightButton:
        return zevok::MouseButton::Right;
    case Qt::MiddleButton:
        return zevok::MouseButton::Middle;
    default:
        return std::nullopt;
    }
}
} // namespace

void TForm1::Image1MouseDown(Qt::MouseButton b, int X, int Y)
{
    if (auto mb = button(b))
        fractal.startSelection(*mb, X, Y);
}

void TForm1::Image1MouseMove(int X, int Y) { fractal.trackPointer(X, Y); }

void TForm1::Image1MouseUp(Qt::MouseButton b, int X, int Y)
{
    if (auto mb = button(b))
        fractal.finishSelection(*mb, X, Y);
}
