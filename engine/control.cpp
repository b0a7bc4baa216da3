#include "explorer.h"

namespace zevok {

// The frame of a render: the status, the gating and "operation started" on entry, and on the
// way out (at its end, after a Stop, or through an error in the middle of it) the controls
// enabled again, "Idle" and "operation finished", so the window never stays busy.
class Explorer::RenderFrame {
public:
    explicit RenderFrame(Explorer &e)
        : e(e)
    {
        e.controls.operationStarted(Operation::Render);
        e.controls.setStatus(StatusPanel::Activity, "Computing fractal");
        if (e.wallHintShown && !e.deepMode)
            e.controls.setStatus(StatusPanel::Mode, StatusTagline);
        e.wallHintShown = false;
        e.inactivewhileiterate();
    }
    ~RenderFrame()
    {
        e.activeafteriterate();
        e.controls.setStatus(StatusPanel::Activity, "Idle");
        e.controls.operationFinished(Operation::Render);
    }
    RenderFrame(const RenderFrame &) = delete;
    RenderFrame &operator=(const RenderFrame &) = delete;

private:
    Explorer &e;
};

namespace {
    // A count of running renders, kept however a render ends.
    class Depth {
    public:
        explicit Depth(int &depth)
            : depth(depth)
        {
            ++depth;
        }
        ~Depth() { --depth; }
        Depth(const Depth &) = delete;
        Depth &operator=(const Depth &) = delete;

    private:
        int &depth;
    };

    // The busy flag of one render, cleared however the render ends.
    class BusyFlag {
    public:
        explicit BusyFlag(bool &flag)
            : flag(flag)
        {
            flag = true;
        }
        ~BusyFlag() { flag = false; }
        BusyFlag(const BusyFlag &) = delete;
        BusyFlag &operator=(const BusyFlag &) = delete;

    private:
        bool &flag;
    };
} // namespace

void Explorer::renderOrStop()
{
    if (iterating)
        stop();
    else
        render();
}

void Explorer::stop()
{
    // Nested in the running render's pump: it puts back what the render replaces.
    iterating = false;
    // What waited for the render's end goes with it; Back, Forward and Go to also put back
    // the function and the limit they set.
    pendingMoves.clear();
    navigatingTo.reset();
    if (limitsToPutBack) {
        limitsToPutBack = false;
        setFunction(navigationFunction);
        maxIteration = navigationLimit;
        deepMaxIteration = navigationDeepLimit;
    }
    obnov_bitmapu();
    load_parameters();
    update_sheet();
}

// The render of thisIteration and the backup of its picture, busy while it runs.
void Explorer::drawAndKeep()
{
    const Depth depth(renderDepth);
    const BusyFlag busy(iterating);
    draw_fractal();
    zalohuj_bitmapu();
}

void Explorer::render()
{
    save_parameters();
    drawAndKeep();
    update_sheet();
    flushMoves();
}

void Explorer::renderNextView()
{
    // A click's view (spacing 0) renders its one point everywhere, as in the exact mode; one
    // finer than the deep arithmetic reaches is not made.
    if (deepMode && (!deepNext || deep::DeepView::tooFine(deepNext->pixel))) {
        if (deepNext)
            deepMoveResolves(*deepNext);
        return;
    }
    save_parameters();
    thisIteration = nextIteration;
    if (deepMode)
        deepThis = *deepNext;
    renderShownView();
}

void Explorer::renderMovedView(
    const TIterationWindow &view, const std::optional<deep::DeepView> &deepView)
{
    // The views from before the move are what a Stop puts back.
    save_parameters();
    thisIteration = nextIteration = view;
    if (deepMode) {
        setDeepView(deepView ? *deepView : deepOfWindow(view));
        setDeepNext(deepThis);
    }
    renderShownView();
}

void Explorer::renderShownView()
{
    update_sheet();
    drawAndKeep();
    flushMoves();
}

void Explorer::resetView() { chooseFunction(functionIndex); }

void Explorer::chooseFunction(int index)
{
    functionIndex = functionOrNone(index);
    if (auto view = defaultView(functionIndex)) {
        thisIteration = *view;
        if (deepMode)
            deepThis = deepOfWindow(*view);
    }
    clearnextIteration();
    update_sheet();
    renderOrStop();
}

void Explorer::draw_fractal()
{
    const RenderFrame frame(*this);
    const TIterationWindow v = thisIteration;
    renderCompleted = false;
    pictureWillChange();
    if (deepMode && functionIndex != -1)
        renderDeep();
    else if (functionIndex == 0)
        DrawMandelbrot2(v.BottomX, v.BottomY, v.dx, v.dy, Image1.width(), Image1.height());
    else if (functionIndex == 1)
        DrawMandelbrot4(v.BottomX, v.BottomY, v.dx, v.dy, Image1.width(), Image1.height());
    // Before the frame closes, so that Back and Forward are enabled as the history now says.
    if (renderCompleted)
        noteRendered();
}

void Explorer::zalohuj_bitmapu() { backupIsPicture = true; }

void Explorer::obnov_bitmapu()
{
    // Image3 keeps the backup after this: the picture may change again without a copy.
    if (!backupIsPicture)
        Image1.copyFrom(Image3);
    controls.pictureChanged(0, 0, Image1.width(), Image1.height());
}

void Explorer::pictureWillChange()
{
    if (backupIsPicture)
        Image3.copyFrom(Image1);
    backupIsPicture = false;
}

void Explorer::inactivewhileiterate()
{
    controls.setCaption(Control::Button1, "&Stop");
    controls.setEnabled(Control::Button2, false);
    controls.setEnabled(Control::ComboBox1, false);
    controls.setEnabled(Control::ColorSetting1, false);
    controls.setEnabled(Control::Open1, false);
    showMoveStates(false);
}

void Explorer::activeafteriterate()
{
    controls.setCaption(Control::Button1, "&Iterate");
    if (deepMode ? deepNext && deepNext->pixel.sign() > 0 : nextIteration.dx > 0)
        controls.setEnabled(Control::Button2, true);
    controls.setEnabled(Control::ComboBox1, true);
    for (Control item :
        { Control::GradientSetting1, Control::BasicGradient1, Control::ImageEnhacement1,
            Control::InversiveImageEnhancement1, Control::Blurry1, Control::ColorBlur1 })
        controls.setEnabled(item, true);
    controls.setEnabled(Control::ColorSetting1, true);
    controls.setEnabled(Control::Open1, true);
    showMoveStates(true);
}

namespace {
    constexpr Control filterGated[] = { Control::Button1, Control::Button2, Control::Button3,
        Control::Button4, Control::ComboBox1, Control::ColorSetting1, Control::Open1 };
}

void Explorer::inactiveall()
{
    for (Control c : filterGated)
        controls.setEnabled(c, false);
    showMoveStates(false);
}

void Explorer::activeall()
{
    for (Control c : filterGated)
        controls.setEnabled(c, true);
    showMoveStates(true);
}

// The View menu, gated like "Itarate next iteration": each item only where it can act.
void Explorer::showMoveStates(bool enabled)
{
    const bool function = functionIndex != -1;
    controls.setEnabled(Control::Back1, enabled && canGoBack());
    controls.setEnabled(Control::Forward1, enabled && canGoForward());
    controls.setEnabled(Control::ZoomIn1, enabled && function);
    controls.setEnabled(Control::ZoomOut1, enabled && function);
}

} // namespace zevok
