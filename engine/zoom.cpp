#include "explorer.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace zevok {

void applyAspectRule(int anchorX, int anchorY, int &X, int &Y)
{
    const int dy = std::abs(Y - anchorY);
    if (4 * dy > 3 * std::abs(X - anchorX)) {
        // Too tall: 4 * dy / 3 never ends in .5, so the rounding mode does not matter here.
        const int w = int(roundEven((long double)(4 * dy) / 3));
        X = X - anchorX < 0 ? anchorX - w : anchorX + w;
    }
    const int adx = std::abs(X - anchorX);
    if (4 * dy < 3 * adx) {
        const int h = int(roundEven((long double)(3 * adx) / 4)); // 1.5 -> 2, 4.5 -> 4
        Y = Y - anchorY < 0 ? anchorY - h : anchorY + h;
    }
}

void Explorer::startSelection(MouseButton button, int X, int Y)
{
    if (button != MouseButton::Left || iterating)
        return;
    selecting = true;
    anchorX = cornerX = X;
    anchorY = cornerY = Y;
    obnov_bitmapu();
}

void Explorer::trackPointer(int X, int Y)
{
    // Built by appending: GCC 12 reports a false -Wrestrict for "(" + std::string at -O3.
    std::string position = "(";
    position += std::to_string(X);
    position += ',';
    position += std::to_string(Y);
    position += ')';
    controls.setStatus(StatusPanel::Position, position);
    const TColor c = Image1.pixel(X, Y);
    controls.setStatus(StatusPanel::Colour,
        "RGB: (" + std::to_string(redOf(c)) + "," + std::to_string(greenOf(c)) + ","
            + std::to_string(blueOf(c)) + ")");
    // Column 0 and row 0 of the map are never shown.
    if (X > 0 && Y > 0 && X < MapWidth && Y < MapHeight)
        controls.setStatus(StatusPanel::Count, std::to_string(std::as_const(iterationMap)[X][Y]));
    controls.setPictureCursor(PictureCursor::Cross);
    if (!selecting)
        return;
    applyAspectRule(anchorX, anchorY, X, Y);
    drawOutline(anchorX, anchorY, cornerX, cornerY);
    cornerX = X;
    cornerY = Y;
    drawOutline(anchorX, anchorY, cornerX, cornerY);
}

void Explorer::finishSelection(MouseButton, int, int)
{
    if (!selecting)
        return;
    controls.setEnabled(Control::Button2, true);
    selecting = false;
    controls.setPictureCursor(PictureCursor::Default);
    spocitaj_nove_okno();
}

// The inverting outline of the rectangle spanned by two points, right and bottom edges
// excluded; each outline pixel is inverted once, so drawing it twice restores the picture.
void Explorer::drawOutline(int x1, int y1, int x2, int y2)
{
    const int left = std::min(x1, x2), right = std::max(x1, x2) - 1;
    const int top = std::min(y1, y2), bottom = std::max(y1, y2) - 1;
    if (right < left || bottom < top)
        return;
    pictureWillChange();
    for (int x = left; x <= right; ++x) {
        Image1.invertPixel(x, top);
        if (bottom != top)
            Image1.invertPixel(x, bottom);
    }
    for (int y = top + 1; y < bottom; ++y) {
        Image1.invertPixel(left, y);
        if (right != left)
            Image1.invertPixel(right, y);
    }
    const int l = std::clamp(left, 0, Image1.width()), r = std::clamp(right + 1, 0, Image1.width());
    const int t = std::clamp(top, 0, Image1.height()),
              b = std::clamp(bottom + 1, 0, Image1.height());
    if (l < r && t < b)
        controls.pictureChanged(l, t, r, b);
}

TIterationWindow rectangleView(
    const TIterationWindow &t, int &anchorX, int &anchorY, int &cornerX, int &cornerY)
{
    if (cornerX < anchorX)
        std::swap(cornerX, anchorX);
    if (cornerY < anchorY)
        std::swap(cornerY, anchorY);
    TIterationWindow next;
    const double w = __builtin_fabsl((long double)t.TopX - t.BottomX);
    // The picture's size as constants: rows count from the top.
    next.BottomX = (long double)anchorX / PictureWidth * w + t.BottomX;
    next.TopX = (long double)cornerX / PictureWidth * w + t.BottomX;
    const double h = __builtin_fabsl((long double)t.TopY - t.BottomY);
    next.TopY = (long double)(PictureHeight - anchorY) / PictureHeight * h + t.BottomY;
    next.BottomY = (long double)(PictureHeight - cornerY) / PictureHeight * h + t.BottomY;
    next.dx = ((long double)next.TopX - next.BottomX) / PictureWidth;
    next.dy = ((long double)next.TopY - next.BottomY) / PictureHeight;
    return next;
}

void Explorer::spocitaj_nove_okno()
{
    // The steps divide by the bitmap's size, which is the picture's as designed.
    static_assert(PictureWidth == 800 && PictureHeight == 600);
    nextIteration = rectangleView(thisIteration, anchorX, anchorY, cornerX, cornerY);
    if (deepMode)
        setDeepNext(rectangleDeepView(deepThis, anchorX, anchorY, cornerX, cornerY));
    update_sheet();
}

} // namespace zevok
