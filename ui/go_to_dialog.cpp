#include "go_to_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

GoToDialog::GoToDialog(QWidget *parent, Go goThere_)
    : QDialog(parent)
    , go(std::move(goThere_))
{
    setObjectName("GoToDialog");
    setWindowTitle("Go to");
    setAccessibleName("Go to");
    auto *form = new QFormLayout(this);
    const auto field = [&](const char *name, const char *label, const char *accessible) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setAccessibleName(accessible);
        e->setMinimumWidth(360);
        form->addRow(label, e);
        return e;
    };
    re = field("GoToRe", "Centre &Re:", "Centre real part");
    im = field("GoToIm", "Centre &Im:", "Centre imaginary part");
    pixel = field("GoToPixel", "&Pixel spacing or zoom:", "Pixel spacing or zoom");
    pixel->setToolTip("A pixel spacing such as 5e-48, or x and a zoom factor over the start "
                      "view, such as x1e45");
    pixel->setAccessibleDescription(pixel->toolTip());
    limit = field("GoToLimit", "&Limit:", "Iteration limit");
    message = new QLabel(this);
    message->setObjectName("GoToMessage");
    message->setAccessibleName("Go to message");
    message->setWordWrap(true);
    form->addRow(message);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("GoToButtons");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("GoToOk");
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName("Go");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("GoToCancel");
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName("Cancel");
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &GoToDialog::goThere);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(re, &QLineEdit::textChanged, this, &GoToDialog::fillFromPaste);
}

void GoToDialog::showAt(const std::string &here)
{
    fillFromPaste(QString::fromStdString(here));
    message->clear();
    show();
    re->setFocus();
}

// Copy location's whole text pasted into the first field fills all four.
void GoToDialog::fillFromPaste(const QString &text)
{
    const auto fields = zevok::splitLocation(text.toStdString());
    if (!fields)
        return;
    re->setText(QString::fromStdString(fields->re));
    im->setText(QString::fromStdString(fields->im));
    pixel->setText(QString::fromStdString(fields->pixel));
    limit->setText(QString::fromStdString(fields->limit));
}

void GoToDialog::goThere()
{
    // Out of the way while the render runs, so that Stop can be reached.
    hide();
    const std::string why = go({ re->text().trimmed().toStdString(), im->text().trimmed().toStdString(),
        pixel->text().trimmed().toStdString(), limit->text().trimmed().toStdString() });
    message->setText(QString::fromStdString(why));
    if (why.empty())
        accept();
    else
        show();
}
