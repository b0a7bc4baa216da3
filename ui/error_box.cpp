#include "error_box.h"

#include "error.h"

#include <QApplication>
#include <QMessageBox>

std::function<void(const QString &)> errorBoxPresenter = [](const QString &text) {
    QMessageBox box(QMessageBox::Critical, "Zevok Fractal", text, QMessageBox::Ok,
        QApplication::activeWindow());
    box.exec();
};

std::function<void(const QString &)> errorMessagePresenter = [](const QString &text) {
    QMessageBox box(
        QMessageBox::Critical, "Error", text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
};

void showErrorBox(const QString &message)
{
    errorBoxPresenter(QString::fromStdString(zevok::errorBoxText(message.toStdString())));
}

void showErrorMessage(const QString &text) { errorMessagePresenter(text); }

void runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const std::exception &e) {
        showErrorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        showErrorBox("Unknown error");
    }
}
