#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Collects every message written while it lives, so a test can tell that a
// message came exactly once, or not at all.
class DebugCapture
{
public:
    DebugCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler(&DebugCapture::collect);
    }
    ~DebugCapture() { qInstallMessageHandler(previous); }
    DebugCapture(const DebugCapture &) = delete;
    DebugCapture &operator=(const DebugCapture &) = delete;

    QStringList messages() const { return lines(); }
    int count(const QString &text) const { return int(lines().count(text)); }

private:
    static QStringList &lines()
    {
        static QStringList collected;
        return collected;
    }
    static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        lines().append(message);
    }

    QtMessageHandler previous = nullptr;
};
