#include "file_dialogs.h"

#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QRegularExpression>
#include <QStringList>

QString qtFilter(const QString &filter)
{
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString pattern = QString(parts[i + 1]).replace(';', ' ');
        if (!text.contains('('))
            text += " (" + pattern + ")";
        out << text;
    }
    return out.join(";;");
}

namespace {

// A preview of the selected picture beside the file list, as a picture-save dialog has.
void addPreview(QFileDialog &dialog)
{
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    if (!grid)
        return;
    auto *preview = new QLabel(&dialog);
    preview->setObjectName("Preview");
    preview->setFixedSize(200, 150);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString &p) {
        const QPixmap pm(p);
        if (pm.isNull())
            preview->clear();
        else
            preview->setPixmap(pm.scaled(preview->size(), Qt::KeepAspectRatio));
    });
}

} // namespace

QString QtFileDialogs::ask(QWidget *parent, const FileDialogRequest &r)
{
    QFileDialog dialog(parent, r.title, r.initialFolder, qtFilter(r.filter));
    // The platform's defaults: no prompt before replacing a file, a file need not exist.
    dialog.setOption(QFileDialog::DontUseNativeDialog, r.picturePreview);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    QString suffix = r.defaultExtension;
    suffix.remove('*');
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    // A name typed without an extension takes that of the filter chosen, where it has one.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog, suffix](const QString &f) {
            const QRegularExpressionMatch m = QRegularExpression(R"(\(\*\.(\w+)\))").match(f);
            dialog.setDefaultSuffix(m.hasMatch() ? m.captured(1) : suffix);
        });
    dialog.selectFile(QString()); // the file name is emptied before every showing
    if (r.picturePreview)
        addPreview(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}
