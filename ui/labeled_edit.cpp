#include "labeled_edit.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace {

// Qt's line edits tell the accessibility tree that they can be edited even when they are read
// only. A readout says what it is, read-only text, and keeps what a screen reader reads text
// through: the text itself, the caret and the selection (from which it is copied).
class ReadoutAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadoutAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::EditableText)
    {
    }
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return edit()->text();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && edit()->hasSelectedText()) {
            *startOffset = edit()->selectionStart();
            *endOffset = *startOffset + int(edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            edit()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            edit()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        return edit()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        // From the start of the text as the field shows it, in screen coordinates.
        const QString t = edit()->text();
        if (offset < 0 || offset >= t.size())
            return {};
        const QFontMetrics fm = edit()->fontMetrics();
        const QRect caret = caretRect();
        const int x = caret.left() + fm.horizontalAdvance(t.left(offset))
            - fm.horizontalAdvance(t.left(edit()->cursorPosition()));
        const QRect r(x, caret.top(), fm.horizontalAdvance(t.at(offset)), caret.height());
        return QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { edit()->setCursorPosition(startIndex); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

private:
    QLineEdit *edit() const { return static_cast<QLineEdit *>(widget()); }
    // The caret's box in the field: the one place Qt tells where the text is drawn.
    QRect caretRect() const
    {
        struct Peek : QLineEdit {
            static QRect (QLineEdit::*caret())() const { return &Peek::cursorRect; }
        };
        return (edit()->*Peek::caret())();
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
    // The window's font arrives after the form is set up: the label is measured again then.
    lbl->installEventFilter(this);
}

bool LabeledEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbl && event->type() == QEvent::FontChange)
        placeLabel();
    return QLineEdit::eventFilter(watched, event);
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
    QString name = text;
    setAccessibleName(name.remove('&'));
    placeLabel();
}

void LabeledEdit::moveEvent(QMoveEvent *) { placeLabel(); }

void LabeledEdit::placeLabel()
{
    // The label is as wide as its text (a label's own size hint adds room the design has not
    // got) and ends three pixels before the field.
    QString shown = lbl->text();
    shown.remove('&');
    const int wide = int(std::ceil(QFontMetricsF(lbl->font()).horizontalAdvance(shown)));
    lbl->resize(wide, lbl->sizeHint().height());
    lbl->move(x() - lbl->width() - 3, y() + (height() - lbl->height()) / 2);
}
