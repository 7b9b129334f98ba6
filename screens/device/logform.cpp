/*
 * Shows each incoming line on a dark list, prefixed with the local date and time it arrived.
 */
#include "screens/device/logform.h"

#include "ui_logform.h"

#include <QDateTime>

LogForm::LogForm(QWidget *parent) : QWidget(parent), ui(new Ui::LogForm)
{
    ui->setupUi(this);
    ui->logListWidget->setStyleSheet(
        "QListWidget {color: white; background-color: rgb(50, 50, 50); }");
}

LogForm::~LogForm()
{
    delete ui;
}

void LogForm::on_logString(QString str)
{
    const QString line =
        QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm:ss") + ": " + str;
    // The page holds lines only in memory; a full list starts over.
    if (ui->logListWidget->count() > kMaxLinesBeforeClear)
        ui->logListWidget->clear();
    // With a limit of 100, the list clears when a line arrives while it holds 101 lines. It
    // therefore never holds more than 101.
    ui->logListWidget->addItem(line);
}
