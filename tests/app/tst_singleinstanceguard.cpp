#include "app/singleinstanceguard.h"
#include "tests/support/testmain.h"

#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <csignal>

namespace {
QString uniqueKey()
{
    return "zav-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

class TstSingleInstanceGuard : public QObject
{
    Q_OBJECT

private slots:
    void secondGuardFails();
    void releasedGuardCanBeTakenAgain();
    void orphanedSegmentDoesNotBlock();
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
    const QByteArray holdKey = qgetenv("ZAV_HOLD_SEGMENT_AND_DIE");
    if (!holdKey.isEmpty()) {
        QCoreApplication app(argc, argv);
        SingleInstanceGuard guard(QString::fromUtf8(holdKey));
        if (!guard.tryAcquire())
            return 3;
        std::raise(SIGKILL);
    }
    TestEnvironment::setUp();
    QApplication app(argc, argv);
    TstSingleInstanceGuard tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstanceguard.moc"
