#include "printing.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

QtPrinting::QtPrinting() = default;
QtPrinting::~QtPrinting() = default;

bool QtPrinting::hasPrinter() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

QPrinter *QtPrinting::choosePrinter(QWidget *parent, int &copies)
{
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    // Copies only: no page range, no selection, no print to file.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    copies = printer->copyCount();
    // The program prints each copy as a page of its own.
    printer->setCopyCount(1);
    return printer.get();
}

int QtPrinting::screenPixelsPerInch(QWidget *window) { return window->logicalDpiX(); }
