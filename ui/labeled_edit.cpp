#include "labeled_edit.h"

#include <QLabel>

LabeledEdit::LabeledEdit(QWidget *parent)
    : QLineEdit(parent)
    , lbl(new QLabel(parent))
{
    setReadOnly(true);
    // A readout: reachable by the mouse (to copy it) and the accessibility tree, not by Tab.
    setFocusPolicy(Qt::ClickFocus);
    lbl->setBuddy(this);
}

QString LabeledEdit::labelText() const { return lbl->text(); }

void LabeledEdit::setLabelText(const QString &text)
{
    lbl->setText(text);
    lbl->adjustSize();
    QString name = text;
    setAccessibleName(name.remove('&'));
    placeLabel();
}

void LabeledEdit::moveEvent(QMoveEvent *) { placeLabel(); }

void LabeledEdit::placeLabel()
{
    lbl->move(x() - lbl->width() - 3, y() + (height() - lbl->height()) / 2);
}
