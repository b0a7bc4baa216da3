#pragma once

#include "bitmap.h"
#include "colouring.h"
#include "controls.h"
#include "deep/view.h"
#include "document.h"
#include "file_store.h"
#include "gradient.h"
#include "iteration_map.h"
#include "render.h"
#include "types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zevok {

enum class MouseButton { Left, Right, Middle };

// The points of a render's cells as the row source makes them (repeated addition from the
// bottom-left corner): re by column, im by row from the bottom.
struct CellPoints {
    CellPoints() = default;
    CellPoints(double BottomX, double BottomY, double dx, double dy, int columns, int rows);
    std::vector<double> re, im;
};

// The four recolouring filters of the "Image Enhancement" menu, in menu order.
enum class Filter { AutomaticEnhancement, InverseEnhancement, Blurry, ColorBlur };

// A rectangle of picture pixels, from one corner to the other, that may reach beyond the
// picture: what every way of moving the view (wheel, keys, pan) asks for.
struct PixelRect {
    int x1, y1, x2, y2;
    bool operator==(const PixelRect &) const = default;
};

// The ways to move the view besides a drag, and the rectangle each asks for at picture pixel
// (X, Y) (the cursor for the wheel, the picture's centre for keys).
enum class Move { ZoomIn, ZoomOut, Left, Right, Up, Down };
PixelRect moveRectangle(Move move, int X, int Y);

// A view the history keeps: what a render that ran to its end showed.
struct HistoryEntry {
    int functionIndex;
    TIterationWindow view;
    int maxIteration;
    std::optional<deep::DeepView> deep = {}; // the view, when it was rendered deep
    int deepLimit = 0; // its limit minus one
    bool operator==(const HistoryEntry &) const;
};

bool sameDeepView(const deep::DeepView &a, const deep::DeepView &b);
// The shortest decimal text that reads back as the same value at its precision.
std::string deepText(const deep::Real &value);
// A place as View > Copy location puts it on the clipboard, one line each:
// "re=…", "im=…", "pixel=…", "limit=…", in the fewest digits that read back the same values.
std::string locationText(const deep::DeepView &view, int limit);
// A place to go to (View > Go to): its four fields as typed, and as read.
struct LocationFields {
    std::string re, im, pixel, limit;
};
struct Location {
    deep::DeepView view;
    int limit = 0; // as shown: LimitLow .. DeepIterationMax
};
// The fields of a text in locationText's form, lines in any order, blanks around them ignored,
// "zoom=Z" in place of "pixel=" giving the pixel field "xZ"; none when a field is missing.
std::optional<LocationFields> splitLocation(std::string_view text);
// The place the fields name; none, with `why` saying which field and why, when a number is not
// decimal, the spacing is not positive or the limit is not a whole number within 2 .. 10^9.
// The pixel field holds a spacing ("5e-48") or, after an x, a zoom factor ("x1e45"): the start
// view's width (4) over the view's, so x1 is the start view's spacing, 4/800.
std::optional<Location> parseLocation(const LocationFields &fields, std::string *why);
// A view field's text while Deep zoom is on: `value` in as many significant digits as tell
// apart points `pixel` apart (one digit finer than the spacing), never fewer than the exact
// mode's 15, laid out as the exact fields are (formatDecimal).
std::string viewFieldText(const deep::Real &value, const deep::Real &pixel, char separator);
// The edge of a deep view's picture `cells` pixels from its centre coordinate, at the bits
// the spacing needs.
deep::Real deepEdge(const deep::Real &centre, const deep::Real &pixel, long cells);
// Panel 8 while Deep zoom is on: "Deep zoom: 1.2e-35 a pixel".
std::string deepStatusText(const deep::Real &pixel);
// The view in doubles nearest to a deep view of the window's picture: its corners and steps
// rounded from the arbitrary-precision values.
TIterationWindow nearestWindow(const deep::DeepView &view);
// The deep view of a view in doubles: the centre of its grid (cell 400, 300) and its dx.
deep::DeepView deepOfWindow(const TIterationWindow &view);
// The deep view a rectangle of the picture of `from` shows, as rectangleView computes it for
// doubles: the corners put in order, the spacing the rectangle's width over the picture's. A
// rectangle without width (a click) gives the clicked point with spacing 0, as the exact mode
// gives a view with steps 0.
deep::DeepView rectangleDeepView(
    const deep::DeepView &from, int anchorX, int anchorY, int cornerX, int cornerY);

// The view a rectangle of the picture of `from` shows, as the drag's release computes it
// (spocitaj_nove_okno): the corners are put in order first.
TIterationWindow rectangleView(
    const TIterationWindow &from, int &anchorX, int &anchorY, int &cornerX, int &cornerY);

// The explorer's fields, in their declared order. Only Explorer's operations write them.
struct ExplorerState {
    TIterationWindow thisIteration;
    TIterationWindow nextIteration;
    TIterationWindow savedThisIteration;
    TIterationWindow savedNextIteration;
    int maxIteration = 0; // the iteration limit minus one, 1..599
    GradientTable gradientTable {};
    IterationMap iterationMap;
    IterationMap iterationMapBackup;
    bool selecting = false;
    bool iterating = false; // a render or a filter runs; clearing it stops a render
    int cornerX = 0, cornerY = 0;
    int anchorX = 0, anchorY = 0;
    std::string startDirectory;
    int maxIterationFound = 0, minIterationFound = 0;
    unsigned char matrixR[3][3] {}, matrixG[3][3] {}, matrixB[3][3] {};

    Bitmap Image1 { PictureWidth, PictureHeight }; // the picture
    Bitmap Image2 { StripWidth, StripHeight }; // the gradient strip
    int functionIndex = 0; // selected item of ComboBox1: 0, 1, or -1 for none
    std::vector<std::string> log;

    // Colours beside the designed gradient: the colouring in use and, while smooth colouring
    // has been on for the map's render, each cell's fraction (row by row as the map holds
    // them; empty when there are none).
    Colouring colouring;
    std::vector<float> fractions;
    std::vector<float> fractionsBackup; // with iterationMapBackup, for a Stop
};

// The explorer and every operation on it. The main window owns one and calls one operation
// per event; zevok-render calls the same ones, so both write the same log for the same
// actions. Long operations call Controls::pump() once per row or column, which is where
// nested operations (Stop, Reset, saving, ...) run.
class Explorer : private ExplorerState {
public:
    static constexpr const char *Separator = "-------------------------------------";
    // The log is held in memory for the whole session, 8 lines a render: past this many lines
    // its oldest entries go, so a session of any length stays bounded (the window's log view
    // keeps as many lines).
    static constexpr std::size_t MaxLogLines = 100000;

    explicit Explorer(Controls &controls);
    ~Explorer();
    // For tests: a smaller bound than MaxLogLines.
    void setLogLineLimit(std::size_t lines) { logLineLimit = lines; }

    const ExplorerState &state() const { return *this; }
    // The picture a Stop or a press on the picture puts back: the last finished render's,
    // recoloured with the picture since.
    const Bitmap &pictureBackup() const { return backupIsPicture ? Image1 : Image3; }
    // The state a fractal file stores.
    FractalDocument document() const;
    // The default view of a function item for the picture's size; none for index -1.
    std::optional<TIterationWindow> defaultView(int index) const;
    // Worker threads of the renderer: 0 for all cores, 1 for the calling thread alone.
    void setRenderThreads(int threads) { renderThreads = threads; }
    // Whether renders keep each point's escape point (off unless asked for: it costs memory
    // and a copy a row), and those of the last render's rows: row y at y * MapWidth, and only
    // where the point's orbit ended outside; nullptr while off.
    void keepEscapePoints(bool on);
    const EscapePoint *escapePoints() const
    {
        return escapeMap.empty() ? nullptr : escapeMap.data();
    }

    // What the user does.
    void startUp(const std::string &currentDirectory);
    void showGradient(); // draws the gradient strip from the table as it stands
    void renderOrStop(); // the Iterate / Stop button
    void render();
    void stop();
    void renderNextView();
    void resetView();
    void chooseFunction(int index); // the function list: its default view, rendered
    void setLimit(int shown); // the spin edit's value, brought within 2..600
    void pickPreset(Preset preset);
    void setGradient(const GradientTable &table); // the gradient editor's table
    void applyFilter(Filter filter);
    void startSelection(MouseButton button, int X, int Y);
    void trackPointer(int X, int Y);
    void finishSelection(MouseButton button, int X, int Y);
    void openFile(FileStore &files, const std::string &path); // load, then render
    void loadFile(FileStore &files, const std::string &path);
    void saveFile(FileStore &files, const std::string &path);
    void exportPicture(FileStore &files, const std::string &path);
    void saveLog(FileStore &files, const std::string &path);
    void notePrinted();
    // The current view as a picture of any size, rendered as it is written; nothing else of
    // the state changes. Its log entry is the render's and one that names the size. A deep
    // picture tells onReference the share of its reference orbit done, every ~10 ms while it
    // is computed.
    void renderPicture(FileStore &files, const std::string &path, int width, int height,
        int supersample, const std::function<void(int done, int total)> &onProgress = {},
        const std::function<void(double share)> &onReference = {});
    // The two halves of renderPicture, for a writer that renders one picture while it writes
    // another: the current view as a picture's request (none with no function selected), and
    // the log entry of a request's picture once its file is written.
    std::optional<PictureRequest> pictureRequest(int width, int height, int supersample) const;
    void notePictureWritten(const PictureRequest &request, const std::string &path);

    // Moving around: each move is a rectangle turned into the next view as a drag's is, then
    // rendered as "Itarate next iteration" renders. Asked for during a render, moves wait for
    // its end and are folded into one render; ignored during a filter, a drag, or with no
    // function selected. A Stop drops the moves that wait.
    void moveView(const PixelRect &rectangle);
    void move(Move move, int X, int Y) { moveView(moveRectangle(move, X, Y)); }
    // Wheel steps over the picture at (X, Y), in eighths of a degree (120 a notch, fine steps
    // add up to one): up zooms in, down out, sideways pans.
    void turnWheel(int vertical, int sideways, int X, int Y);
    void goBack();
    void goForward();
    bool canGoBack() const { return historyAt > 0; }
    bool canGoForward() const { return historyAt + 1 < int(history.size()); }
    const std::vector<HistoryEntry> &viewHistory() const { return history; }
    int historyIndex() const { return historyAt; }
    static constexpr std::size_t HistoryLimit = 1000;

    // Colours: the palette (none: the designed gradient) and smooth colouring. Setting them
    // recolours the picture from the stored map at once; nothing renders, no count changes.
    // Turning smooth colouring on over a map rendered without it first finds each escaped
    // cell's fraction by continuing its orbit (the counts stay as they are).
    void setColouring(const Colouring &colouring);
    void recolour(); // the picture again from the map, with the colouring and limit in force

    // Palettes for the window's menus, each recolouring at once and keeping smooth colouring
    // as it is: one put in use, the palette in use (the designed gradient as a palette where
    // no palette is), and the files, each with its log entry.
    void usePalette(const Palette &palette);
    Palette paletteInUse() const;
    void loadPalette(FileStore &files, const std::string &path);
    void savePalette(FileStore &files, const std::string &path);
    void loadGimpGradient(FileStore &files, const std::string &path);

    // What a script sets before it renders: the function and views without a render.
    void setFunction(int index);
    void setView(const TIterationWindow &view);
    void setNextView(const TIterationWindow &view);

    // The deep arithmetic (View > Deep zoom, zevok-render --deep). While it is on, renders,
    // moves, the history, files and the log work on the deep views, the limit runs up to
    // DeepIterationMax, and thisIteration and nextIteration hold the nearest doubles. Turning
    // it on takes the views as they are; turning it off rounds them to doubles and the limit
    // into 1..599. Nothing renders.
    void setDeep(bool on);
    bool deepOn() const { return deepMode; }
    void setDeepView(const deep::DeepView &view);
    const deep::DeepView &deepView() const { return deepThis; }
    const std::optional<deep::DeepView> &deepNextView() const { return deepNext; }
    void setDeepLimit(int maxIteration); // brought within 1..DeepIterationMax
    int deepLimit() const { return deepMaxIteration; }
    // This view's place (View > Copy location): the deep view, or the middle of the exact
    // mode's corners and its dx, as doubles; the limit in force.
    std::string location() const;
    // Renders the place as a move does (the history, Stop). The exact mode rounds it to its
    // doubles and refuses it past their resolution, with the status bar's hint, or past its
    // limit. The reason when it is refused; empty when it was made.
    std::string goTo(const Location &place);
    // As goTo, from the fields as typed; the reason also when they are not a place.
    std::string goTo(const LocationFields &fields);
    // The limit minus one in force: the deep one while deep is on.
    int limitInForce() const { return deepMode ? deepMaxIteration : maxIteration; }

private:
    friend struct ExplorerAccess; // the engine's tests build their fixtures through it
    class RenderFrame;
    class FilterFrame;

    // Steps of the operations, by their given names.
    void update_sheet(); // shows both views and the limit in their fields
    void showDeepFields(ViewGroup group, const deep::DeepView &view);
    void save_parameters(); // keeps both views and a copy of the map for a Stop to go back to
    void load_parameters(); // puts back both views and the map that save_parameters kept
    void save_iterationmap();
    void load_iterationmap();
    void clearnextIteration(); // no next view: its fields zero, its button disabled
    void addLogLine(const std::string &line);
    void endMemoWrite(); // the separator that ends a log entry
    void parameterstomemo(); // the six lines of the current view in the log
    void parameterstomemo(const TIterationWindow &view);
    void basic_gradient(int r1, int g1, int b1, int r2, int g2, int b2);
    TColor get_color(int j) const; // the colour of count j under the limit in force
    void zakresli_gradient(); // draws gradientTable into the colour strip Image2
    void drawStrip(); // the strip's rows: the gradient table, or the palette in use
    void drawStrip(const std::optional<ColourMap> &colours); // with the palette's colours made
    void DrawMandelbrot2(double BottomX, double BottomY, double dx, double dy, int W, int H);
    void DrawMandelbrot4(double BottomX, double BottomY, double dx, double dy, int W, int H);
    void iteration_stopped(); // the read-outs of a row after a Stop
    void draw_fractal(); // the render's frame: status, gating, the renderer of the function
    void zalohuj_bitmapu(); // backs up the picture
    void obnov_bitmapu(); // restores the picture from its backup
    // Called before anything changes the picture: the backup, where it is the picture as it
    // stands, is copied out first.
    void pictureWillChange();
    // The backup is copied only when the picture is about to change: after a render that
    // nothing changes, as in zevok-render, it is never made.
    Bitmap Image3 { PictureWidth, PictureHeight };
    bool backupIsPicture = false; // the backup is Image1 as it stands, not Image3
    void inactivewhileiterate(); // gates the controls that may not run during a render
    void activeafteriterate(); // enables what a render gated, and the filters
    void inactiveall(); // gates the controls during a filter, the Stop button too
    void activeall(); // enables what inactiveall gated
    void spocitaj_nove_okno(); // turns the dragged rectangle into nextIteration
    void maxminiteration(); // the largest and smallest count of the map
    void automatic_enhance_image();
    void inverse_enhance_image();
    void fillmatrixRGB(int x, int y); // the 3 x 3 neighbourhood of a pixel, by channel
    static int orez(int value, int low, int high); // limits value to low..high

    template <int Power>
    void renderRows(
        const char *firstLine, double BottomX, double BottomY, double dx, double dy, int W, int H);
    std::int32_t commitRow(
        int y, const std::int32_t *counts, int columns, const CountColours &colours, bool vector);
    template <int Power>
    void smoothMapRow(int y, const std::int32_t *counts, const float *rowFractions,
        const double *re, double im, int columns, int limit);
    void commitSmoothRow(int y, const std::int32_t *counts, int columns,
        const std::uint32_t *pixels, const ColourMap &colours);
    void findFractions(); // the fractions of the map as it stands, from its counts
    // The colours of the colouring, gradient and given limit: those kept from the last render
    // when they are the same, so that a render does not build them again (nor fill in a
    // smooth colouring's steps again). Shared with the render that uses them.
    std::shared_ptr<const ColourMap> coloursFor(int limit);
    std::shared_ptr<const ColourMap> keptColours;
    void noteRendered(); // a render ran to its end: its view enters the history
    void navigate(int index);
    void flushMoves();
    // As renderNextView, from a move; while deep is on, the deep view (none: the view's).
    void renderMovedView(
        const TIterationWindow &view, const std::optional<deep::DeepView> &deepView = {});
    // Whether the exact arithmetic can show a move's view: its cells apart and its steps in
    // the ratio of the view it came from. Tells the status bar why not.
    bool exactMoveResolves(const TIterationWindow &from, const TIterationWindow &to);
    bool wallHintShown = false; // panel 8 holds WallHint, not its tagline
    // Whether the deep arithmetic can show a move's view: a spacing above 0 and not finer
    // than the finest. Tells the status bar why not.
    bool deepMoveResolves(const deep::DeepView &to);
    void renderShownView();
    void drawAndKeep();
    void requestMoves(const std::vector<PixelRect> &rectangles);
    void showMoveStates(bool enabled);
    void applyDocument(const FractalDocument &document);
    void logEntry(const std::string &line);
    std::size_t logLineLimit = MaxLogLines;
    std::string floatText(double v); // float text with the locale's separator now
    void showProgress(int position, const std::string &iterations);
    void showColumnProgress(int x);
    void enhance(bool inverse);
    void blurry();
    void colorBlur();
    template <class Body> void filterFrame(const char *logLine, Body body);
    void drawOutline(int x1, int y1, int x2, int y2);

    Controls &controls;
    int renderThreads = 1;
    std::vector<EscapePoint> escapeMap; // MapWidth x MapHeight while kept, else empty

    bool filtering = false; // a filter runs (iterating is set for renders and filters)
    bool renderCompleted = false; // the last render computed every row
    int renderDepth = 0; // renders running, nested ones counted
    std::vector<PixelRect> pendingMoves; // asked for during a render
    int wheelVertical = 0, wheelSideways = 0; // parts of a notch not yet turned into moves
    std::vector<HistoryEntry> history;
    int historyAt = -1; // the entry shown
    std::optional<int> navigatingTo; // the entry Back or Forward is rendering
    // What a Stop of a Back, Forward or Go to puts back besides the views, while its render
    // has not run to its end.
    void keepLimitsForAStop();
    bool limitsToPutBack = false;
    int navigationFunction = 0, navigationLimit = 0;

    // The deep arithmetic's views, their copies for a Stop, and the limit.
    void renderDeep(); // the map and the picture of the deep view
    void applyDeepDocument(const FractalDocument &document);
    // The centre, spacing and limit of a deep view in the log.
    void deepParameterstomemo(const deep::DeepView &view, int limit);
    void setDeepNext(std::optional<deep::DeepView> view);
    bool deepMode = false;
    deep::DeepView deepThis;
    std::optional<deep::DeepView> deepNext;
    deep::DeepView deepSavedThis;
    std::optional<deep::DeepView> deepSavedNext;
    int deepMaxIteration = 99;
    int navigationDeepLimit = 0;
};

// The integer 4:3 rule of the zoom drag: moves the corner (X, Y) so that the rectangle from
// the anchor keeps the picture's aspect; ties to even.
void applyAspectRule(int anchorX, int anchorY, int &X, int &Y);

// PictureRows::onDeepProgress for a caller that wants only the reference orbit's shares (the
// rows' waits tell 1 again and again).
std::function<void(double)> referenceShares(std::function<void(double share)> onReference);

} // namespace zevok
