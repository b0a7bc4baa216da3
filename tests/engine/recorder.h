#pragma once

#include "controls.h"
#include "explorer.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zevok {
// The fixtures' way to the explorer's fields (a hand-made map, a picture, a running flag) and
// to the steps of its operations, which the tests check one by one.
struct ExplorerAccess {
    static ExplorerState &state(Explorer &e) { return e; }
    static void update_sheet(Explorer &e) { e.update_sheet(); }
    static void save_parameters(Explorer &e) { e.save_parameters(); }
    static void load_parameters(Explorer &e) { e.load_parameters(); }
    static void clearnextIteration(Explorer &e) { e.clearnextIteration(); }
    static void endMemoWrite(Explorer &e) { e.endMemoWrite(); }
    static void parameterstomemo(Explorer &e) { e.parameterstomemo(); }
    static TColor get_color(const Explorer &e, int j) { return e.get_color(j); }
    static void inactiveall(Explorer &e) { e.inactiveall(); }
    static void activeall(Explorer &e) { e.activeall(); }
};
} // namespace zevok

// Records what the engine does to the window's controls.
struct Recorder : zevok::Controls {
    std::map<zevok::StatusPanel, std::string> panels { { zevok::StatusPanel::Activity, "Idle" } };
    std::map<zevok::Readout, std::string> readouts;
    std::map<std::pair<zevok::ViewGroup, zevok::ViewField>, std::string> viewFields;
    std::map<zevok::Control, bool> enabled;
    std::map<zevok::Control, std::string> captions { { zevok::Control::Button1, "&Iterate" } };
    std::vector<int> progressHistory;
    std::vector<std::string> statusHistory;
    std::vector<std::string> operations; // "+render", "-render", "+filter", "-filter"
    std::vector<std::string> logLines;
    int progress = 0;
    int spin = 100;
    int functionIndex = 0;
    int pictureChanges = 0;
    zevok::PictureCursor cursor = zevok::PictureCursor::Default;
    char separator = '.';

    Recorder()
    {
        using zevok::Control;
        for (Control c : { Control::Button1, Control::Button2, Control::Button3, Control::Button4,
                 Control::ComboBox1, Control::ColorSetting1, Control::GradientSetting1,
                 Control::BasicGradient1, Control::ImageEnhacement1,
                 Control::InversiveImageEnhancement1, Control::Blurry1, Control::ColorBlur1,
                 Control::Open1, Control::Back1, Control::Forward1, Control::ZoomIn1,
                 Control::ZoomOut1 })
            enabled[c] = true;
        for (Control c : { Control::Button2, Control::ImageEnhacement1,
                 Control::InversiveImageEnhancement1, Control::Blurry1, Control::ColorBlur1 })
            enabled[c] = false;
    }

    void operationStarted(zevok::Operation o) override
    {
        operations.push_back(o == zevok::Operation::Render ? "+render" : "+filter");
    }
    void operationFinished(zevok::Operation o) override
    {
        operations.push_back(o == zevok::Operation::Render ? "-render" : "-filter");
    }
    void setStatus(zevok::StatusPanel panel, const std::string &text) override
    {
        panels[panel] = text;
        if (panel == zevok::StatusPanel::Activity)
            statusHistory.push_back(text);
    }
    void setProgress(int p) override
    {
        progress = p;
        progressHistory.push_back(p);
    }
    void setReadout(zevok::Readout r, const std::string &text) override { readouts[r] = text; }
    void setViewField(zevok::ViewGroup g, zevok::ViewField f, const std::string &text) override
    {
        viewFields[{ g, f }] = text;
    }
    std::string field(zevok::ViewGroup g, zevok::ViewField f) { return viewFields[{ g, f }]; }
    void setLimit(int v) override { spin = v < 2 ? 2 : v > 600 ? 600 : v; }
    void setEnabled(zevok::Control c, bool e) override { enabled[c] = e; }
    void setCaption(zevok::Control c, const std::string &s) override { captions[c] = s; }
    void showFunction(int i) override { functionIndex = i; }
    void logLineAdded(const std::string &line) override { logLines.push_back(line); }
    void pictureChanged(int, int, int, int) override { ++pictureChanges; }
    void stripChanged() override { }
    void setPictureCursor(zevok::PictureCursor c) override { cursor = c; }
    char decimalSeparator() override { return separator; }
    std::function<void()> onPump = [] {};
    void pump() override { onPump(); }
    // As zevok-render's controls: no handler reads or changes the map during a render.
    bool batch = false;
    bool pumpRunsHandlers() const override { return !batch; }
    // As zevok-render's controls: no progress or read-out is shown.
    bool showReadouts = true;
    bool showsReadouts() const override { return showReadouts; }
};

// An explorer in its start-up state over a recorder, with a pump that can act in the middle
// of an operation: onPump(n) is called at the n-th pump (1-based). It renders on the calling
// thread alone, or with threads = 0 on one thread per core, as both programs do.
struct Fixture {
    Recorder rec;
    zevok::Explorer e { rec };
    zevok::ExplorerState &state = zevok::ExplorerAccess::state(e);
    int pumps = 0;
    std::function<void(int)> onPump = [](int) {};

    explicit Fixture(int threads = 1)
    {
        e.startUp("/start");
        e.setRenderThreads(threads);
        rec.onPump = [this] { onPump(++pumps); };
    }
};

// The thread counts the table tests of renders run with: one thread, and one per core.
inline constexpr int RenderThreadCounts[] = { 1, 0 };
