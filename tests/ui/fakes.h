#pragma once

#include "error_box.h"
#include "file_dialogs.h"
#include "printing.h"

#include <QPrinter>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

// Answers file dialogs from a queue; an empty answer is a cancelled dialog.
struct FakeDialogs : FileDialogs {
    std::deque<QString> answers;
    std::vector<FileDialogRequest> requests;
    QString ask(QWidget *, const FileDialogRequest &r) override
    {
        requests.push_back(r);
        if (answers.empty())
            return {};
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Prints into a PDF file at a chosen resolution.
struct FakePrinting : Printing {
    bool installed = true;
    bool cancel = false;
    int copies = 1;
    int printerDpi = 300;
    int screenPpi = 96;
    QString pdf;
    std::unique_ptr<QPrinter> printer;
    bool hasPrinter() override { return installed; }
    QPrinter *choosePrinter(QWidget *, int &n) override
    {
        if (cancel)
            return nullptr;
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setResolution(printerDpi);
        preparePrinter(*printer);
        n = copies;
        return printer.get();
    }
    int screenPixelsPerInch(QWidget *) override { return screenPpi; }
};

// Collects the texts of the error boxes and messages instead of showing them.
struct ErrorCatcher {
    QStringList boxes, messages;
    ErrorCatcher()
    {
        errorBoxPresenter = [this](const QString &t) { boxes << t; };
        errorMessagePresenter = [this](const QString &t) { messages << t; };
    }
};
