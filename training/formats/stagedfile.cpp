#include "training/formats/stagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {
constexpr int kNameAttempts = 16;
} // namespace

StagedFile::StagedFile(const QString &targetPath)
    : target(targetPath)
{
    // Created as any new file of the user is (not owner-only as a temporary
    // file would be), so a new target gets the permissions it always had.
    for (int attempt = 0; attempt < kNameAttempts && staging.isEmpty(); ++attempt) {
        const QString name = targetPath + QStringLiteral(".%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QFile file(name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            staging = name;
            failure.clear();
        } else {
            failure = unmadeProblem(targetPath, file.errorString());
            if (!file.exists())
                break; // no room or no right to make a file there
        }
    }
}

QString StagedFile::unmadeProblem(const QString &targetPath, const QString &systemWords)
{
    const QFileInfo folder(QFileInfo(targetPath).absolutePath());
    if (!folder.exists())
        return QStringLiteral("cannot be made: the folder %1 does not exist").arg(folder.filePath());
    if (!folder.isDir())
        return QStringLiteral("cannot be made: %1 is not a folder").arg(folder.filePath());
    return QStringLiteral("cannot be made: %1").arg(systemWords);
}

StagedFile::~StagedFile()
{
    if (!staging.isEmpty())
        QFile::remove(staging);
}

bool StagedFile::commit()
{
    if (staging.isEmpty())
        return false;
    if (QFileInfo::exists(target))
        QFile::setPermissions(staging, QFile::permissions(target));
    if (!renameOver(staging, target)) {
        failure = QStringLiteral("could not be put in place: %1").arg(qt_error_string());
        return false;
    }
    staging.clear();
    return true;
}

bool StagedFile::renameOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()),
                       reinterpret_cast<const wchar_t *>(to.utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    // Replaces the target in one step: a reader sees the old file or the new.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

bool StagedFile::replaceFile(const QString &targetPath, const QByteArray &bytes)
{
    StagedFile staged(targetPath);
    if (!staged.isReady())
        return false;
    QFile out(staged.stagingPath());
    // A buffered write the disk took only in part is found by flushing and
    // counting before the file goes in place.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()
        || out.size() != bytes.size())
        return false;
    out.close();
    return out.error() == QFileDevice::NoError && staged.commit();
}
