#include "app/singleinstanceguard.h"
#include "tests/support/testmain.h"

#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

namespace {
// Keys of their own, so that no running program is ever in the way.
QString uniqueKey()
{
    return "zav-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Two users besides root; nobody and the id below it exist everywhere or
// need not exist at all (setpriv takes bare numbers).
constexpr int kRoot = 0;
constexpr int kNobody = 65534;
constexpr int kSomeoneElse = 65533;

// What a child started by runAs does with the guard of the key it is given.
const char *const kChildMode = "ZAV_GUARD_CHILD";
const char *const kChildKey = "ZAV_GUARD_KEY";
constexpr int kChildAcquired = 0;
constexpr int kChildRefused = 3;

// This test program as another user, in one of the child modes below.
void startAs(QProcess &child, int uid, const QString &mode, const QString &key)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildMode, mode);
    environment.insert(kChildKey, key);
    child.setProcessEnvironment(environment);
    const QString id = QString::number(uid);
    child.start(QStandardPaths::findExecutable("setpriv"),
                {"--reuid=" + id, "--regid=" + id, "--clear-groups", "--",
                 QCoreApplication::applicationFilePath()});
}

// The child's side: "try" reports whether the guard could be taken; "hold"
// takes it and keeps it until its input closes; "die" takes it and is
// killed with it, as a crash would leave it.
int runChild(const QByteArray &mode, const QString &key)
{
    SingleInstanceGuard guard(key);
    if (!guard.tryAcquire())
        return kChildRefused;
    if (mode == "die")
        std::raise(SIGKILL);
    if (mode == "hold") {
        std::puts("held");
        std::fflush(stdout);
        char ignored[64];
        while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
        }
    }
    return kChildAcquired;
}

bool canSwitchUsers()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable("setpriv").isEmpty();
}
} // namespace

class TstSingleInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardFails();
    void releasedGuardCanBeTakenAgain();
    void orphanedSegmentDoesNotBlock();
    void guardIsPerUser_data();
    void guardIsPerUser();
    void crashedInstanceOfAnotherUserDoesNotBlock();
    void noticeReturnsZeroWhenClosed();
};

void TstSingleInstanceGuard::secondGuardFails()
{
    const QString key = uniqueKey();
    SingleInstanceGuard first(key);
    QVERIFY(first.tryAcquire());
    SingleInstanceGuard second(key);
    QVERIFY(!second.tryAcquire());
    // The failed attempt must not have released the live instance's segment.
    SingleInstanceGuard third(key);
    QVERIFY(!third.tryAcquire());
}

void TstSingleInstanceGuard::releasedGuardCanBeTakenAgain()
{
    const QString key = uniqueKey();
    {
        SingleInstanceGuard first(key);
        QVERIFY(first.tryAcquire());
    }
    SingleInstanceGuard again(key);
    QVERIFY(again.tryAcquire());
}

void TstSingleInstanceGuard::orphanedSegmentDoesNotBlock()
{
    // A child takes the segment and dies without cleaning up, as a crash does.
    const QString key = uniqueKey();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ZAV_HOLD_SEGMENT_AND_DIE", key);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);

    SingleInstanceGuard next(key);
    QVERIFY(next.tryAcquire());
}

void TstSingleInstanceGuard::guardIsPerUser_data()
{
    QTest::addColumn<int>("holder");
    QTest::addColumn<int>("starter");
    QTest::addColumn<bool>("started");
    QTest::newRow("root runs, another user starts") << kRoot << kNobody << true;
    QTest::newRow("a user runs, root starts") << kNobody << kRoot << true;
    QTest::newRow("a user runs, another user starts") << kNobody << kSomeoneElse << true;
    QTest::newRow("a user runs, the same user starts") << kNobody << kNobody << false;
}

void TstSingleInstanceGuard::guardIsPerUser()
{
    if (!canSwitchUsers())
        QSKIP("Starting the guard as two users needs root and setpriv; not here.");
    QFETCH(int, holder);
    QFETCH(int, starter);
    QFETCH(bool, started);
    const QString key = uniqueKey();
    QProcess running;
    startAs(running, holder, "hold", key);
    QVERIFY(running.waitForReadyRead(10000));
    QCOMPARE(running.readLine().trimmed(), QByteArray("held"));

    QProcess second;
    startAs(second, starter, "try", key);
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), started ? kChildAcquired : kChildRefused);

    running.closeWriteChannel();
    QVERIFY(running.waitForFinished(10000));
    QCOMPARE(running.exitCode(), kChildAcquired);
}

// A crash leaves the segment behind, readable by its owner only: it must
// stop nobody else.
void TstSingleInstanceGuard::crashedInstanceOfAnotherUserDoesNotBlock()
{
    if (!canSwitchUsers())
        QSKIP("Starting the guard as two users needs root and setpriv; not here.");
    const QString key = uniqueKey();
    QProcess crashed;
    startAs(crashed, kNobody, "die", key);
    QVERIFY(crashed.waitForFinished(10000));
    QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);

    for (int user : {kSomeoneElse, kRoot, kNobody}) {
        QProcess next;
        startAs(next, user, "try", key);
        QVERIFY(next.waitForFinished(10000));
        QCOMPARE(next.exitCode(), kChildAcquired);
    }
}

void TstSingleInstanceGuard::noticeReturnsZeroWhenClosed()
{
    QString shownText;
    QTimer::singleShot(100, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (box && box->isVisible()) {
                shownText = box->windowTitle() + "|" + box->text();
                box->close();
            }
        }
    });
    QCOMPARE(SingleInstanceGuard::showAlreadyRunningNotice(), 0);
    QCOMPARE(shownText, QString("ZAV Ergometer Software|Another Instance of this Software is allready running!"));
}

int main(int argc, char **argv)
{
    const QByteArray childMode = qgetenv(kChildMode);
    if (!childMode.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runChild(childMode, qEnvironmentVariable(kChildKey));
    }
    const QByteArray holdKey = qgetenv("ZAV_HOLD_SEGMENT_AND_DIE");
    if (!holdKey.isEmpty()) {
        QCoreApplication app(argc, argv);
        SingleInstanceGuard guard(QString::fromUtf8(holdKey));
        if (!guard.tryAcquire())
            return 3;
        std::raise(SIGKILL);
    }
    // Segments and semaphores that crashed children leave behind outlive the
    // run, and a later run's key files can land on the same inodes (the
    // system keys), so they would meet them. In a private IPC namespace they
    // go with the run. Only root may make one; elsewhere no child switches
    // users either.
    if (::geteuid() == 0 && ::unshare(CLONE_NEWIPC) != 0)
        std::perror("unshare(CLONE_NEWIPC)");
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TstSingleInstanceGuard tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstanceguard.moc"
