#pragma once

#include <QApplication>
#include <QIcon>

// The program's icon: 64 x 64 and scalable (where Qt's SVG support is installed), for every
// window and the window manager's task list.
QIcon programIcon();

// The application object: titled "Zevok Fractal", and the backstop that shows any error
// escaping an event handler in the standard error box.
class ZevokApplication : public QApplication {
public:
    ZevokApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
