#pragma once

#include <QDate>
#include <QString>

// The release this build is; shown in the status bar and the about box.
namespace BuildInfo {
inline QString versionText()
{
    return QString("%1.%2.%3").arg(1).arg(3).arg(0);
}

inline QDate buildDate()
{
    return QDate(2024, 2, 19);
}

// The update server's address, from the host fixed at build time
// (ZAV_UPDATE_HOST, empty by default: then no check is made).
inline QString updateCheckUrl()
{
#ifdef ZAV_UPDATE_HOST
    const QString host = QStringLiteral(ZAV_UPDATE_HOST);
#else
    const QString host;
#endif
    if (host.isEmpty())
        return QString();
    return "https://" + host + "/zav_ergo/zav_ergo_updates.json";
}

inline QString statusBarText()
{
    return QString("Software Version: ") + versionText() + " - " + "Build date: "
           + buildDate().toString("dd.MM.yyyy");
}
} // namespace BuildInfo
