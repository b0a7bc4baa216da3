#include "locale_text.h"

#include <QLocale>

char decimalSeparator()
{
    const QString sep = QLocale().decimalPoint();
    return sep.size() == 1 && sep[0].unicode() < 128 ? char(sep[0].unicode()) : '.';
}
