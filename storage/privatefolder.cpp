/*
 * Creates a folder path from its first missing ancestor downwards, so each newly made folder gets
 * owner-only permissions while existing ones are left alone.
 */
#include "storage/privatefolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool PrivateFolder::ensure(const QString &path)
{
    if (path.isEmpty())
        return false;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo(folder).exists()) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        // A root's parent is the root itself, so the walk stops there even when no ancestor
        // exists.
        if (parent == folder)
            break;
        folder = parent;
    }
    const QFile::Permissions ownerOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString &each : std::as_const(missing)) {
        if (!QDir().mkdir(each, ownerOnly))
            return false;
    }
    return QFileInfo(path).isDir();
}
