/*
 * Keeps the checked path without extension, so path and remove only append an extension, and an
 * empty base makes both do nothing.
 */
#include "storage/rowfile.h"

#include "storage/rowuuid.h"

#include <QFile>
#include <QLatin1String>

RowFile::RowFile(const QString &folder, const QString &uuid)
    : base(RowUuid::filePath(folder, uuid, ""))
{
}

QString RowFile::path(const char *extension) const
{
    return isNamed() ? base + QLatin1String(extension) : QString();
}

void RowFile::remove(std::initializer_list<const char *> extensions) const
{
    if (!isNamed())
        return;
    for (const char *extension : extensions)
        QFile::remove(path(extension));
}
