/*
 * Accepts only 32 characters from 0-9 and a-f, so no separator or dot can reach a path. filePath
 * adds no separator of its own, so the folder must end with one.
 */
#include "storage/rowuuid.h"

#include <QtDebug>

bool RowUuid::isValid(const QString &uuid)
{
    if (uuid.size() != 32)
        return false;
    for (const QChar c : uuid) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

QString RowUuid::filePath(const QString &folder, const QString &uuid, const char *extension)
{
    if (!isValid(uuid)) {
        qDebug("Refused a row identifier that is not 32 lowercase hexadecimal digits.");
        return QString();
    }
    return folder + uuid + QLatin1String(extension);
}
