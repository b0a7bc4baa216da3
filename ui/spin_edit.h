#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

// A whole-number edit with up and down buttons that behaves as the windows rely on: the text
// may be typed out of range or be no number at all (only digits, signs and the decimal
// separator can be typed); a text that is no integer reads as the minimum; setting a value by
// program limits it; changed() fires on every change of the text and only then; leaving the
// field emits exited() first and then writes the limited value if the number is out of range.
class SpinEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)

public:
    explicit SpinEdit(QWidget *parent = nullptr);

    int minValue() const { return lo; }
    int maxValue() const { return hi; }
    void setMinValue(int v) { lo = v; }
    void setMaxValue(int v) { hi = v; }
    int value() const;
    void setValue(int v);
    QString text() const { return edit->text(); }
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return edit; }

signals:
    void changed();
    void exited();

protected:
    void resizeEvent(QResizeEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int delta);

    QLineEdit *edit;
    QToolButton *up;
    QToolButton *down;
    int lo = 0;
    int hi = 100;
};
