#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class LogForm;
}

// The log page: every diagnostic line with the time it arrived.
class LogForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxLinesBeforeClear = 100;

    explicit LogForm(QWidget *parent);
    ~LogForm() override;

public slots:
    void on_logString(QString str);

private:
    Ui::LogForm *ui;
};
