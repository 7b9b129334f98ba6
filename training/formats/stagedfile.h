#pragma once

#include <QString>

// A file written under a temporary name beside its target. The target is
// replaced only by commit, at once, so a write that fails half-way never
// leaves a corrupt file nor destroys the one that was there.
class StagedFile
{
public:
    explicit StagedFile(const QString &targetPath);
    // Removes the staged file unless it was committed.
    ~StagedFile();
    StagedFile(const StagedFile &) = delete;
    StagedFile &operator=(const StagedFile &) = delete;

    // False when no file could be made beside the target.
    bool isReady() const { return !staging.isEmpty(); }
    // Why no file could be made beside the target, or the staged one not
    // put in its place, in words that follow the target's path.
    QString problem() const { return failure; }
    // Where the writer puts the file's bytes.
    QString stagingPath() const { return staging; }
    // Moves the staged file in place of the target (renamed, never copied),
    // with the target's permissions; false when that failed.
    bool commit();

    // Replaces the file at targetPath with bytes at once; false, with the
    // older file untouched, when not every byte reached the disk.
    static bool replaceFile(const QString &targetPath, const QByteArray &bytes);

private:
    static bool renameOver(const QString &from, const QString &to);
    static QString unmadeProblem(const QString &targetPath, const QString &systemWords);

    QString target;
    QString staging;
    QString failure;
};
