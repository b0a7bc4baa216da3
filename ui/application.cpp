#include "application.h"

#include "error_box.h"

ZevokApplication::ZevokApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName("Zevok Fractal");
}

bool ZevokApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
