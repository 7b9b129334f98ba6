#include "app/mainwindow.h"
#include "screens/device/mymessagehandler.h"
#include "tests/support/testmain.h"

#include "storage/appdatabase.h"

#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>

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
    void workoutsNextOpensTestPage();

private:
    MainWindow *window = nullptr;
};

void TstMainWindow::init()
{
    window = new MainWindow(nullptr, qApp);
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

void TstMainWindow::workoutsNextOpensTestPage()
{
    auto *pages = window->findChild<QStackedWidget *>();
    QTest::mouseClick(window->findChild<QPushButton *>("workoutButton"), Qt::LeftButton);
    QVERIFY(pages->currentWidget()->inherits("WorkoutForm"));

    QTest::mouseClick(pages->currentWidget()->findChild<QPushButton *>("nextButton"),
                      Qt::LeftButton);

    QCOMPARE(pages->currentIndex(), int(MainWindow::TestPage));
    QVERIFY(window->findChild<QPushButton *>("testWindowButton")->isChecked());
}

ZAV_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
