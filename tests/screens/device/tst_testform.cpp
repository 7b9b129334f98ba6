#include "charts/valuewidget.h"
#include "charts/workoutchart.h"
#include "screens/common/errorbox.h"
#include "screens/device/ridesaver.h"
#include "tests/screens/device/testpagerig.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/documentsfolder.h"
#include "tests/support/testmain.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityfitfileimporter.h"
#include "training/formats/activityzavfileimporter.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <cmath>

namespace {
constexpr uint8_t kErgoTest = ScmIndoor::kMsgErgoTest;
constexpr uint8_t kControlParamSet = 3;
constexpr uint8_t kSpeed = 5;
const QString kRider = QStringLiteral("Erika Mustermann");

enum class Start { Button, Key, Cadence, LateAnswer };
enum class Stop { Button, Key, Cadence, WorkoutEnd };
enum class Save { AtOnce, Yes, No };
} // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Save)

class TstTestForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rideStartsStopsAndSaves_data();
    void rideStartsStopsAndSaves();
    void pausedRideStoredWhole();
    void failedStoreKeepsTheRide_data();
    void failedStoreKeepsTheRide();
    void failedSaveAsSaysWhy_data();
    void failedSaveAsSaysWhy();
    void nothingStartsUnderTheQuestion_data();
    void nothingStartsUnderTheQuestion();
    void unaskedStartUnderTheQuestionStartsNothing();
    void liveValuesUnderTheQuestion();
    void closingStoresWithoutAsking_data();
    void closingStoresWithoutAsking();
    void oneStartAtATime_data();
    void oneStartAtATime();
    void realTimeStartGivenUpIsTold_data();
    void realTimeStartGivenUpIsTold();
    void realTimePedallingTriesAgainUnderOneBox();
    void startWithTheLibraryClosedNamesIt();
    void realTimeGateAndExactDuration();
    void realTimeRideBesideUnaskedAnswers_data();
    void realTimeRideBesideUnaskedAnswers();
    void lostLinkEndsTheTestAndStartBeginsAnew_data();
    void lostLinkEndsTheTestAndStartBeginsAnew();
    void pollsWhileTestRunsOnAnyPage();
    void rideWithoutValuesStoresNothing_data();
    void rideWithoutValuesStoresNothing();
    void selectorShowsDeviceModeOnly();

    void slopeLabel_data();
    void slopeLabel();
    void targetSteps_data();
    void targetSteps();
    void stopByCadenceDisablesStopControls();
    void startKeyResumesOnlyWhenSuspended();
    void focusNeverFallsOnStop_data();
    void focusNeverFallsOnStop();
    void brakeToggles();
    void athleteAndLabels();
    void workoutNameAndChartFollowModel();
    void averagesAndTorque_data();
    void averagesAndTorque();
    void cadenceStartAndLatch();
    void stopByCadenceWaitsForPedalling();
    void refusedCadenceStartShowsOneBox();
    void suspendedSamplesRefreshTilesOnly();

private:
    void startBy(Start how);
    void stopBy(Stop how);
    void startRide();
    OnlineData sample(uint16_t power, uint8_t cadence) const;
    QString tileText(const char *header) const;
    QToolButton *button(const char *name) const { return rig->find<QToolButton>(name); }

    std::unique_ptr<TestPageRig> rig;
    std::unique_ptr<DialogAnswerer> answerer;
};

void TstTestForm::init()
{
    rig = std::make_unique<TestPageRig>();
    answerer = std::make_unique<DialogAnswerer>();
    QVERIFY(rig->connect());
    // Those named so keep the program's own clocks and timers.
    if (!QByteArray(QTest::currentTestFunction()).startsWith("realTime"))
        rig->speedUp(kSpeed);
    rig->settings.setSmoothingFactor(1);
    rig->settings.setRecordingIntervall(9);
    // A question nobody answers would hold the test; those that ask say so.
    rig->settings.setSaveDataAtTestEnd(true);
    rig->form->on_athleteChanged(&rig->athlete);
    rig->setWorkout({{60, 150, 90, ScmIndoor::Power, "warm up"}});
    auto &live = rig->indoorDevice.state();
    live.power = 200;
    live.cadence = 90;
    live.heartRate = 120;
    live.speedTenths = 300;
}

void TstTestForm::cleanup()
{
    answerer.reset();
    rig.reset();
}

OnlineData TstTestForm::sample(uint16_t power, uint8_t cadence) const
{
    OnlineData data;
    data.power = power;
    data.cadence = cadence;
    return data;
}

QString TstTestForm::tileText(const char *header) const
{
    for (ValueWidget *tile : rig->form->findChildren<ValueWidget *>())
        if (tile->headerText() == QLatin1String(header))
            return tile->valueText();
    return QStringLiteral("no tile");
}

void TstTestForm::startRide()
{
    button("startTestToolButton")->click();
    QTRY_VERIFY(rig->controller->isRunning());
}

void TstTestForm::startBy(Start how)
{
    switch (how) {
    case Start::Button:
        button("startTestToolButton")->click();
        break;
    case Start::Key:
        rig->settings.setExtKeyCtrlEnabled(true);
        rig->indoorDevice.sendKey(5);
        break;
    case Start::Cadence:
        rig->settings.setStartTestByCadence(true);
        rig->form->setActive(true);
        break;
    case Start::LateAnswer:
        // Answered after its window ran out, the start still belongs to its request.
        rig->device.setAnswerDelay(ScmIndoor::kResponseTimeoutMs + 300);
        button("startTestToolButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(rig->controller->isRunning(), 5000);
        rig->device.setAnswerDelay(0);
        break;
    }
}

void TstTestForm::stopBy(Stop how)
{
    switch (how) {
    case Stop::Button:
        button("stopTestToolButton")->click();
        break;
    case Stop::Key:
        rig->settings.setExtKeyCtrlEnabled(true);
        rig->indoorDevice.sendKey(4);
        break;
    case Stop::Cadence:
        rig->indoorDevice.state().cadence = 0;
        break;
    case Stop::WorkoutEnd:
        break;
    }
}

void TstTestForm::rideStartsStopsAndSaves_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Stop>("stop");
    QTest::addColumn<Save>("save");
    const QList<QPair<const char *, Start>> starts = {
        {"button", Start::Button}, {"key 5", Start::Key}, {"cadence", Start::Cadence},
        {"late answer", Start::LateAnswer}};
    const QList<QPair<const char *, Stop>> stops = {{"button", Stop::Button},
                                                    {"key 4", Stop::Key},
                                                    {"cadence", Stop::Cadence},
                                                    {"workout end", Stop::WorkoutEnd}};
    const QList<QPair<const char *, Save>> saves = {
        {"at once", Save::AtOnce}, {"yes", Save::Yes}, {"no", Save::No}};
    // Every start with every stop; the three saves take turns.
    int row = 0;
    for (const auto &start : starts)
        for (const auto &stop : stops) {
            const auto &save = saves.at(row++ % saves.size());
            QTest::addRow("%s, %s, %s", start.first, stop.first, save.first)
                << start.second << stop.second << save.second;
        }
}

void TstTestForm::rideStartsStopsAndSaves()
{
    QFETCH(Start, start);
    QFETCH(Stop, stop);
    QFETCH(Save, save);
    rig->form->show();
    if (stop == Stop::WorkoutEnd)
        rig->setWorkout({{2, 150, 90, ScmIndoor::Power}, {1, 180, 90, ScmIndoor::Power}});
    if (stop == Stop::Cadence)
        rig->settings.setStopTestByCadence(true);
    rig->settings.setSaveDataAtTestEnd(save == Save::AtOnce);
    if (save != Save::AtOnce)
        answerer->answer(save == Save::Yes ? QMessageBox::Yes : QMessageBox::No);
    QSignalSpy inserted(rig->form.get(), &TestForm::sig_onActivityInserted);
    QSignalSpy stopped(rig->controller.get(), &TestController::sig_stopTest);

    startBy(start);
    QTRY_VERIFY(rig->controller->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(rig->controller->elapsedSeconds() >= 2.0, 5000);
    stopBy(stop);
    QTRY_COMPARE(stopped.count(), 1);
    QTRY_VERIFY(!rig->form->holdsRide());

    QCOMPARE(rig->startFrames(), 1);
    QVERIFY(rig->stopFrames() >= 1);
    if (save != Save::AtOnce) {
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().first().text, QString("Information"));
        QCOMPARE(answerer->seen().first().informativeText,
                 QString("Do you want to save the Activity?"));
    }
    if (save == Save::No) {
        QCOMPARE(rig->activities->rowCount(), 0);
        QCOMPARE(inserted.count(), 0);
        QVERIFY(QDir(rig->folder.db()->activitiesPath()).isEmpty());
        return;
    }
    QCOMPARE(rig->activities->rowCount(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().first().toUInt(),
             rig->activities->data(rig->activities->index(0, 0), Qt::EditRole).toUInt());
    QCOMPARE(rig->activities->data(rig->activities->index(0, ActivitiesTableModel::AthleteColumn))
                 .toString(),
             kRider);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QVERIFY(back.sampleCount() >= 10);
    QCOMPARE(back.athleteName(), kRider);
    QCOMPARE(rig->startFrames(), 1);
}

// Twenty seconds, a pause of five, a resume and the stop: the stored ride is
// the ridden time at ten samples a second, without the paused samples.
void TstTestForm::pausedRideStoredWhole()
{
    rig->setWorkout({{10, 150, 90, ScmIndoor::Power, "warm up"},
                     {30, 250, 95, ScmIndoor::Power, "hard"}});
    rig->settings.setSaveDataAtTestEnd(false);
    answerer->answer(QMessageBox::Yes);
    startRide();
    QTRY_VERIFY_WITH_TIMEOUT(rig->controller->elapsedSeconds() >= 20.0, 20000);
    button("suspendTestToolButton")->click();
    QTRY_VERIFY(rig->controller->isSuspended());
    rig->indoorDevice.state().power = 999;
    // Nothing that arrives while paused is recorded, though it is polled.
    auto *recording = rig->form->findChild<FitActivityModel *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(recording);
    const int recorded = recording->sampleCount();
    QSignalSpy pausedSamples(&rig->indoor, &ScmIndoor::sig_ergoOnlineDataResp);
    rig->ride(5000);
    QVERIFY(pausedSamples.count() >= 10);
    QCOMPARE(recording->sampleCount(), recorded);
    rig->indoorDevice.state().power = 200;
    button("startTestToolButton")->click();
    QTRY_VERIFY(rig->controller->isRunning());
    rig->ride(1000);
    const double ridden = rig->controller->elapsedSeconds();
    button("stopTestToolButton")->click();
    QTRY_COMPARE(rig->activities->rowCount(), 1);

    auto *table = rig->activities.get();
    QCOMPARE(table->data(table->index(0, ActivitiesTableModel::AthleteColumn)).toString(), kRider);
    QCOMPARE(table->data(table->index(0, ActivitiesTableModel::WorkoutColumn)).toString(),
             QString("Ramp"));
    const int seconds =
        QTime(0, 0).secsTo(table->data(table->index(0, ActivitiesTableModel::DurationColumn),
                                       Qt::EditRole).toTime());
    QVERIFY2(std::abs(seconds - ridden) <= 1.0, qPrintable(QString("%1 s stored, %2 s ridden")
                                                               .arg(seconds).arg(ridden)));

    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QCOMPARE(back.athleteName(), kRider);
    int samples = 0;
    for (int i = 0; i < back.sampleCount(); ++i) {
        // Ridden at 200 W; a step's end without riding reads 0.
        QVERIFY2(back.powerAt(i) == 200 || back.powerAt(i) == 0,
                 qPrintable(QString("%1 W at %2 s").arg(back.powerAt(i)).arg(back.timeAt(i))));
        if (back.timeAt(i) > ridden + 0.2)
            continue;
        ++samples;
        // A poll may fall between two ticks of the test clock now and then.
        if (i > 0)
            QVERIFY2(back.timeAt(i) - back.timeAt(i - 1) < 0.25,
                     qPrintable(QString("gap before %1 s").arg(back.timeAt(i))));
    }
    QVERIFY2(std::abs(samples - ridden * 10.0) <= ridden * 0.3,
             qPrintable(QString("%1 samples over %2 s").arg(samples).arg(ridden)));
    const ErgoTestModel *steps = back.workout();
    QCOMPARE(steps->rowCount(), 2);
    QCOMPARE(steps->stepPower(0), uint16_t(150));
    QCOMPARE(steps->stepPower(1), uint16_t(250));
    QCOMPARE(steps->stepComment(1), QString("hard"));
}

void TstTestForm::failedStoreKeepsTheRide_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("library"); // how it refuses the ride
    QTest::addColumn<bool>("asked");      // the save question comes first, answered Yes
    QTest::addColumn<QString>("reason");  // told in the box; <library> is its folder
    const QString noFolder = "The ride's file <library>/activities/<id>.zav cannot be made: "
                             "<library>/activities is not a folder.";
    QTest::newRow("retry") << "retry" << "folder is a file" << false << noFolder;
    QTest::newRow("save as fit") << "fit" << "folder is a file" << false << noFolder;
    QTest::newRow("save as zav") << "zav" << "folder is a file" << false << noFolder;
    QTest::newRow("discard, asked again") << "discard" << "folder is a file" << false << noFolder;
    QTest::newRow("locked, yes to the question, retry")
        << "retry" << "locked" << true << "<library>/zavErgo_Workouts.db3 is locked by another program.";
    QTest::newRow("not opened, save as fit")
        << "fit" << "not opened" << false
        << "The library in <library> cannot be opened: <library>/zavErgo_Workouts.db3 is not a database.";
}

// With a library that refuses the ride the store fails: the ride stays
// until one of the box's ways out succeeds, the box says why, and only a
// stored ride is announced. Saved elsewhere, the ride's dialog opens in the
// documents folder, which outlasts a session's home.
void TstTestForm::failedStoreKeepsTheRide()
{
    QFETCH(QString, way);
    QFETCH(QString, library);
    QFETCH(bool, asked);
    QFETCH(QString, reason);
    const QString documents = documentsFolderMade(true);
    QVERIFY(!documents.isEmpty());
    QString openedIn;
    QString folder = rig->folder.db()->activitiesPath();
    folder.chop(1);
    QString libraryFolder = rig->folder.path();
    QTemporaryDir spoiled;
    QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "LockHolder");
    if (library == "folder is a file") {
        QVERIFY(QDir(folder).removeRecursively());
        // A file where the folder was: unwritable even for root.
        QVERIFY(DatabaseFolder::writeFile(folder, "not a folder"));
    } else if (library == "locked") {
        // Another program in the middle of a write: SQLite waits, then gives up.
        holder.setDatabaseName(libraryFolder + "/zavErgo_Workouts.db3");
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec("BEGIN IMMEDIATE"));
    } else {
        QVERIFY(DatabaseFolder::writeFile(spoiled.filePath("zavErgo_Workouts.db3"), QByteArray(8192, 'x')));
        libraryFolder = spoiled.path();
        rig->folder.db()->on_setDatabasePath(libraryFolder);
    }
    const auto mend = [&] {
        QFile::remove(folder);
        QDir().mkpath(folder);
        holder.close();
    };
    rig->settings.setSaveDataAtTestEnd(!asked);
    if (asked)
        answerer->answer(QMessageBox::Yes);
    QSignalSpy inserted(rig->form.get(), &TestForm::sig_onActivityInserted);
    const QString exported = rig->folder.path() + "/ride." + way;

    // The first box finds the ride held and nothing announced.
    auto firstChoice = [&](QMessageBox::StandardButton choice) {
        answerer->answerWith([&, choice](QDialog *dialog) {
            QVERIFY(rig->form->holdsRide());
            QVERIFY(!button("startTestToolButton")->isEnabled());
            QCOMPARE(inserted.count(), 0);
            qobject_cast<QMessageBox *>(dialog)->button(choice)->click();
        });
    };
    if (way == "retry") {
        // A retry while the lock is held would wait once more.
        if (library != "locked")
            firstChoice(QMessageBox::Retry); // still failing: asked again
        answerer->answerWith([&](QDialog *dialog) {
            mend();
            qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Retry)->click();
        });
    } else if (way == "discard") {
        firstChoice(QMessageBox::Discard);
        answerer->answer(QMessageBox::No);
        answerer->answer(QMessageBox::Discard);
        answerer->answer(QMessageBox::Yes);
    } else {
        firstChoice(QMessageBox::Save);
        answerer->answerWith([&](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            openedIn = files->directory().absolutePath();
            files->selectNameFilter(way == "fit" ? RideSaver::kFitFilter : RideSaver::kZavFilter);
            // selectFile leaves the name alone while the name field has the focus.
            files->findChild<QLineEdit *>("fileNameEdit")->setText(rig->folder.path() + "/ride");
            static_cast<QDialog *>(files)->accept();
        });
    }

    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    button("stopTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!answerer->pending() && !rig->form->holdsRide(), 30000);
    holder.close();
    holder = QSqlDatabase();
    QSqlDatabase::removeDatabase("LockHolder");

    const QList<DialogAnswerer::Seen> failureBoxes = answerer->seen().mid(asked ? 1 : 0);
    QCOMPARE(failureBoxes.first().text, QString("Warning"));
    QString told = failureBoxes.first().informativeText;
    told.replace(QRegularExpression("[0-9a-f]{32}"), "<id>");
    QCOMPARE(told, "The Activity could not be saved to the library.\n"
                       + QString(reason).replace("<library>", libraryFolder)
                       + "\nRetry, save it to a file of your choice, or discard it.");
    QVERIFY(button("startTestToolButton")->isEnabled());
    if (way == "retry") {
        QCOMPARE(failureBoxes.size(), library == "locked" ? 1 : 2);
        QCOMPARE(rig->activities->rowCount(), 1);
        QCOMPARE(inserted.count(), 1);
        QVERIFY(QFile::exists(rig->activityFile(0)));
        return;
    }
    QCOMPARE(rig->activities->rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    if (way != "discard")
        QCOMPARE(openedIn, documents);
    FitActivityModel back;
    if (way == "fit")
        QCOMPARE(ActivityFitFileImporter().importActivity(exported, &back), 0);
    else if (way == "zav")
        QCOMPARE(ActivityZavFileImporter().importFile(exported, &back), 0);
    else
        QCOMPARE(answerer->seen().size(), 4);
    if (way != "discard")
        QCOMPARE(back.athleteName(), kRider);
}

void TstTestForm::failedSaveAsSaysWhy_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("obstacle"); // what stands where the file goes
    QTest::addColumn<QString>("reason");   // <target> is the file chosen
    const QString noFolder("The file cannot be made: the folder <target>/.. does not exist.");
    const QString folderInPlace("The file could not be put in place: Is a directory.");
    const QString fit(RideSaver::kFitFilter);
    const QString zav(RideSaver::kZavFilter);
    QTest::newRow("fit, no such folder") << fit << "no folder" << noFolder;
    QTest::newRow("zav, no such folder") << zav << "no folder" << noFolder;
    QTest::newRow("fit, a folder of that name") << fit << "folder" << folderInPlace;
    QTest::newRow("zav, a folder of that name") << zav << "folder" << folderInPlace;
}

// The library refuses the ride and Save As... cannot write it either: the
// box names the file and why, and the library's box comes back with its
// ways out, the ride still held.
void TstTestForm::failedSaveAsSaysWhy()
{
    QFETCH(QString, filter);
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    QString activities = rig->folder.db()->activitiesPath();
    activities.chop(1);
    QVERIFY(QDir(activities).removeRecursively());
    QVERIFY(DatabaseFolder::writeFile(activities, "not a folder"));
    const bool asFit = filter == RideSaver::kFitFilter;
    QString chosen = rig->folder.path() + "/ride";
    if (obstacle == "no folder")
        chosen = rig->folder.path() + "/gone/ride";
    const QString target = chosen + (asFit ? ".fit" : ".zav");
    if (obstacle == "folder")
        QVERIFY(QDir().mkpath(target));
    rig->settings.setSaveDataAtTestEnd(true);
    answerer->answer(QMessageBox::Save);
    answerer->answerWith([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        files->selectNameFilter(filter);
        files->findChild<QLineEdit *>("fileNameEdit")->setText(chosen);
        static_cast<QDialog *>(files)->accept();
    });
    answerer->answerWith([&](QDialog *dialog) {
        QVERIFY(rig->form->holdsRide());
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
    answerer->answer(QMessageBox::Discard);
    answerer->answer(QMessageBox::Yes);

    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    button("stopTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!answerer->pending() && !rig->form->holdsRide(), 30000);

    const QList<DialogAnswerer::Seen> &seen = answerer->seen();
    QCOMPARE(seen.size(), 5);
    QCOMPARE(seen.at(1).className, QString("QFileDialog"));
    QCOMPARE(seen.at(2).text, QString("Warning"));
    QCOMPARE(seen.at(2).informativeText,
             "The Activity could not be written to\n" + target + "\n"
                 + QString(reason).replace("<target>/..", QFileInfo(target).absolutePath()));
    QVERIFY(seen.at(3).informativeText.startsWith("The Activity could not be saved to the library."));
    QVERIFY(!QFileInfo(target).isFile());
    QCOMPARE(rig->activities->rowCount(), 0);
}

void TstTestForm::nothingStartsUnderTheQuestion_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("answered yes") << true;
    QTest::newRow("answered no") << false;
}

// START, key 5 and pedalling while the save question is open send no start:
// the ride that waits is stored or dropped as answered, never overwritten.
void TstTestForm::nothingStartsUnderTheQuestion()
{
    QFETCH(bool, yes);
    rig->form->show();
    rig->settings.setExtKeyCtrlEnabled(true);
    rig->settings.setSaveDataAtTestEnd(false);
    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    QSignalSpy samples(&rig->indoor, &ScmIndoor::sig_ergoOnlineDataResp);
    // A few samples, the first of which may have left the device before the change.
    const auto samplesArrive = [&samples] {
        const int before = samples.count();
        return QTest::qWaitFor([&] { return samples.count() >= before + 5; }, 5000);
    };
    answerer->answerWith([&](QDialog *dialog) {
        QVERIFY(!button("startTestToolButton")->isEnabled());
        rig->form->on_startTestButtonClicked();
        rig->indoorDevice.sendKey(5);
        rig->settings.setStartTestByCadence(true);
        rig->form->setActive(true);
        rig->indoorDevice.state().cadence = 0;
        QVERIFY(samplesArrive());
        rig->indoorDevice.state().cadence = 80;
        QVERIFY(samplesArrive());
        QCOMPARE(rig->startFrames(), 1);
        const auto answer = yes ? QMessageBox::Yes : QMessageBox::No;
        qobject_cast<QMessageBox *>(dialog)->button(answer)->click();
        // Stop pedalling, so the page may start again by cadence after the answer.
        rig->indoorDevice.state().cadence = 0;
    });
    button("stopTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(answerer->seen().size() == 1 && !answerer->pending(), 5000);
    QTRY_VERIFY(!rig->form->holdsRide());
    QCOMPARE(rig->activities->rowCount(), yes ? 1 : 0);
    if (yes) {
        FitActivityModel back;
        QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
        QVERIFY(back.sampleCount() >= 10);
    }
}

// A start answer nobody asked for while the question is open starts no
// test: the ride that waits is stored as it was ridden.
void TstTestForm::unaskedStartUnderTheQuestionStartsNothing()
{
    rig->settings.setSaveDataAtTestEnd(false);
    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    const quint64 unasked = rig->indoor.unaskedAnswerCount();
    answerer->answerWith([&](QDialog *dialog) {
        rig->indoorDevice.state().power = 300;
        rig->device.sendUnsolicited(kErgoTest, 1, QByteArray(1, 2));
        QTRY_COMPARE(rig->indoor.unaskedAnswerCount(), unasked + 1);
        QVERIFY(!rig->controller->isRunning());
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Yes)->click();
    });
    button("stopTestToolButton")->click();
    QTRY_COMPARE(rig->activities->rowCount(), 1);
    QTRY_VERIFY(!rig->form->holdsRide());
    QVERIFY(!rig->controller->isRunning());
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(rig->startFrames(), 1);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QVERIFY(back.sampleCount() >= 15);
    for (int i = 0; i < back.sampleCount(); ++i)
        QVERIFY(back.powerAt(i) == 200 || back.powerAt(i) == 0);
}

// The question opens from the event loop, so the answers that arrive while
// it is open are decoded and shown.
void TstTestForm::liveValuesUnderTheQuestion()
{
    rig->form->setActive(true);
    rig->settings.setSaveDataAtTestEnd(false);
    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    answerer->answerWith([&](QDialog *dialog) {
        rig->indoorDevice.state().power = 321;
        QTRY_COMPARE(tileText("Power [W]"), QString("321"));
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::No)->click();
    });
    button("stopTestToolButton")->click();
    QTRY_VERIFY(!rig->form->holdsRide());
    QCOMPARE(answerer->seen().size(), 1);
}

void TstTestForm::closingStoresWithoutAsking_data()
{
    QTest::addColumn<bool>("questionOpen");
    QTest::newRow("mid-ride") << false;
    QTest::newRow("question open") << true;
}

// Closing the program (asked, or a termination request) stops the test and
// stores the ride without a question, also one whose question is open.
void TstTestForm::closingStoresWithoutAsking()
{
    QFETCH(bool, questionOpen);
    rig->settings.setSaveDataAtTestEnd(false);
    QSignalSpy ready(rig->form.get(), &TestForm::sig_readyToClose);
    QSignalSpy inserted(rig->form.get(), &TestForm::sig_onActivityInserted);
    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    if (questionOpen) {
        answerer->answerWith([&](QDialog *) { rig->form->finishForClose(); });
        button("stopTestToolButton")->click();
    } else {
        rig->form->finishForClose();
        QCOMPARE(ready.count(), 0);
    }
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(rig->stopFrames(), 1);
    QCOMPARE(answerer->seen().size(), questionOpen ? 1 : 0);
    QCOMPARE(rig->activities->rowCount(), 1);
    QCOMPARE(inserted.count(), 1);
    QVERIFY(!button("startTestToolButton")->isEnabled());
}

void TstTestForm::oneStartAtATime_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<bool>("byCadence");
    QTest::newRow("answered in 300 ms, pressed again") << 300 << false;
    QTest::newRow("answered after the time-out, pressed again") << 700 << false;
    QTest::newRow("answered after the time-out, pedalling") << 700 << true;
}

// A second start that reached the device during its test would be refused,
// and the refusal would stop that test: until the first start is answered,
// also after its time-out, nothing sends another.
void TstTestForm::oneStartAtATime()
{
    QFETCH(int, answerMs);
    QFETCH(bool, byCadence);
    rig->device.setAnswerDelay(answerMs);
    rig->settings.setExtKeyCtrlEnabled(true);
    rig->form->show();
    const auto pressAgain = [&] {
        rig->form->on_startTestButtonClicked();
        rig->indoorDevice.sendKey(5);
    };
    if (byCadence) {
        startBy(Start::Cadence);
    } else {
        button("startTestToolButton")->click();
        QVERIFY(!button("startTestToolButton")->isEnabled());
        pressAgain();
    }
    // Past the start's 500 ms time-out, before its answer unless the wait overran.
    QElapsedTimer sinceStart;
    sinceStart.start();
    QTest::qWait(600);
    QVERIFY(!button("startTestToolButton")->isEnabled());
    if (sinceStart.elapsed() < answerMs)
        QVERIFY(!rig->controller->isRunning());
    if (!byCadence)
        pressAgain();
    QTRY_VERIFY_WITH_TIMEOUT(rig->controller->isRunning(), 3000);
    QTest::qWait(2000);
    QCOMPARE(rig->startFrames(), 1);
    QCOMPARE(rig->stopFrames(), 0);
    QVERIFY(rig->controller->isRunning());
}

void TstTestForm::realTimeStartGivenUpIsTold_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QString lost("The connection to the Ergometer was lost, or not made, before the start "
                       "was answered.");
    QTest::newRow("device silent, the link dropped for it") << "silent" << lost;
    QTest::newRow("link lost once the device started") << "link lost" << lost;
    QTest::newRow("start request lost on its way")
        << "start lost" << "The Ergometer did not answer the start.";
}

// A start the device never answers: once the page gives it up, the rider
// is told in a box from the event loop that the test did not start and
// why, and START is offered again. The answer that comes after that starts
// no test behind the rider's back: the device's test is stopped, and the
// next START rides.
void TstTestForm::realTimeStartGivenUpIsTold()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    rig->form->show();
    QSignalSpy started(rig->controller.get(), &TestController::sig_startTest);
    FakeIndoorDevice::State &device = rig->indoorDevice.state();
    if (fault == "silent")
        rig->device.setSilent(true);
    else if (fault == "link lost")
        rig->device.dropLinkOn(kErgoTest, FakeErgometer::LinkLoss::AfterCarriedOut);
    else
        device.takesStartRequests = false;
    answerer->answerWith([&](QDialog *dialog) {
        QVERIFY(!rig->controller->isStarting());
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
    button("startTestToolButton")->click();
    QVERIFY(!button("startTestToolButton")->isEnabled());
    // A silent device costs the link its 5 s before it is dropped.
    QTRY_VERIFY_WITH_TIMEOUT(answerer->seen().size() == 1 && !answerer->pending(), 30000);
    QCOMPARE(answerer->seen().first().text, QString("Error"));
    QCOMPARE(answerer->seen().first().informativeText, "The test did not start.\n" + reason);
    QTRY_VERIFY(button("startTestToolButton")->isEnabled());
    QVERIFY(!button("stopTestToolButton")->isEnabled());
    QVERIFY(!button("suspendTestToolButton")->isEnabled());
    QVERIFY(!rig->form->holdsRide());
    QCOMPARE(rig->startFrames(), 1);

    rig->device.setSilent(false);
    device.takesStartRequests = true;
    QTRY_VERIFY_WITH_TIMEOUT(rig->link.isConnected(), 10000);
    rig->device.sendUnsolicited(kErgoTest, 1, QByteArray(1, 2));
    QTRY_COMPARE_WITH_TIMEOUT(rig->stopFrames(), 1, 10000);
    QCOMPARE(device.test, FakeIndoorDevice::Idle);
    QCOMPARE(started.count(), 0);

    button("startTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig->controller->isRunning(), 10000);
    QCOMPARE(rig->startFrames(), 2);
    QCOMPARE(answerer->seen().size(), 1);
}

// Start by cadence tries again while the rider pedals: every start given up
// while the box is open is told by that one box.
void TstTestForm::realTimePedallingTriesAgainUnderOneBox()
{
    rig->form->show();
    rig->indoorDevice.state().takesStartRequests = false;
    answerer->answerWith([&](QDialog *dialog) {
        QVERIFY(QTest::qWaitFor([&] { return rig->startFrames() == 2; }, 10000));
        rig->indoorDevice.state().cadence = 0;
        QVERIFY(QTest::qWaitFor([&] { return !rig->controller->isStarting(); }, 10000));
        qobject_cast<QMessageBox *>(dialog)->button(QMessageBox::Ok)->click();
    });
    startBy(Start::Cadence);
    QTRY_VERIFY_WITH_TIMEOUT(answerer->seen().size() == 1 && !answerer->pending(), 30000);
    QTest::qWait(500);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(rig->startFrames(), 2);
}

// A library another program holds locked past the wait is not open: START
// says so with the library's reason, not that no athlete was chosen.
void TstTestForm::startWithTheLibraryClosedNamesIt()
{
    connect(rig->controller.get(), &TestController::sig_startRefused, rig->controller.get(),
            &showErrorBoxQueued);
    rig->form->show();
    rig->form->on_athleteChanged(nullptr);
    const QString library = rig->folder.path();
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "LockHolder");
        holder.setDatabaseName(library + "/zavErgo_Workouts.db3");
        QVERIFY(holder.open());
        QVERIFY(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
        QSignalSpy unavailable(rig->folder.db(), &AppDatabase::sig_dbUnavailable);
        rig->folder.open(); // announced again, as at start
        QTRY_COMPARE_WITH_TIMEOUT(unavailable.count(), 1, 30000);
        holder.close();
    }
    QSqlDatabase::removeDatabase("LockHolder");
    answerer->answer(QMessageBox::Ok);
    button("startTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(answerer->seen().size() == 1 && !answerer->pending(), 20000);
    QCOMPARE(answerer->seen().first().text, QString("Error"));
    QCOMPARE(answerer->seen().first().informativeText,
             QString("Can not start Test, \nthe library is not open!\nThe library in %1 cannot be "
                     "opened: %1/zavErgo_Workouts.db3 is locked by another program.")
                 .arg(library));
    QCOMPARE(rig->startFrames(), 0);
}

// The program's own clocks: the poll runs half a tick off the test clock,
// and one tick comes late just before the workout ends. The workout chart
// gets about one point a second (ten without the whole-second gate), and
// the stored ride is the workout's five seconds, no sample past them.
void TstTestForm::realTimeGateAndExactDuration()
{
    rig->setWorkout({{5, 150, 90, ScmIndoor::Power}});
    rig->form->show();
    auto *chart = rig->form->findChild<WorkoutChart *>();
    QTimer *poll = rig->form->findChild<QTimer *>("onlineDataTimer");
    connect(rig->controller.get(), &TestController::sig_startTest, poll, [poll] {
        poll->stop();
        QTimer::singleShot(TestForm::kTimerIntervalMs / 2, poll, qOverload<>(&QTimer::start));
    });
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (rig->controller->elapsedSeconds() < 4.85)
            return;
        watch.stop();
        QThread::msleep(170); // the next tick of the test clock comes late
    });
    watch.start();
    startRide();
    QTRY_VERIFY_WITH_TIMEOUT(!rig->form->holdsRide(), 10000);

    QCOMPARE(rig->activities->rowCount(), 1);
    QCOMPARE(rig->activities->data(rig->activities->index(0, ActivitiesTableModel::DurationColumn))
                 .toString(),
             QString("00:00:05"));
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QCOMPARE(back.fitRecords().size(), 5);
    for (int i = 0; i < back.sampleCount(); ++i)
        QVERIFY2(back.timeAt(i) <= 5.0, qPrintable(QString("sample at %1 s").arg(back.timeAt(i))));
    const int points = chart->powerGraph()->dataCount();
    QVERIFY2(points >= 2 && points <= 10, qPrintable(QString("%1 chart points").arg(points)));
}

void TstTestForm::realTimeRideBesideUnaskedAnswers_data()
{
    QTest::addColumn<int>("unaskedPerAnswer");
    QTest::newRow("control: only asked answers") << 0;
    QTest::newRow("30 unasked 900 W answers after each") << 30;
}

// The device answers each poll with the next power and may add answers
// nobody asked for: the page gets each asked answer once, in order, and the
// stored ride holds them alone, with no hole; what came besides is counted,
// not kept.
void TstTestForm::realTimeRideBesideUnaskedAnswers()
{
    QFETCH(int, unaskedPerAnswer);
    rig->setWorkout({{4, 150, 90, ScmIndoor::Power}});
    const QByteArray power900 = QByteArray::fromHex("0384 5A 0190 78 00FA 00 0000 0000 01 0000 00");
    rig->device.setUnaskedAnswers(ScmIndoor::kMsgOnline, 1, unaskedPerAnswer, power900);
    int nextPower = 100;
    connect(&rig->device, &FakeErgometer::frameReceived, this, [&](uint8_t msgId, uint8_t setId) {
        if (msgId == ScmIndoor::kMsgOnline && setId == 1)
            rig->indoorDevice.state().power = uint16_t(nextPower++);
    });
    QList<int> announced;
    connect(&rig->indoor, &ScmIndoor::sig_ergoOnlineDataResp, this,
            [&](bool reqTimeout, OnlineData data) {
                if (!reqTimeout)
                    announced << data.power;
            });
    int mostOwed = 0;
    connect(&rig->indoor, &ScmIndoor::sig_encodeFrame, this,
            [&] { mostOwed = std::max(mostOwed, rig->indoor.owedAnswerCount()); });
    startRide();
    QTRY_VERIFY_WITH_TIMEOUT(!rig->form->holdsRide(), 15000);
    QTRY_COMPARE(announced.size(), nextPower - 100);

    QList<int> asked;
    for (int power = 100; power < nextPower; ++power)
        asked << power;
    QCOMPARE(announced, asked);
    QCOMPARE(rig->activities->rowCount(), 1);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    int samples = 0;
    for (int i = 0; i < back.sampleCount(); ++i) {
        // The step's closing record reads 0.
        if (back.powerAt(i) == 0 && i + 1 == back.sampleCount())
            continue;
        ++samples;
        QVERIFY2(back.powerAt(i) >= 100 && back.powerAt(i) < nextPower,
                 qPrintable(QString("%1 W at %2 s").arg(back.powerAt(i)).arg(back.timeAt(i))));
        if (i == 0)
            continue;
        QVERIFY2(back.powerAt(i) > back.powerAt(i - 1),
                 qPrintable(QString("%1 W after %2 W").arg(back.powerAt(i)).arg(back.powerAt(i - 1))));
        QVERIFY2(back.timeAt(i) - back.timeAt(i - 1) < 0.25,
                 qPrintable(QString("gap before %1 s").arg(back.timeAt(i))));
    }
    // Four seconds at ten a second; a poll may share a tenth with the next now and then.
    QVERIFY2(samples >= 30, qPrintable(QString("%1 samples").arg(samples)));
    // Nothing unasked is held: it is counted as it comes, and no more answers
    // are owed than requests on their way.
    QTRY_COMPARE(rig->indoor.unaskedAnswerCount(), quint64(rig->device.unaskedAnswersSent()));
    QCOMPARE(rig->device.unaskedAnswersSent(), qint64(unaskedPerAnswer) * (nextPower - 100));
    QVERIFY2(mostOwed <= PendingAnswers::kMaxOwed, qPrintable(QString::number(mostOwed)));
}

void TstTestForm::lostLinkEndsTheTestAndStartBeginsAnew_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("stored at once") << false;
    QTest::newRow("save question") << true;
}

// The device powers off mid-ride: STOP ends the test on the program's side,
// the rider is told once that the link was lost and the ride is kept, and
// the ride is stored. Back on the link, the device still runs that test:
// the first START stops it and starts anew, without a box in between.
void TstTestForm::lostLinkEndsTheTestAndStartBeginsAnew()
{
    QFETCH(bool, asked);
    rig->settings.setSaveDataAtTestEnd(!asked);
    answerer->answer(QMessageBox::Ok);
    if (asked)
        answerer->answer(QMessageBox::Yes);
    startRide();
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    const quint16 port = rig->device.port();
    rig->device.stop();
    QTRY_VERIFY(!rig->link.isConnected());
    button("stopTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rig->form->holdsRide() && !answerer->pending(), 5000);

    QCOMPARE(answerer->seen().size(), asked ? 2 : 1);
    QCOMPARE(answerer->seen().first().text, QString("Warning"));
    QCOMPARE(answerer->seen().first().informativeText,
             QString("The connection to the Ergometer was lost and the test ended.\n"
                     "The ride up to then is kept."));
    if (asked)
        QCOMPARE(answerer->seen().at(1).informativeText,
                 QString("Do you want to save the Activity?"));
    QCOMPARE(rig->activities->rowCount(), 1);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QVERIFY(back.sampleCount() >= 10);

    QVERIFY(rig->device.start(port));
    QTRY_VERIFY_WITH_TIMEOUT(rig->link.isConnected(), 3000);
    QCOMPARE(rig->indoorDevice.state().test, FakeIndoorDevice::Running);
    rig->device.clearReceived();
    answerer->clearSeen();
    button("startTestToolButton")->click();
    QTRY_VERIFY(rig->controller->isRunning());
    QCOMPARE(rig->stopFrames(), 1);
    QCOMPARE(rig->startFrames(), 2);
    QTest::qWait(200);
    QVERIFY(answerer->seen().isEmpty());
}

// Polling is off while the file-transfer page shows, but a test started by
// the head unit there is polled and recorded all the same.
void TstTestForm::pollsWhileTestRunsOnAnyPage()
{
    rig->form->setActive(false);
    rig->settings.setExtKeyCtrlEnabled(true);
    rig->settings.setSaveDataAtTestEnd(true);
    rig->ride(500);
    QCOMPARE(rig->framesOf(ScmIndoor::kMsgOnline, 1).size(), 0);
    rig->indoorDevice.sendKey(5);
    QTRY_VERIFY(rig->controller->isRunning());
    QTRY_VERIFY(rig->controller->elapsedSeconds() >= 1.5);
    button("stopTestToolButton")->click();
    QTRY_COMPARE(rig->activities->rowCount(), 1);
    FitActivityModel back;
    QCOMPARE(ActivityZavFileImporter().importFile(rig->activityFile(0), &back), 0);
    QVERIFY(back.sampleCount() >= 10);
}

void TstTestForm::rideWithoutValuesStoresNothing_data()
{
    QTest::addColumn<bool>("asked");
    QTest::newRow("save at test end") << false;
    QTest::newRow("save question") << true;
}

// The device takes the start and the stop, but the link loses every live
// value in between: the rider is told that nothing was recorded and
// nothing is stored, without a save question.
void TstTestForm::rideWithoutValuesStoresNothing()
{
    QFETCH(bool, asked);
    rig->settings.setSaveDataAtTestEnd(!asked);
    rig->indoorDevice.state().answersLiveValues = false;
    answerer->answer(QMessageBox::Ok);
    QSignalSpy inserted(rig->form.get(), &TestForm::sig_onActivityInserted);
    startRide();
    QTRY_VERIFY(rig->framesOf(ScmIndoor::kMsgOnline, 1).size() >= 5);
    button("stopTestToolButton")->click();
    QTRY_VERIFY(!rig->controller->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!answerer->pending(), 5000);

    QCOMPARE(rig->stopFrames(), 1);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().first().text, QString("Warning"));
    QCOMPARE(answerer->seen().first().informativeText,
             QString("The test recorded no values.\nNothing is stored."));
    QCOMPARE(rig->activities->rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(QDir(rig->folder.db()->activitiesPath()).isEmpty());
    QVERIFY(!rig->form->holdsRide());
    QTRY_VERIFY(button("startTestToolButton")->isEnabled());
}

// The device's answers move the selector only: idle after a second with the
// brake off, then modes without an item. The test keeps its mode, no code
// 255 goes out, and the brake back on sends the step's power again.
void TstTestForm::selectorShowsDeviceModeOnly()
{
    auto *selector = rig->find<QComboBox>("switchControlByComboBox");
    startRide();
    QTRY_COMPARE(selector->currentIndex(), int(ScmIndoor::Power));
    button("brakeOnToolButton")->click();
    QTRY_COMPARE(selector->currentIndex(), int(ScmIndoor::Idle));
    for (int code : {3, 6}) {
        rig->indoorDevice.state().reportedControlBy = code;
        QTRY_COMPARE(selector->currentIndex(), -1);
        rig->indoorDevice.state().reportedControlBy = -1;
        QTRY_COMPARE(selector->currentIndex(), int(ScmIndoor::Idle));
    }
    QCOMPARE(rig->controller->currentControlBy(), uint8_t(ScmIndoor::Power));
    rig->device.clearReceived();
    button("brakeOnToolButton")->click();
    QTRY_VERIFY(!rig->framesOf(kErgoTest, kControlParamSet).isEmpty());
    QTRY_COMPARE(selector->currentIndex(), int(ScmIndoor::Power));
    const QByteArray power150("\x01\x00\x96", 3);
    QCOMPARE(rig->framesOf(kErgoTest, kControlParamSet).last().payload, power150);
    for (const FakeFrame &frame : rig->device.received())
        if (frame.msgId == kErgoTest && frame.setId == kControlParamSet)
            QVERIFY(uint8_t(frame.payload.at(0)) != 0x7F);
}

void TstTestForm::slopeLabel_data()
{
    QTest::addColumn<float>("slope");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("style");
    QTest::newRow("below 16") << 15.9f << "15.9 Hz/Nm" << "QLabel { background-color : red;}";
    QTest::newRow("16") << 16.0f << "16 Hz/Nm" << "QLabel { background: transparent;}";
}

void TstTestForm::slopeLabel()
{
    QFETCH(float, slope);
    QFETCH(QString, text);
    QFETCH(QString, style);
    auto *label = rig->find<QLabel>("slopeLabel");
    rig->form->on_slopeResp(false, false, slope);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->styleSheet(), style);
    rig->form->on_slopeResp(true, false, 0.0f);
    QCOMPARE(label->text(), text);
    rig->form->on_zeroOffsetResp(false, false, 488);
    QCOMPARE(rig->find<QLabel>("zeroOffsetLabel")->text(), QString("488 Hz"));
}

void TstTestForm::targetSteps_data()
{
    QTest::addColumn<uint16_t>("value");
    QTest::addColumn<bool>("up");
    QTest::addColumn<uint16_t>("result");
    QTest::newRow("DEC at 3") << uint16_t(3) << false << uint16_t(3);
    QTest::newRow("DEC at 100") << uint16_t(100) << false << uint16_t(95);
    QTest::newRow("INC at 1998") << uint16_t(1998) << true << uint16_t(1998);
    QTest::newRow("INC at 1995") << uint16_t(1995) << true << uint16_t(2000);
}

void TstTestForm::targetSteps()
{
    QFETCH(uint16_t, value);
    QFETCH(bool, up);
    QFETCH(uint16_t, result);
    rig->controller->setControlValue(value);
    button(up ? "incTargetToolButton" : "decTargetToolButton")->click();
    QCOMPARE(rig->controller->controlValue(), result);
}

void TstTestForm::stopByCadenceDisablesStopControls()
{
    rig->settings.setExtKeyCtrlEnabled(true);
    startRide();
    QVERIFY(button("stopTestToolButton")->isEnabled());
    rig->settings.setStopTestByCadence(true);
    QVERIFY(!button("stopTestToolButton")->isEnabled());
    rig->form->on_stopTestButtonClicked();
    rig->indoorDevice.sendKey(4);
    rig->ride(1000);
    QCOMPARE(rig->stopFrames(), 0);
    QVERIFY(rig->controller->isRunning());
}

void TstTestForm::startKeyResumesOnlyWhenSuspended()
{
    rig->settings.setExtKeyCtrlEnabled(true);
    startRide();
    rig->indoorDevice.sendKey(5);
    rig->ride(500);
    QCOMPARE(rig->startFrames(), 1);
    QCOMPARE(rig->framesOf(kErgoTest, 5).size(), 0);
    rig->indoorDevice.sendKey(3);
    QTRY_VERIFY(rig->controller->isSuspended());
    QVERIFY(button("startTestToolButton")->isEnabled());
    QVERIFY(!button("suspendTestToolButton")->isEnabled());
    rig->indoorDevice.sendKey(5);
    QTRY_VERIFY(rig->controller->isRunning());
    QCOMPARE(rig->startFrames(), 1);
    QVERIFY(!button("startTestToolButton")->isEnabled());
    QVERIFY(button("suspendTestToolButton")->isEnabled());
}

void TstTestForm::focusNeverFallsOnStop_data()
{
    QTest::addColumn<QStringList>("presses"); // buttons pressed with Space, head-unit keys
    QTest::addColumn<QString>("focused");
    QTest::newRow("start") << QStringList{"START"} << "PAUSE";
    QTest::newRow("pause") << QStringList{"START", "PAUSE"} << "START";
    QTest::newRow("resume") << QStringList{"START", "PAUSE", "START"} << "PAUSE";
    QTest::newRow("stop") << QStringList{"START", "STOP"} << "START";
    QTest::newRow("pause and resume at the head unit")
        << QStringList{"START", "key 3", "key 3"} << "PAUSE";
}

// The focus that a pressed button leaves as it turns off goes to its
// counterpart, never by itself onto STOP, where a second Space would end
// the ride.
void TstTestForm::focusNeverFallsOnStop()
{
    QFETCH(QStringList, presses);
    QFETCH(QString, focused);
    const QMap<QString, QToolButton *> buttons = {{"START", button("startTestToolButton")},
                                                  {"PAUSE", button("suspendTestToolButton")},
                                                  {"STOP", button("stopTestToolButton")}};
    rig->settings.setExtKeyCtrlEnabled(true);
    rig->form->show();
    rig->form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig->form.get()));
    for (const QString &press : presses) {
        const bool wasSuspended = rig->controller->isSuspended();
        if (press == "STOP")
            rig->ride(2000); // a ride with samples, stored without a box
        if (press.startsWith("key ")) {
            rig->indoorDevice.sendKey(uint8_t(press.mid(4).toUInt()));
        } else {
            buttons.value(press)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(buttons.value(press), Qt::Key_Space);
        }
        if (press == "STOP")
            QTRY_VERIFY_WITH_TIMEOUT(!rig->controller->isRunning(), 20000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(rig->controller->isSuspended() != wasSuspended
                                         || (press == "START" && !wasSuspended
                                             && rig->controller->isRunning()),
                                     20000);
    }
    QTRY_COMPARE(QApplication::focusWidget(), buttons.value(focused));
}

void TstTestForm::brakeToggles()
{
    QToolButton *brake = button("brakeOnToolButton");
    QCOMPARE(brake->text(), QString("BRAKE ON"));
    brake->click();
    QCOMPARE(brake->text(), QString("BRAKE OFF"));
    QVERIFY(rig->controller->isBrakeOff());
    QCOMPARE(brake->styleSheet(),
             QString("QToolButton {background-color: rgb(209, 80, 80); color: black;}"));
    brake->click();
    QCOMPARE(brake->text(), QString("BRAKE ON"));
    QVERIFY(!rig->controller->isBrakeOff());
    QCOMPARE(brake->styleSheet(),
             QString("QToolButton {background-color: rgb(114, 175, 70); color: black; }"));
}

void TstTestForm::athleteAndLabels()
{
    auto *athleteLabel = rig->find<QLabel>("athleteLabel");
    QCOMPARE(athleteLabel->text(), kRider);
    // The athletes page announces none when the current athlete is deleted:
    // the page then has no athlete, and a start is refused.
    rig->form->on_athleteChanged(nullptr);
    QCOMPARE(athleteLabel->text(), QString("---"));
    QSignalSpy refused(rig->controller.get(), &TestController::sig_startRefused);
    button("startTestToolButton")->click();
    QCOMPARE(refused.size(), 1);
    QCOMPARE(rig->startFrames(), 0);
    for (const char *name : {"athleteLabel", "workoutLabel", "stepCommentLabel"})
        QCOMPARE(rig->find<QLabel>(name)->textFormat(), Qt::PlainText);
}

// Clearing the workout or renaming an empty one changes no cell; the name
// and chart follow all the same.
void TstTestForm::workoutNameAndChartFollowModel()
{
    auto *label = rig->find<QLabel>("workoutLabel");
    auto *chart = rig->form->findChild<WorkoutChart *>();
    QCOMPARE(label->text(), QString("Ramp"));
    QVERIFY(chart->targetPowerGraph()->dataCount() > 0);
    rig->workout->clear();
    QCOMPARE(label->text(), QString());
    QCOMPARE(chart->targetPowerGraph()->dataCount(), 0);
    rig->workout->setWorkoutName("<b>Empty</b>");
    QCOMPARE(label->text(), QString("<b>Empty</b>"));

    // A page made for a workout already chosen names it from the start.
    auto *chosen = new ErgoTestModel;
    chosen->copyFrom(rig->form->findChild<WorkoutChart *>()->workout());
    chosen->setWorkoutName("Ramp");
    TestForm page(nullptr, chosen, &rig->settings, &rig->indoor, rig->controller.get(),
                  rig->activities.get());
    QCOMPARE(page.findChild<QLabel *>("workoutLabel")->text(), QString("Ramp"));
}

void TstTestForm::averagesAndTorque_data()
{
    QTest::addColumn<uint32_t>("smoothing");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("powers");
    QTest::addColumn<int>("cadence");
    QTest::addColumn<QString>("power");
    QTest::addColumn<QString>("torque");
    // Window 30: the first sample fills it, one more moves the mean a little.
    QTest::newRow("window 30") << 3u << 0 << QList<int>{200, 500} << 90 << "210" << "22.3";
    // Window 3: (200 + 200 + 500) / 3.
    QTest::newRow("window 3") << 3u << 9 << QList<int>{200, 200, 200, 500} << 90 << "300"
                              << "31.8";
    QTest::newRow("200 W at 90 rpm") << 1u << 9 << QList<int>{200} << 90 << "200" << "21.2";
    QTest::newRow("no cadence") << 1u << 9 << QList<int>{200} << 0 << "200" << "0.0";
}

void TstTestForm::averagesAndTorque()
{
    QFETCH(uint32_t, smoothing);
    QFETCH(int, interval);
    QFETCH(QList<int>, powers);
    QFETCH(int, cadence);
    QFETCH(QString, power);
    QFETCH(QString, torque);
    rig->settings.setSmoothingFactor(smoothing);
    rig->settings.setRecordingIntervall(interval);
    for (int each : powers)
        rig->form->on_ergoOnlineDataResp(false, sample(uint16_t(each), uint8_t(cadence)));
    QCOMPARE(tileText("Power [W]"), power);
    QCOMPARE(tileText("Torque [Nm]"), torque);
    // A timed-out answer changes nothing.
    rig->form->on_ergoOnlineDataResp(true, sample(0, 0));
    QCOMPARE(tileText("Power [W]"), power);

    // Before any smoothing or interval announcement every average is 0.
    TestForm fresh(nullptr, new ErgoTestModel, &rig->settings, &rig->indoor,
                   rig->controller.get(), rig->activities.get());
    fresh.on_ergoOnlineDataResp(false, sample(uint16_t(powers.last()), uint8_t(cadence)));
    for (ValueWidget *tile : fresh.findChildren<ValueWidget *>())
        if (tile->headerText() == "Power [W]")
            QCOMPARE(tile->valueText(), QString("0"));
}

// Pedalling above 10 rpm on the shown page starts a test, 10 rpm does not;
// after a test, the next start by cadence needs a stop of the pedals first.
void TstTestForm::cadenceStartAndLatch()
{
    rig->form->show();
    // The samples come from the test alone: a poll answered between the start
    // and the stop would record one, as the event loop happens to run.
    rig->indoorDevice.state().answersLiveValues = false;
    rig->settings.setStartTestByCadence(true);
    QVERIFY(!button("startTestToolButton")->isEnabled());
    rig->form->on_ergoOnlineDataResp(false, sample(100, 10));
    rig->ride(500);
    QCOMPARE(rig->startFrames(), 0);
    rig->form->on_ergoOnlineDataResp(false, sample(100, 11));
    QTRY_VERIFY(rig->controller->isRunning());
    QCOMPARE(rig->startFrames(), 1);

    rig->settings.setSaveDataAtTestEnd(true);
    // Nothing was answered while it ran: the rider is told that nothing is stored.
    answerer->answer(QMessageBox::Ok);
    rig->controller->stopTest();
    QTRY_VERIFY(!rig->form->holdsRide());
    QTRY_COMPARE(answerer->pending(), 0);
    rig->form->on_ergoOnlineDataResp(false, sample(100, 80));
    rig->ride(500);
    QCOMPARE(rig->startFrames(), 1);
    rig->form->on_ergoOnlineDataResp(false, sample(0, 0));
    rig->form->on_ergoOnlineDataResp(false, sample(100, 80));
    QTRY_COMPARE(rig->startFrames(), 2);
}

// A test started at 5 rpm is stopped only once the cadence went above 10
// and then fell below it.
void TstTestForm::stopByCadenceWaitsForPedalling()
{
    rig->settings.setStopTestByCadence(true);
    rig->indoorDevice.state().cadence = 5;
    startRide();
    QVERIFY(!button("stopTestToolButton")->isEnabled());
    rig->ride(2500);
    QCOMPARE(rig->stopFrames(), 0);
    rig->indoorDevice.state().cadence = 30;
    rig->ride(2500);
    QCOMPARE(rig->stopFrames(), 0);
    rig->indoorDevice.state().cadence = 5;
    QTRY_COMPARE(rig->stopFrames(), 1);
}

void TstTestForm::refusedCadenceStartShowsOneBox()
{
    connect(rig->controller.get(), &TestController::sig_startRefused, rig->controller.get(),
            &showErrorBoxQueued);
    rig->form->on_athleteChanged(nullptr);
    TestForm unchosen(nullptr, new ErgoTestModel, &rig->settings, &rig->indoor,
                      rig->controller.get(), rig->activities.get());
    unchosen.show();
    rig->settings.setStartTestByCadence(true);
    answerer->answerWith([&](QDialog *dialog) {
        for (int i = 0; i < 5; ++i)
            unchosen.on_ergoOnlineDataResp(false, sample(100, 60));
        QTest::qWait(100);
        dialog->accept();
    });
    unchosen.on_ergoOnlineDataResp(false, sample(100, 60));
    QTRY_VERIFY(!answerer->pending());
    QTest::qWait(100);
    QCOMPARE(answerer->seen().size(), 1);
    QCOMPARE(answerer->seen().first().informativeText,
             QString("Can not start Test, \nno Athlete selected!"));
    QCOMPARE(rig->startFrames(), 0);
}

// Suspended, the test time stands still: every sample refreshes the tiles,
// none reaches the workout chart or the ride.
void TstTestForm::suspendedSamplesRefreshTilesOnly()
{
    auto *chart = rig->form->findChild<WorkoutChart *>();
    startRide();
    // Paused as a whole second begins, so the frozen time lies in its first tenth.
    QMetaObject::Connection atSecond;
    atSecond = connect(rig->controller.get(), &TestController::sig_testStatus, this, [&] {
        button("suspendTestToolButton")->click();
        disconnect(atSecond);
    });
    QTRY_VERIFY(rig->controller->isSuspended());
    const int points = chart->powerGraph()->dataCount();
    int shown = 0;
    for (int power = 301; power <= 305; ++power) {
        rig->form->on_ergoOnlineDataResp(false, sample(uint16_t(power), 90));
        shown += tileText("Power [W]") == QString::number(power) ? 1 : 0;
    }
    const bool frozenInFirstTenth = std::fmod(rig->controller->elapsedSeconds(), 1.0) < 0.1;
    QCOMPARE(shown, frozenInFirstTenth ? 5 : 0);
    QCOMPARE(chart->powerGraph()->dataCount(), points);
}

ZAV_TEST_MAIN(TstTestForm)
#include "tst_testform.moc"
