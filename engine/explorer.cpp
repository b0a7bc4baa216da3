#include "explorer.h"

#include "float_text.h"
#include "gradient.h"

namespace zevok {

Explorer::Explorer(Controls &c)
    : controls(c)
    , iterationMap(std::make_unique<IterationMap>())
    , iterationMapBackup(std::make_unique<IterationMap>())
{
}

Explorer::~Explorer() = default;

void Explorer::FormCreateState(const std::string &currentDirectory)
{
    startDirectory = currentDirectory;
    controls.setEnabled(Control::Button2, false);
    basic_gradient(0, 0, 0, 255, 255, 255);
    zakresli_gradient();
    selecting = false;
    thisIteration = *defaultView(0);
    maxIteration = 99;
    update_sheet();
    iterating = false;
    nextIteration = savedThisIteration = savedNextIteration = TIterationWindow {};
    cornerX = cornerY = anchorX = anchorY = 0;
}

std::optional<TIterationWindow> Explorer::defaultView(int index) const
{
    TIterationWindow w;
    if (index == 0) {
        w.TopX = 1.5;
        w.BottomX = -2.5;
    } else if (index == 1) {
        w.TopX = 2.0;
        w.BottomX = -2.0;
    } else {
        return std::nullopt;
    }
    w.TopY = 1.5;
    w.BottomY = -1.5;
    w.dx = ((long double)w.TopX - w.BottomX) / Image1.width();
    w.dy = ((long double)w.TopY - w.BottomY) / Image1.height();
    return w;
}

std::string Explorer::floatText(double v) { return formatFloat(v, controls.decimalSeparator()); }

void Explorer::update_sheet()
{
    const double values[12]
        = { thisIteration.TopX, thisIteration.BottomX, thisIteration.TopY, thisIteration.BottomY,
              thisIteration.dx, thisIteration.dy, nextIteration.TopX, nextIteration.BottomX,
              nextIteration.TopY, nextIteration.BottomY, nextIteration.dx, nextIteration.dy };
    for (int i = 0; i < 12; ++i)
        controls.setEditText(3 + i, floatText(values[i]));
    controls.setSpinValue(maxIteration + 1);
}

void Explorer::save_parameters()
{
    savedThisIteration = thisIteration;
    savedNextIteration = nextIteration;
    save_iterationmap();
}

void Explorer::load_parameters()
{
    thisIteration = savedThisIteration;
    nextIteration = savedNextIteration;
    load_iterationmap();
}

void Explorer::save_iterationmap() { *iterationMapBackup = *iterationMap; }

void Explorer::load_iterationmap() { *iterationMap = *iterationMapBackup; }

void Explorer::clearnextIteration()
{
    nextIteration = TIterationWindow {};
    controls.setEnabled(Control::Button2, false);
    update_sheet();
}

void Explorer::SpinEdit1Exit(int spinValue) { maxIteration = orez(spinValue, 2, 600) - 1; }

void Explorer::addLogLine(const std::string &line)
{
    log.push_back(line);
    controls.logLineAdded(line);
}

void Explorer::endMemoWrite() { addLogLine(Separator); }

void Explorer::parameterstomemo()
{
    addLogLine("Top X :" + floatText(thisIteration.TopX));
    addLogLine("Top Y :" + floatText(thisIteration.TopY));
    addLogLine("Bottom X :" + floatText(thisIteration.BottomX));
    addLogLine("Bottom Y :" + floatText(thisIteration.BottomY));
    addLogLine("P/V acc. X:" + floatText(thisIteration.dx));
    addLogLine("P/V acc. Y:" + floatText(thisIteration.dy));
}

void Explorer::basic_gradient(int r1, int g1, int b1, int r2, int g2, int b2)
{
    gradientTable = blendTable(r1, g1, b1, r2, g2, b2);
}

TColor Explorer::get_color(int j) const { return gradientTable[colorIndex(j, maxIteration)]; }

void Explorer::zakresli_gradient()
{
    controls.setStatusPanel(1, "Drawing Graient");
    // Row 600 and column 20 lie outside the strip: the top row shows entry 600, the bottom
    // row entry 1, and entry 0 is never shown.
    for (int i = 0; i <= StripHeight; ++i)
        for (int k = 0; k <= StripWidth; ++k)
            Image2.setPixel(k, i, gradientTable[600 - i]);
    controls.stripChanged();
    controls.setStatusPanel(1, "Idle");
}

namespace {
    void applyPreset(Explorer &e, int i)
    {
        const GradientPreset &p = GradientPresets[i];
        e.basic_gradient(p.r1, p.g1, p.b1, p.r2, p.g2, p.b2);
        e.zakresli_gradient();
    }
} // namespace

void Explorer::BlackRed1Click() { applyPreset(*this, 0); }
void Explorer::BlackGreen1Click() { applyPreset(*this, 1); }
void Explorer::BlackBlue1Click() { applyPreset(*this, 2); }
void Explorer::VelvetGreen1Click() { applyPreset(*this, 3); }
void Explorer::GreenLime1Click() { applyPreset(*this, 4); }

int Explorer::orez(int value, int low, int high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace zevok
