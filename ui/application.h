#pragma once

#include <QApplication>

// The application object: titled "Zevok Fractal", and the backstop that shows any error
// escaping an event handler in the standard error box.
class ZevokApplication : public QApplication {
public:
    ZevokApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
