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
    return replaceFile(target, bytes);
}

bool StagedFile::replaceFile(const QString &targetPath, const QByteArray &bytes)
{
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return false;
    // commit() does not report a buffered write the disk took only in part
    // (Qt 6.4), so the bytes are flushed and counted before it renames.
    if (!out.flush() || out.size() != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
