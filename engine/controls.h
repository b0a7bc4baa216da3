#pragma once

#include <string>

namespace zevok {

// The controls of the main window that the engine drives.
enum class Control {
    Button1, // "&Iterate" / "&Stop"
    Button2, // "Itarate &next iteration"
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

enum class PictureCursor { Default, Cross };

// The one narrow interface through which the engine reaches the window. The main window
// implements it over its widgets; tests implement it with a recorder.
class Controls {
public:
    virtual ~Controls() = default;
    virtual void setStatusPanel(int panel, const std::string &text) = 0;
    virtual void setProgress(int position) = 0;
    // LabeledEdit1 ("Percentage:") .. LabeledEdit14, by number.
    virtual void setEditText(int labeledEdit, const std::string &text) = 0;
    // SpinEdit1; the widget limits the shown value to its range.
    virtual void setSpinValue(int value) = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setCaption(Control control, const std::string &caption) = 0;
    // Selects an item of the function list without raising its change event (-1: none).
    virtual void setFunctionIndex(int index) = 0;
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
    void setStatusPanel(int, const std::string &) override { }
    void setProgress(int) override { }
    void setEditText(int, const std::string &) override { }
    void setSpinValue(int) override { }
    void setEnabled(Control, bool) override { }
    void setCaption(Control, const std::string &) override { }
    void setFunctionIndex(int) override { }
    void logLineAdded(const std::string &) override { }
    void pictureChanged(int, int, int, int) override { }
    void stripChanged() override { }
    void setPictureCursor(PictureCursor) override { }
    char decimalSeparator() override { return '.'; }
};

} // namespace zevok
