#include "training/formats/stagedfile.h"

#include <QFile>
#include <QSaveFile>

StagedFile::StagedFile(const QString &targetPath)
    : target(targetPath)
    , staging(targetPath + QStringLiteral(".XXXXXX"))
{
    // The writer opens the file by its name; the name stays reserved (and
    // is removed with this object) after closing it here.
    ready = staging.open();
    staging.close();
}

bool StagedFile::commit()
{
    if (!ready)
        return false;
    QFile staged(staging.fileName());
    if (!staged.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = staged.readAll();
    if (staged.error() != QFileDevice::NoError)
        return false;
    // QSaveFile renames over the target only once every byte is on disk.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    return out.commit();
}
