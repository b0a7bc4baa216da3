// The about box (TForm3).
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class TForm3;
}

// The version text last given to the about box; it outlives the box.
extern QString versionText;
// The about box (TForm3): full name, version and a few fixed texts.
class TForm3 : public QDialog {
    Q_OBJECT

public:
    explicit TForm3(QWidget *owner);
    ~TForm3() override;
    void setVersion(const QString &text);
    void Button1Click();

private:
    std::unique_ptr<Ui::TForm3> ui;
};
