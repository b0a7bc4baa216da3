// The splash (TForm4).
#pragma once

#include "bitmap.h"

#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace Ui {
class TForm4;
}
// The splash (TForm4): a borderless window that fades in, holds for half a second and fades out,
// stepped by two timers through a small state machine.
class TForm4 : public QWidget {
    Q_OBJECT

public:
    explicit TForm4(QWidget *owner);
    ~TForm4() override;

    void Alphaplus(); // one step of the fade-in
    void Alphaminus(); // one step of the fade-out
    void stat(); // starts the hold
    void TimerOn();
    void TimerOff();
    bool spusti(); // true once the sequence has finished

    void FormCreate();
    void Timer1Timer();
    void Timer2Timer();

    int alphaBlendValue() const { return opacity; }
    bool pictureDecoded() const { return picture.has_value(); }

    QTimer *Timer1;
    QTimer *Timer2;
    int alphaStep = 0;
    bool fadingIn = false;
    bool holding = false;
    bool fadingOut = false;
    bool finished = false;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TForm4> ui;
    void setAlphaBlendValue(int value);
    std::optional<zevok::Bitmap> picture;
    bool decodeTried = false;
    int opacity = 0;
};
