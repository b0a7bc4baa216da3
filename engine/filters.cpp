#include "explorer.h"
#include "gradient.h"

#include <algorithm>
#include <string>
#include <utility>

namespace zevok {

// The progress of a filter at column x: Round(x / 8), ties to even.
void Explorer::showColumnProgress(int x)
{
    const int p = int(roundEven((long double)x / 8));
    controls.setReadout(Readout::Percentage, std::to_string(p));
    controls.setProgress(p);
}

// The busy frame shared by the four filters; the Stop button is disabled, so a filter runs to
// its end, or to an error in the middle of it, after which the frame is closed all the same.
class Explorer::FilterFrame {
public:
    explicit FilterFrame(Explorer &e)
        : e(e)
    {
        e.iterating = true;
        e.filtering = true;
        e.controls.operationStarted(Operation::Filter);
        e.controls.setStatus(StatusPanel::Activity, "Computing Image");
        e.inactiveall();
    }
    ~FilterFrame()
    {
        e.activeall();
        e.controls.setStatus(StatusPanel::Activity, "Idle");
        e.controls.operationFinished(Operation::Filter);
        e.filtering = false;
        e.iterating = false;
    }
    FilterFrame(const FilterFrame &) = delete;
    FilterFrame &operator=(const FilterFrame &) = delete;

private:
    Explorer &e;
};

template <class Body> void Explorer::filterFrame(const char *logLine, Body body)
{
    const FilterFrame frame(*this);
    pictureWillChange();
    if (logLine) {
        logEntry(logLine);
        controls.setReadout(Readout::Iterations, "Don't Iterate");
    }
    body();
}

void Explorer::applyFilter(Filter filter)
{
    switch (filter) {
    case Filter::AutomaticEnhancement:
        filterFrame(nullptr, [this] {
            maxminiteration();
            automatic_enhance_image();
        });
        break;
    case Filter::InverseEnhancement:
        filterFrame(nullptr, [this] {
            maxminiteration();
            inverse_enhance_image();
        });
        break;
    case Filter::Blurry:
        filterFrame("Apply Blurry", [this] { blurry(); });
        break;
    case Filter::ColorBlur:
        filterFrame("Apply Color Blur", [this] { colorBlur(); });
        break;
    }
}

void Explorer::maxminiteration()
{
    maxIterationFound = 0;
    minIterationFound = LimitHigh; // the highest count there can be
    for (int x = 0; x < MapWidth; ++x)
        for (int y = 0; y < MapHeight; ++y) {
            const int v = std::as_const(iterationMap)[x][y];
            if (v < minIterationFound)
                minIterationFound = v;
            if (v > maxIterationFound)
                maxIterationFound = v;
        }
}

void Explorer::automatic_enhance_image() { enhance(false); }

void Explorer::inverse_enhance_image() { enhance(true); }

void Explorer::enhance(bool inverse)
{
    const int max = maxIterationFound, min = minIterationFound;
    const int mid = int(roundEven((long double)(max - min) / 2 + min));
    // Extremes closer than 2 leave one slope without a divisor; such a map (nothing escaped,
    // everything escaped at once, a never-rendered map) is drawn in the middle colour.
    const bool flat = max - min < 2;
    const double up = flat ? 0 : 300.0L / (max - mid);
    const double down = flat ? 0 : -300.0L / (mid - min);

    // "Enhancemet" is the program's own log text.
    logEntry(inverse ? "Apply Inverse Image Enhancemet" : "Apply Automatic Image Enhancemet");
    controls.setReadout(Readout::Iterations, "Don't Iterate");
    for (int x = 0; x < MapWidth; ++x) {
        showColumnProgress(x);
        controls.pump();
        for (int y = 0; y < MapHeight; ++y) {
            const int v = std::as_const(iterationMap)[x][y];
            long long index = 300;
            if (!flat) {
                if (v > mid)
                    index = roundEven((long double)(v - mid) * up + 300);
                else if (inverse)
                    index = roundEven((long double)(v - mid) * down + 300);
                else
                    index = roundEven((long double)(mid - v) * down + 300);
            }
            Image1.setPixel(x, y, gradientTable[std::clamp(index, 0LL, (long long)GradientLast)]);
        }
        if (x < Image1.width())
            controls.pictureChanged(x, 0, x + 1, Image1.height());
    }
}

void Explorer::blurry()
{
    const IterationMap &map = iterationMap;
    for (int x = 0; x < MapWidth; ++x) {
        showColumnProgress(x);
        controls.pump();
        for (int y = 0; y < MapHeight; ++y) {
            int sum = 0;
            // Neighbours beyond the map's edge repeat the edge cell.
            for (int a = -1; a <= 1; ++a)
                for (int b = -1; b <= 1; ++b) {
                    const int cx = std::clamp(x + a, 0, MapWidth - 1);
                    const int cy = std::clamp(y + b, 0, MapHeight - 1);
                    sum += orez(map[cx][cy], 0, LimitHigh);
                }
            Image1.setPixel(x, y, get_color(sum / 9));
        }
        if (x < Image1.width())
            controls.pictureChanged(x, 0, x + 1, Image1.height());
    }
}

void Explorer::fillmatrixRGB(int x, int y)
{
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) {
            // Neighbours beyond the picture's edge repeat the edge pixel as it stands now.
            const int px = std::clamp(x - 1 + i, 0, Image1.width() - 1);
            const int py = std::clamp(y - 1 + j, 0, Image1.height() - 1);
            const TColor c = Image1.pixel(px, py);
            matrixR[i][j] = (unsigned char)orez(redOf(c), 0, 255);
            matrixG[i][j] = (unsigned char)orez(greenOf(c), 0, 255);
            matrixB[i][j] = (unsigned char)orez(blueOf(c), 0, 255);
        }
}

void Explorer::colorBlur()
{
    for (int x = 0; x < MapWidth; ++x) {
        controls.pump();
        showColumnProgress(x);
        for (int y = 0; y < MapHeight; ++y) {
            fillmatrixRGB(x, y);
            int sumR = 0, sumG = 0, sumB = 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    sumR += matrixR[i][j];
                    sumG += matrixG[i][j];
                    sumB += matrixB[i][j];
                }
            Image1.setPixel(x, y, rgbColor(sumR / 9, sumG / 9, sumB / 9));
        }
        if (x < Image1.width())
            controls.pictureChanged(x, 0, x + 1, Image1.height());
    }
}

} // namespace zevok
