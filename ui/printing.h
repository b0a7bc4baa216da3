// Printing of the main window's picture: the print system behind an interface.
#pragma once

#include <memory>

class QPrintDialog;
class QPrinter;
class QWidget;

// What printing the picture asks of the system, behind an interface that tests replace with a
// PDF printer or a print queue of their own.
class Printing {
public:
    virtual ~Printing() = default;
    virtual bool hasPrinter() = 0;
    // Shows the print dialog; the printer chosen there and the number of copies, or null when
    // the user cancelled.
    virtual QPrinter *choosePrinter(QWidget *parent, int &copies) = 0;
    // The window's pixels per inch, one value for both axes.
    virtual int screenPixelsPerInch(QWidget *window) = 0;
};

class QtPrinting : public Printing {
public:
    QtPrinting();
    ~QtPrinting() override;
    bool hasPrinter() override;
    QPrinter *choosePrinter(QWidget *parent, int &copies) override;
    int screenPixelsPerInch(QWidget *window) override;

private:
    std::unique_ptr<QPrinter> printer;
};

// The print dialog as the program offers it: the printer, its page size and the copies; no page
// range, no page set, no selection.
void offerCopiesOnly(QPrintDialog &dialog);

// Readies a chosen printer the way the picture is printed: drawn at the resolution the printer
// prints at (a print queue's chosen or default resolution; 1200 dpi for a PDF file), with no
// margins beyond what the printer cannot print, so the painter's origin is the printable area's
// top-left corner.
void preparePrinter(QPrinter &printer);

// The resolution a print queue prints at: the one chosen for it (lpoptions), else its default;
// 0 when the print system does not say.
int queueResolution(const char *queue);

// Whole-number scale factor of printer dots to screen pixels (0 when the printer has fewer).
inline int printScale(int printerDpi, int screenPpi)
{
    return screenPpi > 0 ? printerDpi / screenPpi : 0;
}
