/*
 * Holds the state of a fractal viewer and carries it between documents, on-screen controls and a
 * log. The current and the next view exist twice, as windows of plain numbers and as deep views of
 * centre and pixel size; in deep mode setView and setNextView fill both forms. A file is opened by
 * applying its document to the state first, and only then drawing the sheet and the colour strip
 * and asking for a render. Iteration limits are kept one below the number shown to the user, and a
 * next view whose dx is 0 counts as none.
 */
#include "explorer.h"

#include "float_text.h"
#include "gradient.h"

#include <algorithm>

namespace zevok {

Explorer::Explorer(Controls &c)
    : controls(c)
{
}

Explorer::~Explorer() = default;

void Explorer::startUp(const std::string &currentDirectory)
{
    startDirectory = currentDirectory;
    controls.setEnabled(Control::Button2, false);
    basic_gradient(0, 0, 0, 255, 255, 255);
    zakresli_gradient();
    selecting = false;
    // Dereferenced without a test: index 0 has a view, and only indices other than 0 and 1 give
    // nullopt.
    thisIteration = *defaultView(0);
    // The stored form of a shown limit of 100, as setLimit(100) would leave it.
    maxIteration = 99;
    update_sheet();
    iterating = false;
    nextIteration = savedThisIteration = savedNextIteration = TIterationWindow {};
    cornerX = cornerY = anchorX = anchorY = 0;
    showMoveStates(true);
}

// Both views are 3 high and 4 wide, the second centred on x = 0 and the first shifted left to
// centre on -0.5. The steps come from the picture's present size, so at 800 pixels across dx would
// be 4 / 800 = 0.005.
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

// In deep mode the deep views travel as text beside the plain windows, and the deep limit is
// stored in full in the deep part.
FractalDocument Explorer::document() const
{
    FractalDocument d { functionIndex, thisIteration, nextIteration, maxIteration, gradientTable,
        {}, colouring };
    if (deepMode) {
        const auto place = [](const deep::DeepView &v) {
            return DeepPlace { deepText(v.re), deepText(v.im), deepText(v.pixel) };
        };
        d.deep = DeepDocument { place(deepThis), std::nullopt, deepMaxIteration };
        if (deepNext)
            d.deep->next = place(*deepNext);
        // The plain limit field has to stay within 599, so a deep limit of 5000 is written here as
        // 599 and survives only in d.deep.
        d.maxIteration = std::min(deepMaxIteration, LimitHigh - 1);
    }
    return d;
}

void Explorer::applyDocument(const FractalDocument &d)
{
    setFunction(d.functionIndex);
    thisIteration = d.thisIteration;
    nextIteration = d.nextIteration;
    // A limit out of range is brought within 1..599 as the spin edit would bring it, so the
    // colour mapping never divides by zero.
    maxIteration = orez(d.maxIteration, LimitLow - 1, LimitHigh - 1);
    gradientTable = d.gradientTable;
    colouring = d.colouring;
    fractions.clear(); // of the picture before: the render that follows makes them again
    // Last, because for a document without a usable deep view it converts the windows and the
    // limit assigned above.
    applyDeepDocument(d);
}

// An empty result from parsing the main view is treated like a document with no deep part: deep
// mode, if on, stays on and works from the plain windows. A deep next view is used only together
// with a deep main view.
void Explorer::applyDeepDocument(const FractalDocument &d)
{
    std::optional<deep::DeepView> view, next;
    if (d.deep) {
        view = deep::DeepView::parse(d.deep->view.re, d.deep->view.im, d.deep->view.pixel);
        if (d.deep->next)
            next = deep::DeepView::parse(d.deep->next->re, d.deep->next->im, d.deep->next->pixel);
    }
    // A file saved deep opens deep; one saved exact, opened while deep is on, has its views
    // taken as deep ones.
    if (view) {
        deepMode = true;
        controls.showDeep(true);
        setDeepView(*view);
        setDeepNext(next);
        setDeepLimit(d.deep->maxIteration);
    } else if (deepMode) {
        deepThis = deepOfWindow(thisIteration);
        deepNext.reset();
        if (nextIteration.dx > 0)
            deepNext = deepOfWindow(nextIteration);
        deepMaxIteration = maxIteration;
    }
}

void Explorer::setFunction(int index)
{
    functionIndex = functionOrNone(index);
    controls.showFunction(functionIndex);
}

void Explorer::setView(const TIterationWindow &view)
{
    thisIteration = view;
    if (deepMode)
        deepThis = deepOfWindow(view);
}

void Explorer::setNextView(const TIterationWindow &view)
{
    nextIteration = view;
    if (deepMode)
        deepNext = view.dx > 0 ? std::optional(deepOfWindow(view)) : std::nullopt;
}

// Takes the limit as shown and stores one less, clamping before the subtraction: outside deep mode
// 700 becomes 600 and is stored as 599, while 0 becomes 2 and is stored as 1.
void Explorer::setLimit(int shown)
{
    if (deepMode)
        deepMaxIteration = orez(shown, LimitLow, DeepIterationMax) - 1;
    else
        maxIteration = orez(shown, LimitLow, LimitHigh) - 1;
}

std::string Explorer::floatText(double v) { return formatFloat(v, controls.decimalSeparator()); }

void Explorer::update_sheet()
{
    const TIterationWindow *views[2] = { &thisIteration, &nextIteration };
    // Null when there is no deep next view; that group then falls through to the plain fields of
    // nextIteration, even in deep mode.
    const deep::DeepView *deepViews[2] = { &deepThis, deepNext ? &*deepNext : nullptr };
    for (ViewGroup group : { ViewGroup::This, ViewGroup::Next }) {
        if (deepMode && deepViews[int(group)]) {
            showDeepFields(group, *deepViews[int(group)]);
            continue;
        }
        for (int i = 0; i < 6; ++i)
            controls.setViewField(
                group, ViewField(i), floatText(views[int(group)]->*WindowFields[i]));
    }
    controls.setLimit(limitInForce() + 1);
    if (deepMode)
        controls.setStatus(StatusPanel::Mode, deepStatusText(deepThis.pixel));
}

// A deep view has no stored edges, so they are worked out from the centre, half the picture's size
// and the pixel size. One pixel size serves both axes, hence the same value for dx and dy.
void Explorer::showDeepFields(ViewGroup group, const deep::DeepView &v)
{
    // Doubles would show one value for a whole run of cells past about 1e-16 a pixel.
    const char sep = controls.decimalSeparator();
    const auto show = [&](ViewField field, const deep::Real &value) {
        controls.setViewField(group, field, viewFieldText(value, v.pixel, sep));
    };
    show(ViewField::TopX, deepEdge(v.re, v.pixel, PictureWidth / 2));
    show(ViewField::BottomX, deepEdge(v.re, v.pixel, -PictureWidth / 2));
    show(ViewField::TopY, deepEdge(v.im, v.pixel, PictureHeight / 2));
    show(ViewField::BottomY, deepEdge(v.im, v.pixel, -PictureHeight / 2));
    show(ViewField::dx, v.pixel);
    show(ViewField::dy, v.pixel);
}

// There is one backup, overwritten by each call. It covers both forms of the two views and the
// iteration map with its fractions; the limit, the function and the colours are not in it, so
// load_parameters leaves those as they are.
void Explorer::save_parameters()
{
    savedThisIteration = thisIteration;
    savedNextIteration = nextIteration;
    deepSavedThis = deepThis;
    deepSavedNext = deepNext;
    save_iterationmap();
}

void Explorer::load_parameters()
{
    thisIteration = savedThisIteration;
    nextIteration = savedNextIteration;
    deepThis = deepSavedThis;
    deepNext = deepSavedNext;
    load_iterationmap();
}

void Explorer::save_iterationmap()
{
    iterationMapBackup = iterationMap;
    fractionsBackup = fractions;
}

void Explorer::load_iterationmap()
{
    iterationMap = iterationMapBackup;
    fractions = fractionsBackup;
}

void Explorer::clearnextIteration()
{
    nextIteration = TIterationWindow {};
    deepNext.reset();
    controls.setEnabled(Control::Button2, false);
    update_sheet();
}

void Explorer::addLogLine(const std::string &line)
{
    log.push_back(line);
    controls.logLineAdded(line);
    // Trimmed a tenth at a time, so that the erase is rare, and only up to the end of an
    // entry, so that the log still starts with one.
    if (log.size() > logLineLimit + logLineLimit / 10) {
        // With a limit of 1000, trimming starts at 1101 lines and cut starts at 101. It is at
        // least 1 here, so log[cut - 1] is in range. If no separator follows, cut reaches the end
        // and the whole log goes.
        std::size_t cut = log.size() - logLineLimit;
        while (cut < log.size() && log[cut - 1] != Separator)
            ++cut;
        log.erase(log.begin(), log.begin() + std::ptrdiff_t(cut));
    }
}

void Explorer::endMemoWrite() { addLogLine(Separator); }

void Explorer::logEntry(const std::string &line)
{
    addLogLine(line);
    endMemoWrite();
}

void Explorer::parameterstomemo() { parameterstomemo(thisIteration); }

// Adds no separator, so the entry stays open for more lines until endMemoWrite closes it.
void Explorer::parameterstomemo(const TIterationWindow &v)
{
    addLogLine("Top X :" + floatText(v.TopX));
    addLogLine("Top Y :" + floatText(v.TopY));
    addLogLine("Bottom X :" + floatText(v.BottomX));
    addLogLine("Bottom Y :" + floatText(v.BottomY));
    addLogLine("P/V acc. X:" + floatText(v.dx));
    addLogLine("P/V acc. Y:" + floatText(v.dy));
}

void Explorer::basic_gradient(int r1, int g1, int b1, int r2, int g2, int b2)
{
    gradientTable = blendTable(r1, g1, b1, r2, g2, b2);
}

TColor Explorer::get_color(int j) const { return gradientTable[colorIndex(j, maxIteration)]; }

void Explorer::zakresli_gradient()
{
    // "Graient" is the program's own status text.
    controls.setStatus(StatusPanel::Activity, "Drawing Graient");
    drawStrip();
    controls.setStatus(StatusPanel::Activity, "Idle");
}

void Explorer::drawStrip()
{
    drawStrip(colouring.palette
            ? std::optional<ColourMap>(std::in_place, colouring, gradientTable, maxIteration)
            : std::nullopt);
}

// The gradient is drawn unless a palette is set and a map is passed as well.
void Explorer::drawStrip(const std::optional<ColourMap> &colours)
{
    if (colouring.palette && colours) {
        // The palette's colours of the counts the gradient's entries stand for: the limit's
        // counts from the bottom up, the inside at the top.
        for (int i = 0; i < StripHeight; ++i) {
            // Row 0 gives 1 + maxIteration, the count that stands for the inside: 100 for a limit
            // of 99. The long double keeps the fraction until roundEven.
            const auto count = std::int32_t(
                1 + roundEven((long double)(GradientLast - i) * maxIteration / GradientLast));
            std::fill_n(Image2.rowToOverwrite(i), StripWidth,
                Bitmap::toNative(Bitmap::fromNative(colours->pixel(count, 0))));
        }
    } else {
        // The top row shows entry 600, the bottom row entry 1, and entry 0 is never shown.
        for (int i = 0; i < StripHeight; ++i)
            std::fill_n(Image2.rowToOverwrite(i), StripWidth,
                Bitmap::toNative(gradientTable[GradientSize - 1 - i]));
    }
    controls.stripChanged();
}

void Explorer::showGradient() { zakresli_gradient(); }

void Explorer::pickPreset(Preset preset)
{
    const GradientPreset &p = GradientPresets[int(preset)];
    basic_gradient(p.r1, p.g1, p.b1, p.r2, p.g2, p.b2);
    // Cleared before the strip is drawn, or drawStrip would still take the palette's branch.
    colouring.palette.reset(); // the gradient picked is the one in use from the next render
    zakresli_gradient();
}

void Explorer::setGradient(const GradientTable &table)
{
    gradientTable = table;
    colouring.palette.reset();
    zakresli_gradient();
}

// Files: each operation and its log entry, the same for the window and zevok-render.

void Explorer::loadFile(FileStore &files, const std::string &path)
{
    // The file is read in full before any state changes; if loadFractal throws, the old state
    // stays and nothing is logged.
    applyDocument(files.loadFractal(path, controls.decimalSeparator()));
    logEntry("Loaded file : " + path);
}

void Explorer::openFile(FileStore &files, const std::string &path)
{
    loadFile(files, path);
    update_sheet();
    zakresli_gradient();
    renderOrStop();
}

void Explorer::saveFile(FileStore &files, const std::string &path)
{
    files.saveFractal(path, document(), controls.decimalSeparator());
    logEntry("File Saved : " + path);
}

void Explorer::exportPicture(FileStore &files, const std::string &path)
{
    files.exportPicture(path, Image1, document());
    logEntry("Picture Exported: " + path);
}

void Explorer::saveLog(FileStore &files, const std::string &path)
{
    // Written before its own entry is added, so the saved file does not contain the "Log Saved"
    // line for itself.
    files.saveLog(path, log);
    logEntry("Log Saved : " + path);
}

void Explorer::notePrinted() { logEntry("Picture send for print."); }

// Clamps value to low..high, both ends included: orez(700, 1, 599) is 599 and orez(0, 1, 599) is
// 1.
int Explorer::orez(int value, int low, int high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace zevok
