#pragma once

#include <string>

namespace zevok {

// The controls of the main window whose enabled state or caption the engine sets.
enum class Control {
    Button1, // "&Iterate" / "&Stop"
    Button2, // "Itarate &next iteration" (the misspelling is the program's caption)
    Button3, // "Reset settings for this iteration"
    Button4, // the log's "Save"
    ComboBox1,
    ColorSetting1,
    GradientSetting1,
    BasicGradient1,
    ImageEnhacement1,
    InversiveImageEnhancement1,
    Blurry1,
    ColorBlur1,
    Open1,
    Back1, // the View menu's "&Back", "&Forward", "Zoom &In" and "Zoom &Out"
    Forward1,
    ZoomIn1,
    ZoomOut1,
};
constexpr int ControlCount = int(Control::ZoomOut1) + 1;

// The status bar's panels that carry text, by what they show.
enum class StatusPanel {
    Activity = 1, // "Idle", "Computing fractal", ...
    Position = 3, // "(x,y)" of the mouse over the picture
    Colour = 5, // "RGB: (r,g,b)" under the mouse
    Count = 7, // the iteration count under the mouse
    Mode = 8, // the tagline; while Deep zoom is on, the deep arithmetic and its pixel spacing
};

// Panel 8's designed text, which comes back when Deep zoom is turned off.
inline constexpr const char *StatusTagline = "Zevok Fractal - explore, zoom, enjoy";
// Panel 8 when the exact arithmetic cannot show a move's view, until the next render.
inline constexpr const char *WallHint = "Too fine for doubles: turn on View > Deep zoom";
// Panel 8 when a deep move's view would be finer than the deep arithmetic's finest spacing.
inline constexpr const char *DeepWallHint = "Deep zoom ends at 1e-4900 a pixel";

// The two progress read-outs.
enum class Readout {
    Percentage, // LabeledEdit1, "Percentage:"
    Iterations, // LabeledEdit2, "n. iterations:"
};

// The two groups of read-only view fields, and their six fields in the file's order.
enum class ViewGroup { This, Next };
enum class ViewField { TopX, BottomX, TopY, BottomY, dx, dy };

// The long operations, which pump the message queue while they run.
enum class Operation { Render, Filter };

enum class PictureCursor { Default, Cross };

// The one narrow interface through which the engine reaches the window. The main window
// implements it over its widgets; tests implement it with a recorder; zevok-render uses it as
// it stands, where every call does nothing.
class Controls {
public:
    virtual ~Controls() = default;
    // Called once per row or column of a long operation: where the window handles its events,
    // so that Stop and every other nested operation run in the middle of it.
    virtual void pump() { }
    // Whether pump() may run handlers that read or change the map of the render under way
    // (Stop, the read-outs, the colours, a nested render). Where none can, a render's workers
    // write its rows straight into the map.
    virtual bool pumpRunsHandlers() const { return true; }
    // Whether the progress bar and the read-outs are shown anywhere: where not, a render builds
    // no read-out texts for its rows.
    virtual bool showsReadouts() const { return true; }
    // Around every render and filter, nested ones too: started and finished come in pairs,
    // however the operation ends.
    virtual void operationStarted(Operation) { }
    virtual void operationFinished(Operation) { }
    virtual void setStatus(StatusPanel, const std::string &) { }
    virtual void setProgress(int) { }
    virtual void setReadout(Readout, const std::string &) { }
    virtual void setViewField(ViewGroup, ViewField, const std::string &) { }
    // SpinEdit1 ("Max. Iter./pixel:"); the widget limits the shown value to its range.
    virtual void setLimit(int) { }
    // Whether the deep arithmetic is on (View > Deep zoom), told before the limit is shown.
    virtual void showDeep(bool) { }
    virtual void setEnabled(Control, bool) { }
    virtual void setCaption(Control, const std::string &) { }
    // Selects an item of the function list without raising its change event (-1: none).
    virtual void showFunction(int) { }
    virtual void logLineAdded(const std::string &) { }
    // The rectangle [left, right) x [top, bottom) of the picture was rewritten.
    virtual void pictureChanged(int, int, int, int) { }
    virtual void stripChanged() { }
    virtual void setPictureCursor(PictureCursor) { }
    // The decimal separator of the user's locale at this moment.
    virtual char decimalSeparator() { return '.'; }
};

} // namespace zevok
