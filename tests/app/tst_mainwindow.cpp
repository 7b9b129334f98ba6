#include "app/mainwindow.h"
#include "screens/device/mymessagehandler.h"
#include "tests/support/testmain.h"

#include "charts/analysischart.h"
#include "screens/library/activityform.h"
#include "storage/appdatabase.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QSqlDatabase>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableView>

namespace {
bool showsPixmap(const QLabel *label, const QString &resource)
{
    return label->pixmap().toImage() == QPixmap(resource).toImage();
}

// A 20-minute ride at 1 Hz on a three-step workout, as a binary activity file.
bool writeRide(const QString &path)
{
    ErgoTestModel workout;
    workout.setWorkoutName("Three steps");
    workout.setSteps({QTime(0, 5), QTime(0, 10), QTime(0, 5)}, {120, 220, 0}, {0, 0, 80},
                     {0, 0, 0}, {0, 0, 0}, {1, 1, 2}, {"warm up", "work", "spin"});
    FitActivityModel ride;
    ride.startRecording("Erika Muster", 40, 0, workout.workoutName(), &workout);
    QList<ActivitySample> samples;
    for (int second = 0; second <= 1200; ++second) {
        ActivitySample sample;
        sample.time = second;
        sample.power = uint16_t(second < 300 ? 120 : second < 900 ? 220 + second % 17 : 90);
        sample.cadence = uint8_t(85 + second % 7);
        sample.heartRate = uint8_t(110 + second / 20);
        sample.speed = 8000 + second % 300;
        samples << sample;
    }
    ride.setSamples(samples);
    ride.stopRecording();
    ride.setRecordingInterval(10);
    return ActivityZavFileExporter().exportActivity(path, &ride) == 0;
}

// Pictures for a look by eye, in the build folder; never compared.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder =
        qEnvironmentVariable("ZAV_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/chart-images");
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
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
    void activityPagesLeadToEachOther();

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

void TstMainWindow::activityPagesLeadToEachOther()
{
    QTemporaryDir files;
    const QString path = files.filePath("ride.zav");
    QVERIFY(writeRide(path));
    window->resize(1600, 1000);
    auto *pages = window->findChild<QStackedWidget *>();
    auto *activities = window->findChild<ActivityForm *>();
    auto *table = activities->findChild<QTableView *>("activitiesTableView");
    window->on_activitiesWindowButtonClicked();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    auto *frame = activities->findChild<QWidget *>("dropTargetFrame");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    QTRY_VERIFY(table->model()->rowCount() > 0);

    // A test's new ride: the activities page opens on it.
    const int last = table->model()->rowCount() - 1;
    const uint32_t id = table->model()->index(last, 0).data(Qt::EditRole).toUInt();
    table->selectionModel()->clear();
    window->on_ActivityInserted(id);
    QCOMPARE(pages->currentIndex(), int(MainWindow::ActivitiesPage));
    QVERIFY(table->selectionModel()->isRowSelected(last, QModelIndex()));
    saveShot(window, "activities-page");

    const QPoint cell = table->visualRect(table->model()->index(last, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(pages->currentIndex(), int(MainWindow::AnalysisPage));
    QVERIFY(window->findChild<QPushButton *>("activitiesWindowButton")->isChecked());
    QCOMPARE(pages->currentWidget()->findChild<QLabel *>("athleteValueLabel")->text(),
             QString("Erika Muster"));
    auto *analysisTable = pages->currentWidget()->findChild<QTableView *>("analysisTableView");
    QCOMPARE(analysisTable->model()->rowCount(), 4);

    // A drag from 6 to 13 minutes adds its row and highlights its span.
    auto *chart = pages->currentWidget()->findChild<AnalysisChart *>();
    chart->replot();
    const auto at = [chart](double seconds) {
        return QPointF(chart->timeAxis()->coordToPixel(seconds), chart->axisRect()->center().y());
    };
    QMouseEvent press(QEvent::MouseButtonPress, at(360), chart->mapToGlobal(at(360)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    QMouseEvent move(QEvent::MouseMove, at(780), chart->mapToGlobal(at(780)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &move);
    QCOMPARE(analysisTable->model()->rowCount(), 5);
    QCoreApplication::processEvents();
    saveShot(window, "analysis-page");
    QMouseEvent release(QEvent::MouseButtonRelease, at(780), chart->mapToGlobal(at(780)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &release);
}

ZAV_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
