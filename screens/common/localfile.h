#pragma once

#include <QString>
#include <QtGlobal>

class QUrl;

// Checks a file the user chose or dropped before anything opens it: only a
// local regular file of at most maxBytes is read. A folder, a FIFO (opening
// it would block the GUI) or a device is refused. Returns an empty text when
// the file may be read, else the reason (for a log line or a box).
QString localFileProblem(const QString &path, qint64 maxBytes);

// The same for a dropped URL; *path receives its local path.
QString localFileProblem(const QUrl &url, qint64 maxBytes, QString *path);

// A page's import failure box ("FIT file import failed!"), with the reason
// below it when one is known, such as the problem that kept a chosen or
// dropped file from being read.
void showImportFailureBox(const QString &failure, const QString &reason = QString());

// Why a file to import is refused before it is read: the library it would
// go into cannot be used (unavailableReason, a sentence of its own), or the
// file is no readable one of at most maxBytes, or empty; empty otherwise.
QString importFileProblem(const QString &path, qint64 maxBytes, const QString &unavailableReason);

// A reader's reason after the file's name ("a.zav holds more ..."), for
// that box; empty without one.
QString namedFileReason(const QString &path, const QString &reason);

// The folder the save dialogs open in: the user's documents folder, or the
// home folder when there is none (a dialog given a missing folder opens in
// the working directory instead).
QString documentsFolder();

// Everything after the first dot of the file name ("a.tar.fit" gives
// "tar.fit"), as dropped and imported files are told apart by it.
QString completeSuffixOf(const QString &path);
