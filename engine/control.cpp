#include "explorer.h"

namespace zevok {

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
    obnov_bitmapu();
    load_parameters();
    update_sheet();
}

void Explorer::render()
{
    save_parameters();
    iterating = true;
    draw_fractal();
    zalohuj_bitmapu();
    iterating = false;
    update_sheet();
}

void Explorer::renderNextView()
{
    save_parameters();
    thisIteration = nextIteration;
    update_sheet();
    iterating = true;
    draw_fractal();
    zalohuj_bitmapu();
    iterating = false;
}

void Explorer::resetView() { chooseFunction(functionIndex); }

void Explorer::chooseFunction(int index)
{
    functionIndex = functionOrNone(index);
    if (auto view = defaultView(functionIndex))
        thisIteration = *view;
    clearnextIteration();
    update_sheet();
    renderOrStop();
}

void Explorer::draw_fractal()
{
    controls.operationStarted(Operation::Render);
    controls.setStatus(StatusPanel::Activity, "Computing fractal");
    inactivewhileiterate();
    const TIterationWindow v = thisIteration;
    if (functionIndex == 0)
        DrawMandelbrot2(v.BottomX, v.BottomY, v.dx, v.dy, Image1.width(), Image1.height());
    else if (functionIndex == 1)
        DrawMandelbrot4(v.BottomX, v.BottomY, v.dx, v.dy, Image1.width(), Image1.height());
    activeafteriterate();
    controls.setStatus(StatusPanel::Activity, "Idle");
    controls.operationFinished(Operation::Render);
}

void Explorer::zalohuj_bitmapu() { Image3.copyFrom(Image1); }

void Explorer::obnov_bitmapu()
{
    Image1.copyFrom(Image3);
    controls.pictureChanged(0, 0, Image1.width(), Image1.height());
}

void Explorer::inactivewhileiterate()
{
    controls.setCaption(Control::Button1, "&Stop");
    controls.setEnabled(Control::Button2, false);
    controls.setEnabled(Control::ComboBox1, false);
    controls.setEnabled(Control::ColorSetting1, false);
    controls.setEnabled(Control::Open1, false);
}

void Explorer::activeafteriterate()
{
    controls.setCaption(Control::Button1, "&Iterate");
    if (nextIteration.dx > 0)
        controls.setEnabled(Control::Button2, true);
    controls.setEnabled(Control::ComboBox1, true);
    for (Control item :
        { Control::GradientSetting1, Control::BasicGradient1, Control::ImageEnhacement1,
            Control::InversiveImageEnhancement1, Control::Blurry1, Control::ColorBlur1 })
        controls.setEnabled(item, true);
    controls.setEnabled(Control::ColorSetting1, true);
    controls.setEnabled(Control::Open1, true);
}

namespace {
    constexpr Control filterGated[] = { Control::Button1, Control::Button2, Control::Button3,
        Control::Button4, Control::ComboBox1, Control::ColorSetting1, Control::Open1 };
}

void Explorer::inactiveall()
{
    for (Control c : filterGated)
        controls.setEnabled(c, false);
}

void Explorer::activeall()
{
    for (Control c : filterGated)
        controls.setEnabled(c, true);
}

} // namespace zevok
