// The main window (TForm1): the activity log's Save button and the file dialogs.
#include "U1.h"

void TForm1::Button4Click()
{
    const QString name
        = askFile("Save log file ", "Text files (*.txt)|*.txt|All files (*.*)|*.*", ".txt", true);
    if (name.isEmpty())
        return;
    fractal.saveLog(files, name.toStdString());
}

QString TForm1::askFile(
    const QString &title, const QString &filter, const QString &extension, bool save, bool preview)
{
    FileDialogRequest r;
    r.title = title;
    r.filter = filter;
    r.defaultExtension = extension;
    r.initialFolder = QString::fromStdString(fractal.state().startDirectory);
    r.save = save;
    r.picturePreview = preview;
    return fileDialogs->ask(this, r);
}
