// The activity log's Save button.
#include "U1.h"
#include "atomic_file.h"
#include "log_file.h"

void TForm1::Button4Click()
{
    const QString name
        = askFile("Save log file ", "Text files (*.txt)|*.txt|All files (*.*)|*.*", ".txt", true);
    if (name.isEmpty())
        return;
    // In the system's encoding, which is UTF-8 here.
    const QString text = QString::fromStdString(zevok::logFileText(fractal.log));
    zevok::writeFileOrThrow(name.toStdString(), text.toLocal8Bit().toStdString());
    fractal.addLogLine("Log Saved : " + name.toStdString());
    fractal.endMemoWrite();
}

QString TForm1::askFile(
    const QString &title, const QString &filter, const QString &extension, bool save, bool preview)
{
    FileDialogRequest r;
    r.title = title;
    r.filter = filter;
    r.defaultExtension = extension;
    r.initialFolder = QString::fromStdString(fractal.startDirectory);
    r.save = save;
    r.picturePreview = preview;
    return fileDialogs->ask(this, r);
}
