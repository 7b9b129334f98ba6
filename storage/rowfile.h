#pragma once

#include <QString>
#include <initializer_list>

// The file of a workout's or activity's row: in the row folder, named by the
// row's identifier and an extension. An identifier that fails the check
// names no file at all, so nothing outside the folder is ever read,
// written or deleted for it.
class RowFile
{
public:
    // Checks the identifier once; a refused one is logged here.
    RowFile(const QString &folder, const QString &uuid);

    bool isNamed() const { return !base.isEmpty(); }
    // Empty when the identifier names no file.
    QString path(const char *extension) const;
    // Deletes the row's file of each extension there is.
    void remove(std::initializer_list<const char *> extensions) const;

private:
    QString base;
};
