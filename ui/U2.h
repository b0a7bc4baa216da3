// The gradient editor (TForm2).
#pragma once

#include "bitmap.h"
#include "types.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QSlider;
class SpinEdit;
namespace Ui {
class TForm2;
}
// The gradient editor (TForm2): a straight blend between two colours, set channel by channel with a
// track bar and a spin edit each. The spin edits hold the values; the track bars mirror them.
class TForm2 : public QDialog {
    Q_OBJECT

public:
    explicit TForm2(QWidget *owner);
    ~TForm2() override;

    void set_gradient(zevok::TColor color1, zevok::TColor color2);
    zevok::TColor get_gradient(int index) const { return computedGradient[index]; }
    void gradient(); // computes computedGradient from the six values and draws the preview
    void vypln_sample(); // update of point 1 after one of its spin edits changed
    void vypln_sample2(); // the same for point 2
    void zapln_sample(int sample, zevok::TColor color); // fills sample 1 or 2

    void SpinEdit1Change();
    void SpinEdit2Change();
    void TrackBar1Change();
    void TrackBar2Change();
    void Button1Click(); // "Compute Gradient"
    void Button2Click(); // "Use this Gradient"
    void Button3Click(); // "Flip Gradient"
    void CheckBox1Click();

    const zevok::Bitmap &preview() const { return previewBitmap; }
    const zevok::Bitmap &sample(int n) const { return n == 1 ? sample1 : sample2; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> ui;
    void updatePoint(
        SpinEdit *const (&spins)[3], QSlider *const (&bars)[3], QLineEdit *edit, int sample);
    void putValues(const int (&point1)[3], const int (&point2)[3]);
    void tracksToSpins(QSlider *const (&bars)[3], SpinEdit *const (&spins)[3]);

    zevok::GradientTable computedGradient {};
    static constexpr int PreviewWidth = 600, PreviewHeight = 100;
    static constexpr int SampleWidth = 145, SampleHeight = 105;
    zevok::Bitmap previewBitmap { PreviewWidth, PreviewHeight };
    zevok::Bitmap sample1 { SampleWidth, SampleHeight };
    zevok::Bitmap sample2 { SampleWidth, SampleHeight };
    SpinEdit *spins1[3];
    SpinEdit *spins2[3];
    QSlider *bars1[3];
    QSlider *bars2[3];
};
