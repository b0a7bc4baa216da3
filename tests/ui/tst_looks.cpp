// What a user sees and hears of the four windows: every text fits its control at the designed
// sizes with the program's font, and every control a user acts on has an accessible name.
#include "U1.h"
#include "U2.h"
#include "U3.h"
#include "U4.h"
#include "fakes.h"
#include "labeled_edit.h"
#include "spin_edit.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextBlock>

namespace {

// The texts of one window that do not fit: labels, buttons and check boxes against their
// contents rectangles, multi-line notes against their viewports.
QStringList clippedTexts(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        QString text;
        QRect room;
        int margin = 0;
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (l->pixmap().isNull() && l->text().isEmpty())
                continue;
            text = l->text();
            room = l->contentsRect();
            margin = l->margin();
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // The text against the rectangle the style draws it in.
            QString t = b->text();
            t.remove('&');
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            const QRect r = b->style()->subElementRect(qobject_cast<QCheckBox *>(w)
                    ? QStyle::SE_CheckBoxContents
                    : QStyle::SE_PushButtonContents,
                &opt, b);
            const int need = QFontMetrics(b->font()).horizontalAdvance(t);
            if (!t.isEmpty() && need > r.width())
                out << b->objectName() + ": \"" + t + "\" needs " + QString::number(need) + ", has "
                        + QString::number(r.width());
            continue;
        } else if (auto *e = qobject_cast<QPlainTextEdit *>(w)) {
            const QFontMetrics fm(e->font());
            const QStringList lines = e->toPlainText().split('\n');
            const int wide = e->viewport()->width() - 2 * int(e->document()->documentMargin());
            for (const QString &line : lines)
                if (fm.horizontalAdvance(line) > wide)
                    out << e->objectName() + ": " + line;
            if (lines.size() * fm.lineSpacing() + 2 * int(e->document()->documentMargin())
                > e->viewport()->height())
                out << e->objectName() + ": " + QString::number(lines.size()) + " lines of "
                        + QString::number(fm.lineSpacing()) + " in "
                        + QString::number(e->viewport()->height());
            continue;
        } else {
            continue;
        }
        text.remove('&');
        // A label outside its parent is cut by the parent's edge.
        if (w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
            out << w->objectName() + ": \"" + text + "\" lies outside its window at "
                    + QString::number(w->x()) + "," + QString::number(w->y());
        const QFontMetrics fm(w->font());
        // The advance for the width (what the layout of the text uses), the ink for the height.
        const QSize need(
            fm.horizontalAdvance(text) + 2 * margin, fm.tightBoundingRect(text).height());
        if (need.width() > room.width() || need.height() > room.height())
            out << w->objectName() + ": \"" + text + "\" needs " + QString::number(need.width())
                    + " x " + QString::number(need.height()) + ", has "
                    + QString::number(room.width()) + " x " + QString::number(room.height());
    }
    return out;
}

// Walks an accessibility tree: unnamed interactive controls, names used twice among siblings,
// status panels whose accessible text is not what they show, read-only fields that say they
// can be edited.
void accessibilityFaults(QAccessibleInterface *node, QStringList &out)
{
    static const QList<QAccessible::Role> interactive = { QAccessible::PushButton,
        QAccessible::CheckBox, QAccessible::RadioButton, QAccessible::ComboBox,
        QAccessible::EditableText, QAccessible::SpinBox, QAccessible::Slider,
        QAccessible::PageTabList, QAccessible::PageTab, QAccessible::ButtonMenu,
        QAccessible::ButtonDropDown, QAccessible::ProgressBar, QAccessible::Graphic };
    QStringList siblings;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *c = node->child(i);
        if (!c || c->state().invisible)
            continue;
        const QString name = c->text(QAccessible::Name);
        QWidget *w = qobject_cast<QWidget *>(c->object());
        const QString id = w ? w->objectName() : QString("?");
        if (interactive.contains(c->role()) && name.isEmpty())
            out << "unnamed " + id + " (role " + QString::number(int(c->role())) + ")";
        if (!name.isEmpty() && interactive.contains(c->role())) {
            if (siblings.contains(name))
                out << "name used twice: " + name;
            siblings << name;
        }
        if (auto *l = qobject_cast<QLabel *>(w);
            l && id.startsWith("StatusPanel") && name != l->text())
            out << id + " tells \"" + name + "\" but shows \"" + l->text() + "\"";
        if (auto *e = qobject_cast<QLineEdit *>(w);
            e && e->isReadOnly() && (!c->state().readOnly || c->state().editable))
            out << id + " is read-only but says it can be edited";
        accessibilityFaults(c, out);
    }
}

} // namespace

class tst_looks : public QObject {
    Q_OBJECT

private slots:
    void noTextIsClipped()
    {
        ErrorCatcher errors;
        TForm1 main(TForm1::Options { false });
        main.show();
        // The status panels at their fullest texts.
        using zevok::StatusPanel;
        for (auto [n, t] : { std::pair { StatusPanel::Position, "(799,599)" },
                 std::pair { StatusPanel::Colour, "RGB: (254,254,254)" },
                 std::pair { StatusPanel::Count, "600" },
                 std::pair { StatusPanel::Activity, "Computing fractal" } })
            main.setStatus(n, t);
        TForm2 editor(&main);
        editor.show();
        TForm3 about(&main);
        about.show();
        TForm4 splash(nullptr);
        splash.show();
        QCoreApplication::processEvents(); // the layouts of the shown windows
        QStringList clipped;
        for (QWidget *w : std::initializer_list<QWidget *> { &main, &editor, &about, &splash })
            clipped << clippedTexts(w);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("\n")));
    }

    void everyControlIsNamed()
    {
        ErrorCatcher errors;
        TForm1 main(TForm1::Options { false });
        main.show();
        main.setStatus(zevok::StatusPanel::Activity, "Idle");
        main.setStatus(zevok::StatusPanel::Colour, "RGB: (1,2,3)");
        TForm2 editor(&main);
        editor.show();
        TForm3 about(&main);
        about.show();
        QCoreApplication::processEvents();
        QStringList faults;
        for (QWidget *w : std::initializer_list<QWidget *> { &main, &editor, &about })
            accessibilityFaults(QAccessible::queryAccessibleInterface(w), faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
    }
};

QTEST_MAIN(tst_looks)
#include "tst_looks.moc"
