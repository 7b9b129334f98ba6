#pragma once

#include <QObject>
#include <QString>

// Turns every Qt diagnostic message into one line with its kind and hands it
// on as a signal (to the log page).
class MyMessageHandler : public QObject
{
    Q_OBJECT

public:
    // The single instance; installs the handler process-wide unless it is.
    static MyMessageHandler *instance();
    // Gives the handler that was there before back (tests restore Qt Test's).
    static void uninstall();

    // The line the handler makes of a message; empty for an unknown type.
    static QString formatLine(QtMsgType type, const QString &message);

signals:
    void sig_qtMsg(QString str);

private:
    MyMessageHandler() = default;
    static void handleMessage(QtMsgType type, const QMessageLogContext &context,
                              const QString &message);
};
