#include "application.h"

#include "error_box.h"

QIcon programIcon()
{
    // The pictures are compiled into a static library, whose resources load on request.
    Q_INIT_RESOURCE(resources);
    QIcon icon;
    icon.addFile(":/icon-64.png", QSize(64, 64));
    icon.addFile(":/icon.svg");
    return icon;
}

ZevokApplication::ZevokApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName("Zevok Fractal");
    setDesktopFileName("zevok-fractal");
    setWindowIcon(programIcon());
}

bool ZevokApplication::notify(QObject *receiver, QEvent *event)
{
    bool result = false;
    runGuarded([&] { result = QApplication::notify(receiver, event); });
    return result;
}
