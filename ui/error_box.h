#pragma once

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

// The box both presenters show: an error icon, one OK button, the text as plain text.
std::unique_ptr<QMessageBox> makeErrorBox(const QString &title, const QString &text);

// The standard error box: the message with the full-stop rule, title "Zevok Fractal", an
// error icon and one OK button. Tests replace the presenter to read the text.
void showErrorBox(const QString &message);
extern std::function<void(const QString &text)> errorBoxPresenter;

// The program's own warning: an error message dialog titled "Error" with one OK button.
void showErrorMessage(const QString &text);
extern std::function<void(const QString &text)> errorMessagePresenter;

// Runs a handler; an error that escapes it ends that handler only and is shown in the box.
void runGuarded(const std::function<void()> &handler);
