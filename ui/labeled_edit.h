#pragma once

#include <QLineEdit>

class QLabel;

// A read-only edit with its label on the left, outside its own geometry: the label lives in
// the same parent and follows the edit when it moves.
class LabeledEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString labelText READ labelText WRITE setLabelText)

public:
    explicit LabeledEdit(QWidget *parent = nullptr);
    QString labelText() const;
    void setLabelText(const QString &text);
    // Sets the text and shows its start, as the designed form's fields do: the tail of a long
    // value alone ("6666666667") reads as another number. (Hides QLineEdit::setText, which
    // leaves the view at the end; the forms and the windows call it through LabeledEdit.)
    void setText(const QString &text);
    QLabel *label() const { return lbl; }

protected:
    void moveEvent(QMoveEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeLabel();
    QLabel *lbl;
};
