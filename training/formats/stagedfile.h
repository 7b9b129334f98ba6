#pragma once

#include <QString>
#include <QTemporaryFile>

// A file written under a temporary name beside its target. The target is
// replaced only by commit, at once, so a write that fails half-way never
// leaves a corrupt file nor destroys the one that was there.
class StagedFile
{
public:
    explicit StagedFile(const QString &targetPath);

    // False when no temporary file could be made beside the target.
    bool isReady() const { return ready; }
    // Where the writer puts the file's bytes.
    QString stagingPath() const { return staging.fileName(); }
    // Puts the staged bytes in place of the target; false when that failed.
    bool commit();

    // Replaces the file at targetPath with bytes at once; false, with the
    // older file untouched, when not every byte reached the disk.
    static bool replaceFile(const QString &targetPath, const QByteArray &bytes);

private:
    QString target;
    QTemporaryFile staging;
    bool ready = false;
};
