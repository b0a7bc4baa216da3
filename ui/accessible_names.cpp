#include "accessible_names.h"

#include "spin_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

void nameControlParts(QWidget *window)
{
    for (SpinEdit *s : window->findChildren<SpinEdit *>()) {
        const QString name = s->accessibleName();
        s->lineEdit()->setAccessibleName(name);
        const QList<QToolButton *> arrows = s->findChildren<QToolButton *>();
        for (QToolButton *b : arrows)
            b->setAccessibleName(name
                + (b->arrowType() == Qt::UpArrow          ? " up"
                        : b->arrowType() == Qt::DownArrow ? " down"
                                                          : ""));
    }
    for (QComboBox *c : window->findChildren<QComboBox *>())
        if (c->lineEdit())
            c->lineEdit()->setAccessibleName(c->accessibleName());
    for (QTabWidget *t : window->findChildren<QTabWidget *>()) {
        if (t->accessibleName().isEmpty())
            t->setAccessibleName("Pages");
        t->tabBar()->setAccessibleName(t->accessibleName() + " tabs");
    }
}
