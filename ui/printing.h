#pragma once

#include <memory>

class QPrinter;
class QWidget;

// What printing the picture asks of the system, behind an interface that tests replace with a
// PDF printer.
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

// Whole-number scale factor of printer dots to screen pixels (0 when the printer has fewer).
inline int printScale(int printerDpi, int screenPpi)
{
    return screenPpi > 0 ? printerDpi / screenPpi : 0;
}
