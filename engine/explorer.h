#pragma once

#include "bitmap.h"
#include "controls.h"
#include "types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevok {

enum class MouseButton { Left, Right, Middle };

// The state of the explorer and every operation on it. The main window owns one and forwards
// its events here; long operations call pump() once per row or column, which is where nested
// handlers (Stop, Reset, saving, ...) run.
class Explorer {
public:
    static constexpr const char *Separator = "-------------------------------------";

    explicit Explorer(Controls &controls);
    ~Explorer();

    Controls &controls;
    std::function<void()> pump = [] {};

    // Fractal state, in its declared order.
    TIterationWindow thisIteration;
    TIterationWindow nextIteration;
    TIterationWindow savedThisIteration;
    TIterationWindow savedNextIteration;
    int maxIteration = 0; // the iteration limit minus one, 1..599
    GradientTable gradientTable {};
    std::unique_ptr<IterationMap> iterationMap;
    std::unique_ptr<IterationMap> iterationMapBackup;
    bool selecting = false;
    bool iterating = false; // a render or a filter runs; clearing it stops a render
    int cornerX = 0, cornerY = 0;
    int anchorX = 0, anchorY = 0;
    std::string startDirectory;
    int maxIterationFound = 0, minIterationFound = 0;
    unsigned char matrixR[3][3] {}, matrixG[3][3] {}, matrixB[3][3] {};

    Bitmap Image1 { PictureWidth, PictureHeight }; // the picture
    Bitmap Image2 { StripWidth, StripHeight }; // the gradient strip
    Bitmap Image3 { PictureWidth, PictureHeight }; // hidden backup of the picture
    int functionIndex = 0; // selected item of ComboBox1, -1 for none
    std::vector<std::string> log;
    // Worker threads of the renderer: 0 for all cores, 1 for the GUI thread alone.
    int renderThreads = 1;

    // Start-up: the state steps of the main window's creation.
    void FormCreateState(const std::string &currentDirectory);
    // The default view of a function item for the picture's size; none for index -1.
    std::optional<TIterationWindow> defaultView(int index) const;

    // Sheet, saved copies, log.
    void update_sheet();
    void save_parameters();
    void load_parameters();
    void save_iterationmap();
    void load_iterationmap();
    void clearnextIteration();
    void SpinEdit1Exit(int spinValue);
    void addLogLine(const std::string &line);
    void endMemoWrite();
    void parameterstomemo();
    std::string floatText(double v); // float text with the locale's separator now

    // Gradient.
    void basic_gradient(int r1, int g1, int b1, int r2, int g2, int b2);
    TColor get_color(int j) const;
    void zakresli_gradient(); // draws gradientTable into the colour strip Image2
    void BlackRed1Click();
    void BlackGreen1Click();
    void BlackBlue1Click();
    void VelvetGreen1Click();
    void GreenLime1Click();

    // Renderer.
    void DrawMandelbrot2(double BottomX, double BottomY, double dx, double dy, int W, int H);
    void DrawMandelbrot4(double BottomX, double BottomY, double dx, double dy, int W, int H);
    void iteration_stopped();

    // Iteration control.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void ComboBox1Change();
    void draw_fractal();
    void zalohuj_bitmapu(); // backs up the picture into Image3
    void obnov_bitmapu(); // restores the picture from Image3
    void inactivewhileiterate();
    void activeafteriterate();
    void inactiveall();
    void activeall();

    // Zoom selection.
    void Image1MouseDown(MouseButton button, int X, int Y);
    void Image1MouseMove(int X, int Y);
    void Image1MouseUp(MouseButton button, int X, int Y);
    void spocitaj_nove_okno(); // turns the dragged rectangle into nextIteration

    // Filters.
    void ImageEnhacement1Click();
    void InversiveImageEnhancement1Click();
    void Blurry1Click();
    void ColorBlur1Click();
    void maxminiteration();
    void automatic_enhance_image();
    void inverse_enhance_image();
    void fillmatrixRGB(int x, int y);
    static int orez(int value, int low, int high); // limits value to low..high

private:
    template <int Power>
    void render(
        const char *firstLine, double BottomX, double BottomY, double dx, double dy, int W, int H);
    void showProgress(int position, const std::string &iterations);
    void showColumnProgress(int x);
    void enhance(bool inverse);
    template <class Body> void filterFrame(const char *logLine, Body body);
    void drawOutline(int x1, int y1, int x2, int y2);
};

// The integer 4:3 rule of the zoom drag: moves the corner (X, Y) so that the rectangle from
// the anchor keeps the picture's aspect; ties to even.
void applyAspectRule(int anchorX, int anchorY, int &X, int &Y);

} // namespace zevok
