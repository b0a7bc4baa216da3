#include "error_box.h"

#include "error.h"

#include <QApplication>
#include <QMessageBox>

std::unique_ptr<QMessageBox> makeErrorBox(const QString &title, const QString &text)
{
    auto box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    // A message holds file names, and a file may be named like markup: shown as it is.
    box->setTextFormat(Qt::PlainText);
    return box;
}

std::function<void(const QString &)> errorBoxPresenter
    = [](const QString &text) { makeErrorBox("Zevok Fractal", text)->exec(); };

std::function<void(const QString &)> errorMessagePresenter
    = [](const QString &text) { makeErrorBox("Error", text)->exec(); };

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
