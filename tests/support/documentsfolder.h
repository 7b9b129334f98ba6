#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>

// The user's documents folder made present or absent for a test of where a
// file dialog opens. Returns the folder the dialogs then open in (the home
// folder without documents), or an empty text when the folder could not be
// made so.
inline QString documentsFolderMade(bool present)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.startsWith(QDir::homePath() + '/') || !QDir(documents).removeRecursively())
        return QString();
    if (!present)
        return QDir(QDir::homePath()).absolutePath();
    return QDir().mkpath(documents) ? QDir(documents).absolutePath() : QString();
}

inline bool documentsFolderRemoved()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .removeRecursively();
}
