#pragma once

#include <QString>

// A workout's or activity's row identifier names its file; only the form
// that newRowUuid makes may ever become part of a path, so a tampered
// database cannot make a load or a delete reach another file.
class RowUuid
{
public:
    // Exactly 32 lowercase hexadecimal digits.
    static bool isValid(const QString &uuid);
    // folder + uuid + extension, or an empty path (logged) for an invalid uuid.
    static QString filePath(const QString &folder, const QString &uuid, const char *extension);
};
