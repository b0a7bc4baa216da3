// Moving around the plane besides the drag: wheel, keys, pan, and the history of views.
#include "explorer.h"

#include <string_view>

namespace zevok {

PixelRect moveRectangle(Move move, int X, int Y)
{
    switch (move) {
    case Move::ZoomIn: // half the size, the point under the cursor where it was
        return { X - X / 2, Y - Y / 2, X - X / 2 + PictureWidth / 2,
            Y - Y / 2 + PictureHeight / 2 };
    case Move::ZoomOut:
        return { -X, -Y, 2 * PictureWidth - X, 2 * PictureHeight - Y };
    case Move::Left:
        return { -PictureWidth / 4, 0, PictureWidth - PictureWidth / 4, PictureHeight };
    case Move::Right:
        return { PictureWidth / 4, 0, PictureWidth + PictureWidth / 4, PictureHeight };
    case Move::Up:
        return { 0, -PictureHeight / 4, PictureWidth, PictureHeight - PictureHeight / 4 };
    case Move::Down:
        return { 0, PictureHeight / 4, PictureWidth, PictureHeight + PictureHeight / 4 };
    }
    return { 0, 0, PictureWidth, PictureHeight };
}

void Explorer::moveView(const PixelRect &rectangle) { requestMoves({ rectangle }); }

void Explorer::requestMoves(const std::vector<PixelRect> &rectangles)
{
    // Like every other input on the picture: nothing during a filter or a drag; and with no
    // function there is no view to move.
    if (filtering || selecting || functionIndex == -1 || rectangles.empty())
        return;
    pendingMoves.insert(pendingMoves.end(), rectangles.begin(), rectangles.end());
    flushMoves();
}

// The moves that wait, folded: each rectangle turned into a view from the view the one before
// gave, and the last one rendered as "Itarate next iteration" renders it.
void Explorer::flushMoves()
{
    if (renderDepth > 0 || iterating || pendingMoves.empty())
        return;
    std::vector<PixelRect> moves;
    moves.swap(pendingMoves);
    if (functionIndex == -1)
        return;
    if (deepMode) {
        deep::DeepView view = deepThis;
        for (const PixelRect &r : moves)
            view = rectangleDeepView(view, r.x1, r.y1, r.x2, r.y2);
        if (!deepMoveResolves(view))
            return;
        renderMovedView(nearestWindow(view), view);
        return;
    }
    TIterationWindow view = thisIteration;
    for (const PixelRect &r : moves) {
        anchorX = r.x1;
        anchorY = r.y1;
        cornerX = r.x2;
        cornerY = r.y2;
        view = rectangleView(view, anchorX, anchorY, cornerX, cornerY);
    }
    if (!exactMoveResolves(thisIteration, view))
        return;
    // The Next Iteration fields show the new view, as after a drag.
    renderMovedView(view);
}

bool Explorer::exactMoveResolves(const TIterationWindow &from, const TIterationWindow &to)
{
    const long double a = (long double)to.dx * from.dy, b = (long double)to.dy * from.dx;
    const bool ratioKept = a > 0 && b > 0 && __builtin_fabsl(a - b) <= a * 1e-6L;
    if (ratioKept && cellsApart(to.BottomX, to.BottomY, to.dx, to.dy, MapWidth, MapHeight))
        return true;
    // Panel 1 is too narrow for the reason: it says what happened and panel 8 where to go,
    // until the next render gives panel 8 its tagline back.
    controls.setStatus(StatusPanel::Activity, "Too fine");
    controls.setStatus(StatusPanel::Mode, WallHint);
    wallHintShown = true;
    return false;
}

static_assert(std::string_view(DeepWallHint).find(deep::FinestPixelText) != std::string_view::npos);

bool Explorer::deepMoveResolves(const deep::DeepView &to)
{
    if (to.pixel.sign() > 0 && !deep::DeepView::tooFine(to.pixel))
        return true;
    // Panel 8 shows the spacing again at the next render.
    controls.setStatus(StatusPanel::Activity, "Too fine");
    if (to.pixel.sign() > 0)
        controls.setStatus(StatusPanel::Mode, DeepWallHint);
    return false;
}

void Explorer::turnWheel(int vertical, int sideways, int X, int Y)
{
    if (filtering || selecting || functionIndex == -1)
        return;
    wheelVertical += vertical;
    wheelSideways += sideways;
    std::vector<PixelRect> moves;
    for (; wheelVertical >= 120; wheelVertical -= 120)
        moves.push_back(moveRectangle(Move::ZoomIn, X, Y));
    for (; wheelVertical <= -120; wheelVertical += 120)
        moves.push_back(moveRectangle(Move::ZoomOut, X, Y));
    // A sideways step to the left (a positive delta) shows what lies to the left.
    for (; wheelSideways >= 120; wheelSideways -= 120)
        moves.push_back(moveRectangle(Move::Left, X, Y));
    for (; wheelSideways <= -120; wheelSideways += 120)
        moves.push_back(moveRectangle(Move::Right, X, Y));
    requestMoves(moves);
}

void Explorer::goBack() { navigate(historyAt - 1); }

void Explorer::goForward() { navigate(historyAt + 1); }

// Renders a history entry with its function and limit, as a move renders; a Stop puts back
// the function and the limit as well as the views and the picture.
void Explorer::navigate(int index)
{
    if (index < 0 || index >= int(history.size()) || iterating || selecting)
        return;
    const HistoryEntry entry = history[std::size_t(index)];
    keepLimitsForAStop();
    setFunction(entry.functionIndex);
    maxIteration = entry.maxIteration;
    if (entry.deep)
        deepMaxIteration = entry.deepLimit;
    navigatingTo = index;
    renderMovedView(entry.view, entry.deep);
    navigatingTo.reset();
    limitsToPutBack = false;
}

void Explorer::keepLimitsForAStop()
{
    navigationFunction = functionIndex;
    navigationLimit = maxIteration;
    navigationDeepLimit = deepMaxIteration;
    limitsToPutBack = true;
}

void Explorer::noteRendered()
{
    limitsToPutBack = false; // the render ran to its end: its limits stay
    HistoryEntry shown { functionIndex, thisIteration, maxIteration };
    if (deepMode) {
        shown.deep = deepThis;
        shown.deepLimit = deepMaxIteration;
    }
    if (navigatingTo && history[std::size_t(*navigatingTo)] == shown) {
        historyAt = *navigatingTo;
        navigatingTo.reset();
        return;
    }
    navigatingTo.reset();
    if (historyAt >= 0 && history[std::size_t(historyAt)] == shown)
        return; // the same view again
    // A new view after going back drops the views ahead.
    history.erase(history.begin() + (historyAt + 1), history.end());
    history.push_back(shown);
    if (history.size() > HistoryLimit)
        history.erase(history.begin());
    historyAt = int(history.size()) - 1;
}

} // namespace zevok
