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
};

// The status bar's panels that carry text, by what they show.
enum class StatusPanel {
    Activity = 1, // "Idle", "Computing fractal", ...
    Position = 3, // "(x,y)" of the mouse over the picture
    Colour = 5, // "RGB: (r,g,b)" under the mouse
    Count = 7, // the iteration count under the mouse
};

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
// implements it over its widgets; tests implement it with a recorder.
class Controls {
public:
    virtual ~Controls() = default;
    // Around every render and filter, nested ones too: started and finished come in pairs.
    virtual void operationStarted(Operation operation) = 0;
    virtual void operationFinished(Operation operation) = 0;
    virtual void setStatus(StatusPanel panel, const std::string &text) = 0;
    virtual void setProgress(int position) = 0;
    virtual void setReadout(Readout readout, const std::string &text) = 0;
    virtual void setViewField(ViewGroup group, ViewField field, const std::string &text) = 0;
    // SpinEdit1 ("Max. Iter./pixel:"); the widget limits the shown value to its range.
    virtual void setLimit(int shown) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setCaption(Control control, const std::string &caption) = 0;
    // Selects an item of the function list without raising its change event (-1: none).
    virtual void showFunction(int index) = 0;
    virtual void logLineAdded(const std::string &line) = 0;
    // The rectangle [left, right) x [top, bottom) of the picture was rewritten.
    virtual void pictureChanged(int left, int top, int right, int bottom) = 0;
    virtual void stripChanged() = 0;
    virtual void setPictureCursor(PictureCursor cursor) = 0;
    // The decimal separator of the user's locale at this moment.
    virtual char decimalSeparator() = 0;
};

// Controls that go nowhere: the headless renderer's.
class NullControls : public Controls {
public:
    void operationStarted(Operation) override { }
    void operationFinished(Operation) override { }
    void setStatus(StatusPanel, const std::string &) override { }
    void setProgress(int) override { }
    void setReadout(Readout, const std::string &) override { }
    void setViewField(ViewGroup, ViewField, const std::string &) override { }
    void setLimit(int) override { }
    void setEnabled(Control, bool) override { }
    void setCaption(Control, const std::string &) override { }
    void showFunction(int) override { }
    void logLineAdded(const std::string &) override { }
    void pictureChanged(int, int, int, int) override { }
    void stripChanged() override { }
    void setPictureCursor(PictureCursor) override { }
    char decimalSeparator() override { return '.'; }
};

} // namespace zevok
