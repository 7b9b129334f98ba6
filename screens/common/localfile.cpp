/*
 * Checks files before they are read and builds the texts of the import failure boxes. Each check
 * returns an empty string when the file may be read, else a sentence that names the path.
 * importFileProblem puts the library's unavailability and an empty-file test on top of
 * localFileProblem, and showImportFailureBox logs a known reason and shows it below the failure.
 */
#include "screens/common/localfile.h"

#include "screens/common/messagebox.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

QString localFileProblem(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return QStringLiteral("no file name");
    // QFileInfo follows links, so a link to a FIFO counts as a FIFO.
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("%1 does not exist").arg(path);
    if (!info.isFile())
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (!info.isReadable())
        return QStringLiteral("%1 cannot be read").arg(path);
    // The limit is inclusive: with maxBytes 100, a 100-byte file passes and a 101-byte one is
    // refused.
    if (info.size() > maxBytes)
        return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
    return QString();
}

QString localFileProblem(const QUrl &url, qint64 maxBytes, QString *path)
{
    // Cleared first so a non-local URL never leaves a path from an earlier call behind.
    if (path)
        path->clear();
    if (!url.isLocalFile())
        return QStringLiteral("%1 is not a local file").arg(url.toDisplayString());
    const QString localPath = url.toLocalFile();
    if (path)
        *path = localPath;
    return localFileProblem(localPath, maxBytes);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void showImportFailureBox(const QString &failure, const QString &reason)
{
    if (reason.isEmpty()) {
        showWarningBox(failure);
        return;
    }
    qDebug().noquote() << failure << reason;
    showWarningBox(failure + QLatin1Char('\n') + reason);
}

QString namedFileReason(const QString &path, const QString &reason)
{
    return reason.isEmpty() ? QString() : path + QLatin1Char(' ') + reason;
}

QString importFileProblem(const QString &path, qint64 maxBytes, const QString &unavailableReason)
{
    // A library that did not open takes nothing: it is said why at once.
    if (!unavailableReason.isEmpty())
        return QStringLiteral("%1 cannot be stored. %2").arg(path, unavailableReason);
    const QString problem = localFileProblem(path, maxBytes);
    // Tested only once the file has passed, so a missing file is reported as missing, not as
    // empty.
    if (problem.isEmpty() && QFileInfo(path).size() == 0)
        return QStringLiteral("%1 is empty").arg(path);
    return problem;
}

QString completeSuffixOf(const QString &path)
{
    return QFileInfo(path).completeSuffix();
}
