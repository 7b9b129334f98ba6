#include "screens/device/mymessagehandler.h"

#include <cstdio>

namespace {
MyMessageHandler *theInstance = nullptr;
bool installed = false;
QtMessageHandler previousHandler = nullptr;
} // namespace

MyMessageHandler *MyMessageHandler::instance()
{
    if (!theInstance)
        theInstance = new MyMessageHandler;
    if (!installed) {
        previousHandler = qInstallMessageHandler(&MyMessageHandler::handleMessage);
        installed = true;
    }
    return theInstance;
}

void MyMessageHandler::uninstall()
{
    if (!installed)
        return;
    qInstallMessageHandler(previousHandler);
    installed = false;
}

QString MyMessageHandler::formatLine(QtMsgType type, const QString &message)
{
    switch (type) {
    case QtDebugMsg:
        return QString("Debug:  %1").arg(message, 0, QChar(' '));
    case QtWarningMsg:
        return QString("Warning:  %1").arg(message, 0, QChar(' '));
    case QtCriticalMsg:
        return QString("Critical:  %1").arg(message, 0, QChar(' '));
    case QtFatalMsg:
        return QString("Fatal:  %1").arg(message, 0, QChar(' '));
    case QtInfoMsg:
        return QString("Info:  %1").arg(message, 0, QChar(' '));
    }
    return QString();
}

void MyMessageHandler::handleMessage(QtMsgType type, const QMessageLogContext &,
                                     const QString &message)
{
    const QString line = formatLine(type, message);
    if (line.isEmpty())
        return;
    // A fatal message aborts the process right after this returns; standard
    // error is the only place it survives.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    // A message raised by a listener never comes back in here: Qt itself
    // writes it to standard error while a handler runs on the same thread.
    if (theInstance)
        emit theInstance->sig_qtMsg(line);
}
