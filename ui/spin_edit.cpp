#include "spin_edit.h"

#include "locale_text.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QToolButton>

SpinEdit::SpinEdit(QWidget *parent)
    : QWidget(parent)
    , edit(new QLineEdit(this))
    , up(new QToolButton(this))
    , down(new QToolButton(this))
{
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setFocusPolicy(Qt::NoFocus);
    down->setFocusPolicy(Qt::NoFocus);
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    setFocusProxy(edit);
    edit->installEventFilter(this);
    // Typed characters: digits, signs and the decimal separator; nothing checks the whole text.
    const QString sep = QRegularExpression::escape(QString(QChar(decimalSeparator())));
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9+\\-" + sep + "]*"), edit));
    edit->setText("0");
    connect(edit, &QLineEdit::textChanged, this, &SpinEdit::changed);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

int SpinEdit::value() const
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : lo;
}

void SpinEdit::setValue(int v) { setText(QString::number(v < lo ? lo : v > hi ? hi : v)); }

void SpinEdit::setText(const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

void SpinEdit::step(int delta) { setValue(value() + delta); }

void SpinEdit::resizeEvent(QResizeEvent *)
{
    const int bw = 15;
    edit->setGeometry(0, 0, width() - bw, height());
    up->setGeometry(width() - bw, 0, bw, height() / 2);
    down->setGeometry(width() - bw, height() / 2, bw, height() - height() / 2);
}

bool SpinEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                step(key == Qt::Key_Up ? 1 : -1);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            emit exited();
            bool ok = false;
            const int v = edit->text().trimmed().toInt(&ok);
            if (ok && (v < lo || v > hi))
                setValue(v);
        }
    }
    return QWidget::eventFilter(watched, event);
}
