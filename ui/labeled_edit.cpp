#include "labeled_edit.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace {

// Qt's line edits tell the accessibility tree that they can be edited even when they are read
// only; a readout says what it is: read-only text with its value.
class ReadoutAccessible : public QAccessibleWidget {
public:
    explicit ReadoutAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::EditableText)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const QLineEdit *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *readoutFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("LabeledEdit") && object && object->isWidgetType())
        return new ReadoutAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

LabeledEdit::LabeledEdit(QWidget *parent)
    : QLineEdit(parent)
    , lbl(new QLabel(parent))
{
    static const bool factoryInstalled = (QAccessible::installFactory(readoutFactory), true);
    Q_UNUSED(factoryInstalled);
    setReadOnly(true);
    // A readout: reachable by the mouse (to copy it) and the accessibility tree, not by Tab.
    setFocusPolicy(Qt::ClickFocus);
    lbl->setBuddy(this);
}

void LabeledEdit::setText(const QString &text)
{
    QLineEdit::setText(text);
    setCursorPosition(0);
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
