#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

// Runs the current test function (and data row) of this test program again
// in a child process, where the test process itself cannot be: as an
// unprivileged user (file permissions do not bind root, and CI runs as
// root), or on a small disk of its own that can be filled (a tmpfs in a
// private mount namespace). The child does the real checks; the parent
// passes, fails or skips as the child did.
class ChildRun
{
public:
    // True inside such a child.
    static bool isChild() { return qEnvironmentVariableIsSet(kChildVariable); }
    // Inside a child run on a small disk: the folder on it.
    static QString smallDisk() { return qEnvironmentVariable(kSmallDiskVariable); }

    static bool needsUnprivileged()
    {
#ifdef Q_OS_UNIX
        return !isChild() && geteuid() == 0;
#else
        return false;
#endif
    }

    // "" when the child passed; else why it did not (with "SKIP: " first
    // when it could not run or skipped).
    static QString runUnprivileged()
    {
#ifdef Q_OS_UNIX
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        const passwd *user = getpwnam("nobody");
        const group *nogroup = getgrnam("nogroup");
        if (setpriv.isEmpty() || !user)
            return QStringLiteral("SKIP: setpriv or the user nobody is missing");
        // The child makes its own temporary folders in one the user owns.
        QTemporaryDir home;
        const gid_t gid = nogroup ? nogroup->gr_gid : user->pw_gid;
        if (!home.isValid() || chown(QFile::encodeName(home.path()).constData(), user->pw_uid, gid) != 0)
            return QStringLiteral("SKIP: no folder for the user nobody");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), home.path());
        return run(setpriv,
                   {QStringLiteral("--reuid=%1").arg(user->pw_uid), QStringLiteral("--regid=%1").arg(gid),
                    QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()},
                   environment, home.path());
#else
        return QStringLiteral("SKIP: no unprivileged child on this system");
#endif
    }

    static QString runOnSmallDisk(int kilobytes)
    {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() || QProcess::execute(unshare, {QStringLiteral("-m"), QStringLiteral("true")}) != 0)
            return QStringLiteral("SKIP: this machine allows no private mount namespace");
        // Mounted in the child's own namespace: the parent only sees the
        // empty folder, and nothing is left mounted whatever happens.
        QTemporaryDir mountPoint;
        if (!mountPoint.isValid())
            return QStringLiteral("SKIP: no folder to mount a small disk on");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kSmallDiskVariable), mountPoint.path());
        environment.insert(QStringLiteral("TMPDIR"), mountPoint.path());
        const QString script = QStringLiteral(
            "mount -t tmpfs -o size=%1k,mode=0700 zav-small-disk \"$1\" || exit 77; shift; exec \"$@\"")
                                   .arg(kilobytes);
        const QString result = run(unshare,
                                   {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                    QStringLiteral("sh"), mountPoint.path(), QCoreApplication::applicationFilePath()},
                                   environment, QDir::currentPath());
        return result == kNoMountExit ? QStringLiteral("SKIP: this machine allows no tmpfs in a private mount namespace")
                                      : result;
    }

    // Inside a child run on a small disk: fills it up to leaveBytes, which
    // a file of that many bytes then takes exactly (whole pages). False
    // when that could not be arranged.
    static bool fillSmallDisk(qint64 leaveBytes)
    {
        QStorageInfo disk(smallDisk());
        QFile filler(smallDisk() + QStringLiteral("/filler"));
        const qint64 page = 4096;
        const qint64 room = (leaveBytes + page - 1) / page * page;
        if (!filler.open(QIODevice::Append) || disk.bytesAvailable() < room)
            return false;
        const QByteArray chunk(int(page), '\0');
        while (disk.refresh(), disk.bytesAvailable() > room) {
            const qint64 excess = disk.bytesAvailable() - room;
            if (filler.write(chunk.constData(), std::min<qint64>(excess, page)) <= 0 || !filler.flush())
                return false;
        }
        return disk.bytesAvailable() == room;
    }

    static void emptySmallDisk() { QFile::remove(smallDisk() + QStringLiteral("/filler")); }

private:
    static constexpr const char *kChildVariable = "ZAV_CHILD_RUN";
    static constexpr const char *kSmallDiskVariable = "ZAV_SMALL_DISK";
    static inline const QString kNoMountExit = QStringLiteral("exit 77");

    static QString run(const QString &program, QStringList arguments, QProcessEnvironment environment,
                       const QString &workingDirectory)
    {
        QString test = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            test += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
        arguments << test;
        environment.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(workingDirectory);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, arguments);
        if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) {
            child.kill();
            return QStringLiteral("the child did not finish: ") + QString::fromLocal8Bit(child.readAll());
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        if (child.exitCode() == 77 && !output.contains(QLatin1String("Totals:")))
            return kNoMountExit;
        if (child.exitCode() != 0)
            return QStringLiteral("the child failed:\n") + output;
        const QString function = QRegularExpression::escape(QString::fromLatin1(QTest::currentTestFunction()));
        if (output.contains(QRegularExpression(QStringLiteral("SKIP   : \\w+::%1\\(").arg(function))))
            return QStringLiteral("SKIP: the child skipped:\n") + output;
        if (!output.contains(QRegularExpression(QStringLiteral("PASS   : \\w+::%1\\(").arg(function))))
            return QStringLiteral("the child ran nothing:\n") + output;
        return QString();
    }
};

// In a test function: runs it again as the user nobody when the test runs
// as root, and ends it with the child's outcome.
#define ZAV_RUN_UNPRIVILEGED()                                                                     \
    do {                                                                                           \
        if (ChildRun::needsUnprivileged()) {                                                       \
            ZAV_TAKE_CHILD_RESULT(ChildRun::runUnprivileged());                                    \
            return;                                                                                \
        }                                                                                          \
    } while (false)

// In a test function: runs it again on a small disk of its own, and ends it
// with the child's outcome; inside that child it goes on.
#define ZAV_RUN_ON_SMALL_DISK(kilobytes)                                                           \
    do {                                                                                           \
        if (!ChildRun::isChild()) {                                                                \
            ZAV_TAKE_CHILD_RESULT(ChildRun::runOnSmallDisk(kilobytes));                            \
            return;                                                                                \
        }                                                                                          \
    } while (false)

#define ZAV_TAKE_CHILD_RESULT(expression)                                                          \
    do {                                                                                           \
        const QString childResult = (expression);                                                  \
        if (childResult.startsWith(QLatin1String("SKIP: ")))                                       \
            QSKIP(qPrintable(childResult.mid(6)));                                                 \
        QVERIFY2(childResult.isEmpty(), qPrintable(childResult));                                  \
    } while (false)
