#pragma once

#include <QFont>

// The windows' font: 11 pixels high, in a face with the metrics the layout was drawn for.
inline QFont programFont()
{
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    return f;
}
