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
// A missing or unreadable resource gives a null picture, which would equal a
// null one shown; so the resource must load, and what is shown must be it.
bool showsPixmap(const QLabel *label, const QString &resource)
{
    const QImage expected = QPixmap(resource).toImage();
    return !expected.isNull() && label->pixmap().toImage() == expected;
}

bool showsIcon(const QIcon &icon, const QString &resource, const QSize &size)
{
    const QImage expected = QIcon(resource).pixmap(size).toImage();
    return !QImage(resource).isNull() && !expected.isNull()
           && icon.pixmap(size).toImage() == expected;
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
    QVERIFY(showsIcon(window->windowIcon(), ":/res/icons/ZAV_ERG_ICON_512x512px.ico", QSize(64, 64)));
    QVERIFY(showsPixmap(window->findChild<QLabel *>("imageLabel"),
                        ":/res/icons/ZAV_ERG_white_512x512.png"));

    auto *version = window->findChild<QLabel *>("versionLabel");
    QVERIFY(version);
    QCOMPARE(version->text(), QString("Software Version: 1.3.0 - Build date: 19.02.2024"));

    const QMap<QString, QString> buttons = {
        {"athletesButton", "Athletes_small.png"},   {"workoutButton", "Workouts_small.png"},
        {"testWindowButton", "Start_Testing_small.png"}, {"activitiesWindowButton", "Activities.png"},
        {"fileTransferButton", "downloading.png"},  {"settingsWindowButton", "Settings_small.png"},
        {"logWindowButton", "Log.png"}};
    for (const QString &name : buttons.keys()) {
        auto *button = window->findChild<QPushButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QCOMPARE(button->size(), QSize(150, 40));
        QVERIFY(button->isCheckable());
        QCOMPARE(button->isChecked(), name == "athletesButton");
        QVERIFY2(showsIcon(button->icon(), ":/res/icons/" + buttons.value(name), button->iconSize()),
                 qPrintable(name));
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

ZAV_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
