/*
 * Checks that each tool button on the landing page, found by its object name, is 150 by 150, not
 * checkable and shows its text under its icon, and that clicking it emits only its own signal. The
 * data function pairs each button name with the SIGNAL() string of its signal. The test function
 * spies on all six page signals before clicking. It then expects a count of 2 on the fetched
 * signal and 0 on every other one.
 */
#include "screens/library/landingpageform.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>
#include <QToolButton>
#include <memory>
#include <vector>

class TstLandingPageForm : public QObject
{
    Q_OBJECT

private slots:
    void buttonEmitsItsOneSignal_data();
    void buttonEmitsItsOneSignal();
};

void TstLandingPageForm::buttonEmitsItsOneSignal_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("athletes") << "athletesButton" << QByteArray(SIGNAL(sig_enterAthleteWindow()));
    QTest::newRow("workouts") << "workoutButton" << QByteArray(SIGNAL(sig_enterWorkoutWindow()));
    QTest::newRow("test") << "testWindowButton" << QByteArray(SIGNAL(sig_enterTestWindow()));
    QTest::newRow("activities")
        << "activitiesWindowButton" << QByteArray(SIGNAL(sig_enterActivitiesWindow()));
    QTest::newRow("file transfer")
        << "fileTransferButton" << QByteArray(SIGNAL(sig_enterFileTransferWindow()));
    QTest::newRow("settings")
        << "settingsWindowButton" << QByteArray(SIGNAL(sig_enterSettingsWindow()));
}

void TstLandingPageForm::buttonEmitsItsOneSignal()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, signal);
    LandingPageForm page(nullptr);
    // Must list every signal the buttons can emit, in the same SIGNAL() form as the data rows,
    // because the final loop finds the expected signal by comparing these byte arrays.
    const QByteArray all[] = {SIGNAL(sig_enterAthleteWindow()),    SIGNAL(sig_enterWorkoutWindow()),
                              SIGNAL(sig_enterTestWindow()),       SIGNAL(sig_enterActivitiesWindow()),
                              SIGNAL(sig_enterFileTransferWindow()), SIGNAL(sig_enterSettingsWindow())};
    // QSignalSpy is a QObject and cannot be copied, so each spy lives behind a unique_ptr.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const QByteArray &each : all)
        spies.push_back(std::make_unique<QSignalSpy>(&page, each.constData()));

    auto *toolButton = page.findChild<QToolButton *>(button);
    QVERIFY(toolButton);
    QCOMPARE(toolButton->size(), QSize(150, 150));
    QCOMPARE(toolButton->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QVERIFY(!toolButton->isCheckable());
    QTest::mouseClick(toolButton, Qt::LeftButton);
    // A second click makes the expected count 2, so a button that emits only once in the page's
    // life would fail.
    QTest::mouseClick(toolButton, Qt::LeftButton);

    // spies[i] was built from all[i], so the shared index pairs each spy with its signal.
    for (size_t i = 0; i < spies.size(); ++i)
        QCOMPARE(spies[i]->count(), all[i] == signal ? 2 : 0);
}

ZAV_TEST_MAIN(TstLandingPageForm)
#include "tst_landingpageform.moc"
