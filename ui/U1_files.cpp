// The fractal file, BMP export and printing: dialog, then io, then the log.
#include "U1.h"
#include "bmp.h"
#include "error_box.h"
#include "fractal_file.h"

#include <QPainter>
#include <QPrinter>

void TForm1::Save1Click()
{
    const QString name = askFile(
        "Save fractal into ini file ", "Ini files (*.ini)|*.ini|All files (*.*)|*.*", ".ini", true);
    if (name.isEmpty())
        return;
    zevok::savetofile(fractal, name.toStdString());
    fractal.addLogLine("File Saved : " + name.toStdString());
    fractal.endMemoWrite();
}

void TForm1::Open1Click()
{
    const QString name = askFile("Open saved fractal stored in ini file",
        "Ini files (*.ini)|*.ini|All files|*.*", "*.ini", false);
    if (name.isEmpty())
        return;
    zevok::loadfromfile(fractal, name.toStdString());
    fractal.addLogLine("Loaded file : " + name.toStdString());
    fractal.endMemoWrite();
    fractal.update_sheet();
    fractal.zakresli_gradient();
    fractal.Button1Click();
}

void TForm1::SaveImage1Click() { Save_image(); }

void TForm1::Save_image()
{
    const QString name = askFile("Export fractal image into BMP file",
        "Bitmaps (*.bmp)|*.bmp|All (*.*)|*.*", ".bmp", true, true);
    if (name.isEmpty())
        return;
    zevok::saveBmp(fractal.Image1, name.toStdString());
    fractal.addLogLine("Picture Exported: " + name.toStdString());
    fractal.endMemoWrite();
}

void TForm1::PrintImage1Click()
{
    if (!printing->hasPrinter()) {
        showErrorMessage(QString::fromUtf8("Není nainstalována žádná tiskárna"));
        return;
    }
    int copies = 1;
    QPrinter *printer = printing->choosePrinter(this, copies);
    if (!printer)
        return;
    printer->setDocName("Fraktal");
    QPainter painter;
    if (!painter.begin(printer))
        throw std::runtime_error("The printer could not start the job");
    // The screen's pixels, scaled by whole numbers: no lossy compression on the way.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const int ppi = printing->screenPixelsPerInch(this);
    const int sx = printScale(printer->logicalDpiX(), ppi);
    const int sy = printScale(printer->logicalDpiY(), ppi);
    const zevok::Bitmap &b = fractal.Image1;
    const QImage picture(reinterpret_cast<const uchar *>(b.data()), b.width(), b.height(),
        b.width() * 4, QImage::Format_RGB32);
    const QRect target(0, 0, sx * b.width(), sy * b.height());
    for (int copy = 1; copy <= copies; ++copy) {
        if (!target.isEmpty())
            painter.drawImage(target, picture);
        if (copy < copies)
            printer->newPage();
    }
    painter.end();
    fractal.addLogLine("Picture send for print.");
    fractal.endMemoWrite();
}
