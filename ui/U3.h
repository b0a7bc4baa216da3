#pragma once

#include "ui_U3.h"

#include <QDialog>
#include <QString>

// The version text last given to the about box; it outlives the box.
extern QString versionText;

// The about box: full name, version and a few fixed texts.
class TForm3 : public QDialog, private Ui::TForm3 {
    Q_OBJECT

public:
    explicit TForm3(QWidget *owner);
    void setVersion(const QString &text);
    void Button1Click();
};
