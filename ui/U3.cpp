#include "U3.h"

#include "accessible_names.h"
#include "program_font.h"

QString versionText;

TForm3::TForm3(QWidget *owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
{
    // The pictures are compiled into a static library, whose resources load on request.
    Q_INIT_RESOURCE(resources);
    setupUi(this);
    nameControlParts(this);
    setFont(programFont());
    resize(203, 258);
    move(581, 326);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    // The notice shows its four lines whole.
    Memo1->document()->setDocumentMargin(1);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TForm3::setVersion(const QString &text)
{
    versionText = text;
    LabeledEdit4->setText(versionText);
}

void TForm3::Button1Click() { close(); }
