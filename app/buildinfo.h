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

inline QString statusBarText()
{
    return QString("Software Version: ") + versionText() + " - " + "Build date: "
           + buildDate().toString("dd.MM.yyyy");
}
} // namespace BuildInfo
