// Printing of the main window's picture: the print dialog and the print queue's resolution.
#include "printing.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <cups/cups.h>
#include <cups/ppd.h>

QtPrinting::QtPrinting() = default;
QtPrinting::~QtPrinting() = default;

bool QtPrinting::hasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

void offerCopiesOnly(QPrintDialog &dialog)
{
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    // Qt's dialog shows a page range and a page set for CUPS printers whatever its options say,
    // once it is shown and again whenever another printer is chosen: hide them each time.
    const auto hide = [&dialog] {
        for (const char *name : { "gbPrintRange", "pageSetCombo", "pageSetLabel" })
            if (QWidget *w = dialog.findChild<QWidget *>(name))
                w->hide();
    };
    QTimer::singleShot(0, &dialog, hide);
    if (QComboBox *printers = dialog.findChild<QComboBox *>("printers"))
        QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog,
            [&dialog, hide] { QTimer::singleShot(0, &dialog, hide); });
}

QPrinter *QtPrinting::choosePrinter(QWidget *parent, int &copies)
{
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    offerCopiesOnly(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    copies = printer->copyCount();
    // The program prints each copy as a page of its own.
    printer->setCopyCount(1);
    preparePrinter(*printer);
    return printer.get();
}

int QtPrinting::screenPixelsPerInch(QWidget *window) { return window->logicalDpiX(); }

int queueResolution(const char *queue)
{
    int dpi = 0;
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue, nullptr);
    if (dest) {
        // A resolution chosen for the queue ("lpoptions -o Resolution=...").
        if (const char *r = cupsGetOption("Resolution", dest->num_options, dest->options))
            dpi = std::atoi(r);
        cupsFreeDests(1, dest);
    }
    if (dpi > 0)
        return dpi;
        // Else the queue's default, from its PPD. CUPS marks the PPD interface deprecated, but it
        // is the one that holds a queue's default resolution (IPP does not report it for them).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (const char *file = cupsGetPPD(queue)) {
        if (ppd_file_t *ppd = ppdOpenFile(file)) {
            ppdMarkDefaults(ppd);
            if (ppd_choice_t *c = ppdFindMarkedChoice(ppd, "Resolution"))
                dpi = std::atoi(c->choice);
            else if (ppd_attr_t *a = ppdFindAttr(ppd, "DefaultResolution", nullptr))
                dpi = std::atoi(a->value);
            ppdClose(ppd);
        }
        std::remove(file);
    }
#pragma GCC diagnostic pop
    return dpi;
}

void preparePrinter(QPrinter &printer)
{
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const int dpi = queueResolution(printer.printerName().toLocal8Bit().constData());
        if (dpi > 0)
            printer.setResolution(dpi);
    }
    printer.setFullPage(false);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}
