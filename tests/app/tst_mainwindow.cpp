#include "app/mainwindow.h"
#include "app/terminationwatcher.h"
#include "link/scmindoor.h"
#include "screens/device/mymessagehandler.h"
#include "screens/device/testform.h"
#include "storage/activitiestablemodel.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testmain.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"

#include "storage/appdatabase.h"

#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSignalSpy>
#include <csignal>

namespace {
bool showsPixmap(const QLabel *label, const QString &resource)
{
    return label->pixmap().toImage() == QPixmap(resource).toImage();
}
} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frameAsBuilt();
    void statusBarFollowsLink();
    void headerButtonsSwitchPages_data();
    void headerButtonsSwitchPages();
    void logPageReceivesMessages();
    void databasesOpenWithTheirTables();
    void testPageOpensWithItsRequests();
    void closeDuringTestAsksThenStores();
    void terminationStoresWithoutAsking();

private:
    void startRideFromDevice();
    QList<QPair<uint8_t, uint8_t>> sentFrames;
    MainWindow *window = nullptr;
};

void TstMainWindow::init()
{
    window = new MainWindow(nullptr, qApp);
    sentFrames.clear();
    connect(window->indoor, &ScmIndoor::sig_encodeFrame, this,
            [this](uint8_t msgId, uint8_t setId, const QByteArray &) {
                sentFrames.append({msgId, setId});
            });
}

void TstMainWindow::cleanup()
{
    delete window;
    MyMessageHandler::uninstall();
}

void TstMainWindow::frameAsBuilt()
{
    QCOMPARE(window->windowTitle(), QString("ZAV Ergometer Software"));
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(!window->windowIcon().isNull());

    auto *version = window->findChild<QLabel *>("versionLabel");
    QVERIFY(version);
    QCOMPARE(version->text(), QString("Software Version: 1.3.0 - Build date: 19.02.2024"));

    const QStringList buttons = {"athletesButton", "workoutButton", "testWindowButton",
                                 "activitiesWindowButton", "fileTransferButton",
                                 "settingsWindowButton", "logWindowButton"};
    for (const QString &name : buttons) {
        auto *button = window->findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->size(), QSize(150, 40));
        QVERIFY(button->isCheckable());
        QCOMPARE(button->isChecked(), name == "athletesButton");
        QVERIFY(!button->icon().isNull());
    }
    QStringList menus;
    for (QAction *action : window->menuBar()->actions())
        menus << action->text();
    QCOMPARE(menus, (QStringList{"File", "Settings", "?"}));
    auto *pages = window->findChild<QStackedWidget *>();
    QVERIFY(pages);
    QCOMPARE(pages->count(), int(MainWindow::PageCount));
    QCOMPARE(pages->currentIndex(), int(MainWindow::LandingPage));
}

void TstMainWindow::statusBarFollowsLink()
{
    auto *led = window->findChild<QLabel *>("ledLabel");
    auto *text = window->findChild<QLabel *>("networkLabel");
    QVERIFY(led && text);
    QCOMPARE(text->text(), QString("Network not connected"));
    QVERIFY(showsPixmap(led, ":/res/icons/led_red.png"));

    window->on_netConnected();
    QCOMPARE(text->text(), QString("Network connected"));
    QVERIFY(showsPixmap(led, ":/res/icons/led_green.png"));

    window->on_netDisconnected();
    QCOMPARE(text->text(), QString("Network not connected"));
    QVERIFY(showsPixmap(led, ":/res/icons/led_red.png"));
}

void TstMainWindow::headerButtonsSwitchPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::newRow("athletes") << "athletesButton" << int(MainWindow::AthletesPage);
    QTest::newRow("workouts") << "workoutButton" << int(MainWindow::WorkoutsPage);
    QTest::newRow("test") << "testWindowButton" << int(MainWindow::TestPage);
    QTest::newRow("activities") << "activitiesWindowButton" << int(MainWindow::ActivitiesPage);
    QTest::newRow("file transfer") << "fileTransferButton" << int(MainWindow::FileTransferPage);
    QTest::newRow("settings") << "settingsWindowButton" << int(MainWindow::SettingsPage);
    QTest::newRow("log") << "logWindowButton" << int(MainWindow::LogPage);
}

void TstMainWindow::headerButtonsSwitchPages()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    auto *pages = window->findChild<QStackedWidget *>();
    QTest::mouseClick(window->findChild<QPushButton *>(button), Qt::LeftButton);
    QCOMPARE(pages->currentIndex(), page);
    for (auto *other : window->findChild<QWidget *>("headerWidget")->findChildren<QPushButton *>())
        QCOMPARE(other->isChecked(), other->objectName() == button);
}

void TstMainWindow::logPageReceivesMessages()
{
    auto *list = window->findChild<QListWidget *>("logListWidget");
    QVERIFY(list);
    const int before = list->count();
    qDebug("hello log");
    QCOMPARE(list->count(), before + 1);
    QVERIFY(list->item(list->count() - 1)->text().endsWith(": Debug:  hello log"));
}

void TstMainWindow::databasesOpenWithTheirTables()
{
    auto *database = window->findChild<AppDatabase *>();
    QVERIFY(database);
    // The settings load announced the folder; the models created their tables.
    QVERIFY(database->databasePath().startsWith(TestEnvironment::rootPath()));
    for (const char *file : {AppDatabase::kAthleteFile, AppDatabase::kAthleteImageFile,
                             AppDatabase::kWorkoutFile})
        QVERIFY(QFileInfo::exists(database->databasePath() + "/" + file));
    const QStringList tables = database->activitiesDb().tables();
    QVERIFY2(tables.contains("Activities") && tables.contains("Analysis"),
             qPrintable(tables.join(',')));
}

// Opening the test page polls, resets the idle test and asks for slope and
// zero offset; the file-transfer page stops the polling.
void TstMainWindow::testPageOpensWithItsRequests()
{
    auto *page = window->findChild<TestForm *>();
    QVERIFY(page);
    QCOMPARE(window->findChild<QStackedWidget *>()->widget(MainWindow::TestPage), page);
    QVERIFY(!page->isActive());
    QSignalSpy reset(window->testController, &TestController::sig_resetTest);
    window->on_testWindowButtonClicked();
    QVERIFY(page->isActive());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(sentFrames, (QList<QPair<uint8_t, uint8_t>>{{0x20, 2}, {0x20, 1}}));
    window->on_fileTransferWindowButtonClicked();
    QVERIFY(!page->isActive());
}

// The ride the device starts: its answers come straight to the indoor module.
void TstMainWindow::startRideFromDevice()
{
    QList<QTime> durations{QTime(0, 1)};
    window->workout->setSteps(durations, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    window->workout->setWorkoutName("Ramp");
    window->indoor->on_frameReceived(0x21, 1, QByteArray(1, 2));
    QVERIFY(window->testController->isRunning());
    QByteArray live(17, 0);
    live[1] = char(200);
    live[2] = char(90);
    for (int i = 0; i < 5; ++i)
        window->indoor->on_frameReceived(0x22, 1, live);
}

void TstMainWindow::closeDuringTestAsksThenStores()
{
    DialogAnswerer answerer;
    const int rows = window->activitiesModel->rowCount();
    startRideFromDevice();
    answerer.answer(QMessageBox::No);
    window->close();
    QVERIFY(window->isVisible());
    QVERIFY(window->testController->isRunning());
    QCOMPARE(answerer.seen().size(), 1);

    answerer.answer(QMessageBox::Yes);
    window->close();
    QVERIFY(sentFrames.contains({0x21, 2}));
    QVERIFY(window->isVisible());
    window->indoor->on_frameReceived(0x21, 2, QByteArray(1, 2));
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
}

// A termination request stops the test, waits for the stop (here its
// time-out), stores the ride without a question and then closes.
void TstMainWindow::terminationStoresWithoutAsking()
{
    DialogAnswerer answerer;
    TerminationWatcher watcher;
    connect(&watcher, &TerminationWatcher::sig_terminationRequested, window,
            &MainWindow::on_terminationRequested);
    const int rows = window->activitiesModel->rowCount();
    startRideFromDevice();
    std::raise(SIGTERM);
    QTRY_VERIFY(sentFrames.contains({0x21, 2}));
    QVERIFY(window->isVisible());
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(answerer.seen().isEmpty());
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
}

ZAV_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
