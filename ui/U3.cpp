// The about box (TForm3).
#include "U3.h"

#include "accessible_names.h"
#include "application.h"
#include "program_font.h"
#include "ui_U3.h"

QString versionText;

namespace {
const QSize Size(203, 258);
const QPoint Position(581, 326); // where the box opens on the screen
} // namespace

TForm3::TForm3(QWidget *owner)
    : QDialog(owner,
        Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TForm3>())
{
    // The pictures are compiled into a static library, whose resources load on request.
    Q_INIT_RESOURCE(resources);
    ui->setupUi(this);
    nameControlParts(this);
    setFont(programFont());
    setWindowIcon(programIcon());
    resize(Size);
    move(Position);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    // The notice shows its four lines whole.
    ui->Memo1->document()->setDocumentMargin(1);
    ui->Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui->Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TForm3::~TForm3() = default;

void TForm3::setVersion(const QString &text)
{
    versionText = text;
    ui->LabeledEdit4->setText(versionText);
}

void TForm3::Button1Click() { close(); }
