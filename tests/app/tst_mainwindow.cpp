#include "app/mainwindow.h"
#include "app/terminationwatcher.h"
#include "charts/analysischart.h"
#include "charts/thirtysecondchart.h"
#include "link/filetransfer.h"
#include "link/networkinterface.h"
#include "link/scmindoor.h"
#include "screens/device/bootloaderdialog.h"
#include "screens/device/filetransferform.h"
#include "screens/device/mymessagehandler.h"
#include "screens/device/settingsform.h"
#include "screens/device/testform.h"
#include "screens/library/activityform.h"
#include "screens/library/athleteform.h"
#include "screens/library/workoutform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "storage/athletetablemodel.h"
#include "storage/workouttablemodel.h"
#include "tests/support/testenvironment.h"
#include "tests/support/axistextlayout.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/documentsfolder.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakefilestore.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/testmain.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/fitactivitymodel.h"
#include "training/formats/activityzavfileexporter.h"
#include "training/formats/workoutergfileexporter.h"
#include "training/testcontroller.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileDialog>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSignalSpy>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <csignal>
#include <functional>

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

// The device's system status as the system-status module hands it to the page.
void sendSystemStatus(FileTransferForm *page, uint16_t status)
{
    QVERIFY(QMetaObject::invokeMethod(page, "on_sysStatusResp", Q_ARG(uint16_t, status),
                                      Q_ARG(uint16_t, 0)));
}

BootloaderDialog *bootloaderDialog()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<BootloaderDialog *>(window))
            return dialog;
    return nullptr;
}

// The pages that both the header and the landing page open, by button name
// (the landing page's buttons bear the header buttons' names).
void addPageButtonRows()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::newRow("athletes") << "athletesButton" << int(MainWindow::AthletesPage);
    QTest::newRow("workouts") << "workoutButton" << int(MainWindow::WorkoutsPage);
    QTest::newRow("test") << "testWindowButton" << int(MainWindow::TestPage);
    QTest::newRow("activities") << "activitiesWindowButton" << int(MainWindow::ActivitiesPage);
    QTest::newRow("file transfer") << "fileTransferButton" << int(MainWindow::FileTransferPage);
    QTest::newRow("settings") << "settingsWindowButton" << int(MainWindow::SettingsPage);
}

// The ride of a workout at 1 Hz to the workout's end, as a binary activity file.
bool writeRide(const QString &path, ErgoTestModel &workout)
{
    FitActivityModel ride;
    ride.startRecording("Erika Muster", 40, 0, workout.workoutName(), &workout);
    QList<ActivitySample> samples;
    for (int second = 0; second <= int(workout.totalDuration()); ++second) {
        ActivitySample sample;
        sample.time = second;
        sample.power = uint16_t(second < 300 ? 120 : second < 900 ? 220 + second % 17 : 90);
        sample.cadence = uint8_t(85 + second % 7);
        sample.heartRate = uint8_t(110 + second / 20);
        sample.speed = 8000 + second % 300;
        samples << sample;
    }
    ride.setSamples(samples, SampleStance::endingAtEach());
    ride.stopRecording();
    ride.setRecordingInterval(10);
    return ActivityZavFileExporter().exportActivity(path, &ride) == 0;
}

// A 20-minute ride on a three-step workout.
bool writeRide(const QString &path)
{
    ErgoTestModel workout;
    workout.setWorkoutName("Three steps");
    workout.setSteps({QTime(0, 5), QTime(0, 10), QTime(0, 5)}, {120, 220, 0}, {0, 0, 80},
                     {0, 0, 0}, {0, 0, 0}, {1, 1, 2}, {"warm up", "work", "spin"});
    return writeRide(path, workout);
}

// Every page of the window by a name for the test rows.
QMap<int, const char *> pageNames()
{
    return {{MainWindow::LandingPage, "landing"},
            {MainWindow::AthletesPage, "athletes"},
            {MainWindow::WorkoutsPage, "workouts"},
            {MainWindow::TestPage, "test"},
            {MainWindow::ActivitiesPage, "activities"},
            {MainWindow::FileTransferPage, "file transfer"},
            {MainWindow::SettingsPage, "settings"},
            {MainWindow::LogPage, "log"},
            {MainWindow::AnalysisPage, "analysis"}};
}

// The controls a user works a page with: its named buttons, fields, tables,
// lists and charts, without the parts Qt builds into them.
bool isControl(const QWidget *widget)
{
    if (widget->objectName().isEmpty() || widget->objectName().startsWith("qt_"))
        return false;
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(up) || qobject_cast<const QComboBox *>(up))
            return false;
    const auto *scrolled = qobject_cast<const QAbstractScrollArea *>(widget);
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QLineEdit *>(widget) || widget->inherits("ChartHost")
           || (scrolled && !qobject_cast<const QScrollArea *>(widget));
}

// Whether the whole of the widget shows: no parent on the way to the
// window cuts any of it off. A scroll area first scrolls to it.
bool showsWhole(QWidget *widget, QString *why)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(up); area && area->widget()
            && area->widget()->isAncestorOf(widget))
            area->ensureWidgetVisible(widget, 0, 0);
    QRect seen(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    const QRect whole = seen;
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        seen &= QRect(up->mapTo(widget->window(), QPoint(0, 0)), up->size());
    if (seen == whole && !whole.isEmpty())
        return true;
    *why = QStringLiteral("%1 (%2) at %3,%4 %5x%6 shows %7x%8")
               .arg(widget->objectName(), widget->metaObject()->className())
               .arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height())
               .arg(seen.width()).arg(seen.height());
    return false;
}

// The part of a control that shows the keyboard focus: a check box's or
// radio button's indicator, a tab bar's current tab, any other control as a
// whole.
QRect focusPlace(QWidget *control)
{
    if (auto *tabs = qobject_cast<QTabBar *>(control))
        return tabs->tabRect(tabs->currentIndex());
    auto *button = qobject_cast<QAbstractButton *>(control);
    const bool radio = qobject_cast<QRadioButton *>(control);
    if (!radio && !qobject_cast<QCheckBox *>(control))
        return control->rect();
    QStyleOptionButton option;
    option.initFrom(button);
    return button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
}

// Whether the focus frame itself runs round the place in one picture and
// not in the other: on each of the place's four sides, along a good part of
// it, the outer band as wide as the style sheet's focus frames takes a frame
// colour (the text colour, or the selection colour on the white fields). A
// control that moved or shrank with the focus changes pixels, but draws no
// frame; a text cursor or selection inside does not count either.
bool frameShows(const QImage &focused, const QImage &unfocused, const QRect &place)
{
    constexpr int frameWidth = 2;
    constexpr int nearColour = 40;
    const QColor frameColours[] = {QColor(Qt::white), QColor(183, 42, 44)};
    const auto isColour = [](const QColor &pixel, const QColor &colour) {
        return qMax(qAbs(pixel.red() - colour.red()),
                    qMax(qAbs(pixel.green() - colour.green()), qAbs(pixel.blue() - colour.blue())))
               <= nearColour;
    };
    const auto framedBy = [&](const QPoint &at) {
        for (const QColor &colour : frameColours)
            if (isColour(focused.pixelColor(at), colour)
                && !isColour(unfocused.pixelColor(at), colour))
                return true;
        return false;
    };
    // A round indicator's ring lies in the band along a third of each side.
    const auto sideFramed = [&](QPoint at, const QPoint &along, const QPoint &inward, int length) {
        int framed = 0;
        for (int i = 0; i < length; ++i, at += along)
            for (int depth = 0; depth < frameWidth; ++depth)
                if (framedBy(at + inward * depth)) {
                    ++framed;
                    break;
                }
        return framed >= length / 3;
    };
    return sideFramed(place.topLeft(), {1, 0}, {0, 1}, place.width())
           && sideFramed(place.bottomLeft(), {1, 0}, {0, -1}, place.width())
           && sideFramed(place.topLeft(), {0, 1}, {1, 0}, place.height())
           && sideFramed(place.topRight(), {0, 1}, {-1, 0}, place.height());
}

// The page's controls the keyboard reaches that show now, in the order Tab
// goes through them: those Tab stops at, and tabs, which take the arrow keys
// once clicked. The parts of a control that hand the focus to it are left
// out; the charts, which take it from a click but no key, too.
QList<QWidget *> focusStops(QWidget *page)
{
    QList<QWidget *> stops;
    QWidget *widget = page;
    while ((widget = widget->nextInFocusChain()) != page) {
        const bool reached =
            (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<QTabBar *>(widget);
        if (page->isAncestorOf(widget) && reached && !widget->focusProxy() && widget->isVisible()
            && widget->isEnabled())
            stops << widget;
    }
    return stops;
}

// Whether the list of a combo box, opened by a click as a user opens it,
// shows every item inside the list without scrolling; why not, when not.
bool listShowsEveryItem(QComboBox *combo, QString *why)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *list = combo->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }, 5000)) {
        *why = combo->objectName() + QStringLiteral(": the list did not open");
        return false;
    }
    QApplication::processEvents();
    // An item's row may reach past the list's width; its text is elided.
    const int listHeight = list->viewport()->height();
    QStringList hidden;
    for (int row = 0; row < combo->count(); ++row) {
        const QRect item = list->visualRect(combo->model()->index(row, combo->modelColumn()));
        if (item.isEmpty() || item.top() < 0 || item.bottom() >= listHeight)
            hidden << combo->itemText(row);
    }
    const QRect popup = list->window()->geometry();
    const QRect screen = combo->screen()->availableGeometry();
    combo->hidePopup();
    if (!QTest::qWaitFor([list] { return !list->isVisible(); }, 5000))
        hidden << QStringLiteral("(the list stays open)");
    *why = QStringLiteral("%1: %2 of %3 items outside a list of %4 x %5 at %6, %7")
               .arg(combo->objectName(), hidden.join(QStringLiteral(", ")))
               .arg(combo->count())
               .arg(popup.width()).arg(popup.height()).arg(popup.x()).arg(popup.y());
    return hidden.isEmpty() && screen.contains(popup);
}

// Pictures for a look by eye, in the build folder; never compared.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder =
        qEnvironmentVariable("ZAV_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/chart-images");
    QDir().mkpath(folder);
    widget->grab().save(folder + "/" + name + ".png");
}
// Runs check on the page as it opens and then on each tab of each of its
// tab widgets, made current in turn.
void onEveryTab(QWidget *page, const std::function<void()> &check)
{
    QList<QTabWidget *> tabs = page->findChildren<QTabWidget *>();
    tabs.prepend(nullptr); // the page as it opens
    for (QTabWidget *tabWidget : tabs) {
        for (int tab = 0; tab < (tabWidget ? tabWidget->count() : 1); ++tab) {
            if (tabWidget)
                tabWidget->setCurrentIndex(tab);
            QApplication::processEvents();
            check();
        }
    }
}
} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frameAsBuilt();
    void everyControlReachableOnALaptopScreen_data();
    void everyControlReachableOnALaptopScreen();
    void keyboardFocusShows_data();
    void keyboardFocusShows();
    void everyListOpensWhole_data();
    void everyListOpensWhole();
    void libraryTablesLetTheKeyboardGo_data();
    void libraryTablesLetTheKeyboardGo();
    void pageFocusStartsAtItsTableOrField_data();
    void pageFocusStartsAtItsTableOrField();
    void statusBarFollowsLink();
    void silentDeviceIsNotShownConnected();
    void headerButtonsSwitchPages_data();
    void headerButtonsSwitchPages();
    void landingButtonsOpenTheirPages_data();
    void landingButtonsOpenTheirPages();
    void athleteLibraryFromTheLandingPage();
    void logPageReceivesMessages();
    void databasesOpenWithTheirTables();
    void unopenedLibraryIsToldAtStart();
    void libraryLockedForAMomentOpensAtStart();
    void aboutBoxNamesRunningQt();
    void restoreAnsweredNoChangesNothing();
    void restoreAnsweredYesAnnouncesDefaults();
    void testLocksPageButtons_data();
    void testLocksPageButtons();
    void fileTransferPageLogs();
    void bootloaderDialogLetsTheProgramEnd();
    void settingsPageReadsDevice();
    void settingsPageForgetsADeviceThatGoes();
    void headUnitStartOpensTestPage();
    void pagesReachTheTestPageAndBack();
    void workoutsNextOpensTestPage();
    void activityPagesLeadToEachOther();
    void analysisTableReadsWhole();
    void chartAxesReadOnALaptopScreen_data();
    void chartAxesReadOnALaptopScreen();
    void testPageOpensWithItsRequests();
    void closeDuringTestAsksThenStores();
    void terminationStoresWithoutAsking();
    void terminationEndsTheCloseQuestion_data();
    void terminationEndsTheCloseQuestion();
    void terminationEndsAnyBox();
    void terminationAfterACloseStoresOnce_data();
    void terminationAfterACloseStoresOnce();
    void hangUpIgnoredFromTheStartStaysIgnored_data();
    void hangUpIgnoredFromTheStartStaysIgnored();
    void closeWhileStartingAsks();
    void closeAnsweredAfterTheRideEndedCloses_data();
    void closeAnsweredAfterTheRideEndedCloses();
    void storedRideDuringTestKeepsTestPage();
    void settingsPageDuringTest();
    void libraryDialogsDuringTest_data();
    void libraryDialogsDuringTest();
    void lostLinkIsTold();
    void lostDeleteSettledOnceReconnected();
    void fileDialogsOpenWhereFilesStay_data();
    void fileDialogsOpenWhereFilesStay();

private:
    void startRideFromDevice();
    void importRide(const QString &path);
    void showRideOnEveryChart(const QString &folder);
    void answerAsked(uint8_t msgId, uint8_t setId, const QByteArray &payload);
    void connectDevice(FakeErgometer &device);
    // Runs the program's event loop as main does until the window has closed
    // and the loop ended; false when it was still running after 10 s.
    bool runUntilTheProgramEnds(int watchdogMs = 10000);
    void chooseRider(Athlete &rider);
    // A termination request reaches the window as it does in the program.
    void forwardTermination(TerminationWatcher &watcher);
    bool showsFocus(QWidget *control, QWidget *before, QString *why);
    void chooseRow(QTableView *table);
    QTableView *libraryTableWithRows(int page);
    QStringList listsCut(QWidget *shown);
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
        // 150 wide as drawn, or as wide as the text needs in the font at hand.
        QCOMPARE(button->height(), 40);
        QVERIFY2(button->width() >= 150 && button->width() >= button->sizeHint().width(),
                 qPrintable(name));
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

void TstMainWindow::everyControlReachableOnALaptopScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    const QMap<int, const char *> names = pageNames();
    // 1280 x 680: a 1280 x 720 screen (or 1920 x 1080 at 150 %) less its panel.
    for (const QSize &size : {QSize(1280, 680), QSize(1366, 700), QSize(1600, 1000)})
        for (auto page = names.cbegin(); page != names.cend(); ++page)
            QTest::addRow("%s, %dx%d", page.value(), size.width(), size.height())
                << page.key() << size;
}

// A laptop screen less its panel and title bar holds the window, and every
// control of every page (of every tab) shows whole in it, at once or
// scrolled to.
void TstMainWindow::everyControlReachableOnALaptopScreen()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    if (page != MainWindow::LandingPage)
        window->findChild<QWidget *>("headerWidget")->show();
    auto *pages = window->findChild<QStackedWidget *>();
    pages->setCurrentIndex(page);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    QWidget *shown = pages->widget(page);
    QStringList cut;
    int checked = 0;
    onEveryTab(shown, [&] {
        for (QWidget *widget : shown->findChildren<QWidget *>()) {
            if (!isControl(widget) || !widget->isVisibleTo(window))
                continue;
            ++checked;
            QString why;
            if (!showsWhole(widget, &why) && !cut.contains(why))
                cut << why;
        }
    });
    saveShot(window, QStringLiteral("page-%1-%2x%3").arg(page).arg(size.width()).arg(size.height()));
    QVERIFY(checked > 0);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
}

void TstMainWindow::keyboardFocusShows_data()
{
    QTest::addColumn<int>("page");
    const QMap<int, const char *> names = pageNames();
    for (auto page = names.cbegin(); page != names.cend(); ++page)
        QTest::addRow("%s", page.value()) << page.key();
}

// Every control of a page (of every tab) that can take the keyboard focus,
// reached as the keyboard reaches it, shows a frame where the focus is, and
// keeps its place and size.
void TstMainWindow::keyboardFocusShows()
{
    QFETCH(int, page);
    auto *pages = window->findChild<QStackedWidget *>();
    pages->setCurrentIndex(page);
    if (page != MainWindow::LandingPage)
        window->findChild<QWidget *>("headerWidget")->show();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->resize(1366, 700);
    QTRY_COMPARE(window->size(), QSize(1366, 700));
    QWidget *shown = pages->widget(page);
    QStringList unseen;
    int checked = 0;
    onEveryTab(shown, [&] {
        const QList<QWidget *> stops = focusStops(shown);
        for (qsizetype i = 0; i < stops.size(); ++i) {
            ++checked;
            QString why;
            QWidget *before = i > 0 ? stops[i - 1] : nullptr;
            if (!showsFocus(stops[i], before, &why) && !unseen.contains(why))
                unseen << why;
        }
    });
    QVERIFY(checked > 0);
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join("\n")));
}

// The control takes the focus as the keyboard gives it: Tab from the one
// before it in the chain (a table keeps Tab for its cells and a date for its
// parts, so after those the focus is set as Tab sets it), the tabs as a
// click gives it. Whether a frame then shows, and the control kept its
// place.
bool TstMainWindow::showsFocus(QWidget *control, QWidget *before, QString *why)
{
    const bool byTab = control->focusPolicy() & Qt::TabFocus;
    const bool tabFromBefore = byTab && before && !qobject_cast<QAbstractItemView *>(before)
                               && !qobject_cast<QDateTimeEdit *>(before);
    if (tabFromBefore)
        before->setFocus(Qt::TabFocusReason);
    else if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    QApplication::processEvents();
    const QRect place = control->geometry();
    // Where the frame belongs: round the control as it shows without focus.
    const QRect framed = focusPlace(control);
    // As the window shows it, over the page's background.
    const auto picture = [&] {
        return window->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())).toImage();
    };
    const QImage unfocused = picture();
    if (tabFromBefore)
        QTest::keyClick(before, Qt::Key_Tab);
    else
        control->setFocus(byTab ? Qt::TabFocusReason : Qt::MouseFocusReason);
    QApplication::processEvents();
    const QImage focused = picture();
    *why = QStringLiteral("%1 (%2)").arg(control->objectName(), control->metaObject()->className());
    if (!control->hasFocus())
        *why += QStringLiteral(": Tab did not reach it");
    else if (control->geometry() != place)
        *why += QStringLiteral(": moved with the focus");
    else if (!frameShows(focused, unfocused, framed))
        *why += QStringLiteral(": no frame shows the focus");
    else
        return true;
    return false;
}

void TstMainWindow::everyListOpensWhole_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("dialogButton"); // none: the page's own lists
    const QMap<int, const char *> names = pageNames();
    for (auto page = names.cbegin(); page != names.cend(); ++page)
        QTest::addRow("%s page", page.value()) << page.key() << QString();
    QTest::newRow("athlete dialog") << int(MainWindow::AthletesPage) << "addAthleteButton";
    QTest::newRow("workout editor") << int(MainWindow::WorkoutsPage) << "addAthleteButton";
    QTest::newRow("workout import") << int(MainWindow::WorkoutsPage) << "importWorkoutPushButton";
    QTest::newRow("workout export") << int(MainWindow::WorkoutsPage) << "exportWorkoutPushButton";
    QTest::newRow("activity import") << int(MainWindow::ActivitiesPage) << "importActivityButton";
    QTest::newRow("activity export") << int(MainWindow::ActivitiesPage) << "exportActivityButton";
    QTest::newRow("firmware upload") << int(MainWindow::FileTransferPage) << "uploadFilePushButton";
}

// Every drop-down list of every page (of every tab) and dialog, opened by a
// click, shows all its items inside the list, none behind a scroll arrow.
void TstMainWindow::everyListOpensWhole()
{
    QFETCH(int, page);
    QFETCH(QString, dialogButton);
    QTemporaryDir files;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->resize(1280, 680);
    auto *pages = window->findChild<QStackedWidget *>();
    if (page != MainWindow::LandingPage)
        window->findChild<QWidget *>("headerWidget")->show();
    pages->setCurrentIndex(page);
    QWidget *shown = pages->widget(page);
    if (dialogButton.isEmpty()) {
        QStringList cut;
        onEveryTab(shown, [&] { cut << listsCut(shown); });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        return;
    }
    if (dialogButton == "exportWorkoutPushButton") {
        ErgoTestModel kept;
        kept.setWorkoutName("Kept");
        kept.setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
        uint32_t id = 0;
        QVERIFY(!window->workoutForm->tableModel()->addWorkout(&kept, &id));
        chooseRow(shown->findChild<QTableView *>("workoutTableView"));
    } else if (dialogButton == "exportActivityButton") {
        QVERIFY(writeRide(files.filePath("ride.zav")));
        importRide(files.filePath("ride.zav"));
        auto *table = shown->findChild<QTableView *>("activitiesTableView");
        QTRY_VERIFY(table->model()->rowCount() > 0);
        chooseRow(table);
    }
    DialogAnswerer answerer;
    QStringList cut;
    int lists = 0;
    answerer.answerWith([&](QDialog *dialog) {
        if (auto *steps = dialog->findChild<QTableView *>("workoutTableView")) {
            // The step's control mode, edited in its cell.
            steps->model()->insertRow(0);
            steps->edit(steps->model()->index(0, ErgoTestModel::ControlByColumn));
        }
        lists = int(dialog->findChildren<QComboBox *>().size());
        cut = listsCut(dialog);
    });
    QTest::mouseClick(shown->findChild<QPushButton *>(dialogButton), Qt::LeftButton);
    QTRY_VERIFY(!answerer.pending());
    QVERIFY(lists > 0);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
}

// Makes the table's last row current by a click, as a user chooses it.
void TstMainWindow::chooseRow(QTableView *table)
{
    const QModelIndex row = table->model()->index(table->model()->rowCount() - 1, 1);
    table->scrollTo(row);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
    QVERIFY(table->currentIndex().isValid());
}

// The lists of the widget's combo boxes in view that hide an item.
QStringList TstMainWindow::listsCut(QWidget *shown)
{
    QStringList cut;
    for (QComboBox *combo : shown->findChildren<QComboBox *>()) {
        if (!combo->isVisible() || !combo->isEnabled() || combo->count() == 0)
            continue;
        QString why;
        if (!listShowsEveryItem(combo, &why))
            cut << why;
    }
    return cut;
}

void TstMainWindow::libraryTablesLetTheKeyboardGo_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("reached");
    struct Neighbours {
        int page;
        const char *next;
        const char *previous;
    };
    // The header's last button lies before the analysis page's table.
    const Neighbours tables[] = {
        {MainWindow::AthletesPage, "addAthleteButton", "searchLineEdit"},
        {MainWindow::WorkoutsPage, "addAthleteButton", "searchLineEdit"},
        {MainWindow::ActivitiesPage, "deleteActivityButton", "searchLineEdit"},
        {MainWindow::AnalysisPage, "smoothingFactorSpinBox", "logWindowButton"}};
    const QMap<int, const char *> names = pageNames();
    for (const Neighbours &table : tables) {
        const char *name = names.value(table.page);
        // Shift+Tab reaches a widget as Backtab.
        QTest::addRow("%s, Tab", name) << table.page << int(Qt::Key_Tab) << 0 << table.next;
        QTest::addRow("%s, Shift+Tab", name)
            << table.page << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << table.previous;
        QTest::addRow("%s, Ctrl+Tab", name)
            << table.page << int(Qt::Key_Tab) << int(Qt::ControlModifier) << table.next;
        QTest::addRow("%s, Ctrl+Shift+Tab", name)
            << table.page << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << table.previous;
    }
}

// A library table, where rows are chosen whole, is left with Tab and
// Shift+Tab like any other control (and with Ctrl+Tab too), from a row of
// several cells; the arrows still move the row.
void TstMainWindow::libraryTablesLetTheKeyboardGo()
{
    QFETCH(int, page);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, reached);
    window->findChild<QWidget *>("headerWidget")->show();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->resize(1280, 680);
    QTableView *table = libraryTableWithRows(page);
    QVERIFY(table);
    table->setFocus(Qt::TabFocusReason);
    table->setCurrentIndex(table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(table->currentIndex().row(), 1);

    QTest::keyClick(table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), reached);
}

// The page's table filled with two rows at least, the page shown.
QTableView *TstMainWindow::libraryTableWithRows(int page)
{
    auto *pages = window->findChild<QStackedWidget *>();
    if (page == MainWindow::AthletesPage) {
        auto *rows = qobject_cast<AthleteTableModel *>(
            window->athleteForm->findChild<QTableView *>("athleteTableView")->model());
        for (const char *name : {"Huber", "Maier"}) {
            Athlete athlete;
            athlete.setLastName(name);
            rows->addAthlete(&athlete);
        }
    } else if (page == MainWindow::WorkoutsPage) {
        for (const char *name : {"Ramp", "Hill"}) {
            ErgoTestModel workout;
            workout.setWorkoutName(name);
            workout.setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
            uint32_t id = 0;
            window->workoutForm->tableModel()->addWorkout(&workout, &id);
        }
    } else {
        QTemporaryDir files;
        for (const char *name : {"one.zav", "two.zav"}) {
            const QString path = files.filePath(name);
            if (!writeRide(path))
                return nullptr;
            importRide(path);
        }
        auto *rides = window->findChild<QTableView *>("activitiesTableView");
        if (!QTest::qWaitFor([rides] { return rides->model()->rowCount() >= 2; }, 10000))
            return nullptr;
        if (page == MainWindow::AnalysisPage) {
            const QPoint cell = rides->visualRect(rides->model()->index(0, 1)).center();
            QTest::mouseClick(rides->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(rides->viewport(), Qt::LeftButton, {}, cell);
        }
    }
    pages->setCurrentIndex(page);
    QTableView *table = pages->currentWidget()->findChild<QTableView *>();
    return table && table->model()->rowCount() >= 2 ? table : nullptr;
}

void TstMainWindow::pageFocusStartsAtItsTableOrField_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("first");
    QTest::newRow("athletes") << int(MainWindow::AthletesPage) << "searchLineEdit";
    QTest::newRow("workouts") << int(MainWindow::WorkoutsPage) << "searchLineEdit";
    QTest::newRow("activities") << int(MainWindow::ActivitiesPage) << "searchLineEdit";
    QTest::newRow("analysis") << int(MainWindow::AnalysisPage) << "analysisTableView";
}

// A page opened while the focus was on another one (the activities page
// after a ride stopped with STOP) gives it to its table or first field,
// never to a button that deletes.
void TstMainWindow::pageFocusStartsAtItsTableOrField()
{
    QFETCH(int, page);
    QFETCH(QString, first);
    window->findChild<QWidget *>("headerWidget")->show();
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto *pages = window->findChild<QStackedWidget *>();
    pages->setCurrentIndex(MainWindow::TestPage);
    window->testForm->findChild<QToolButton *>("startTestToolButton")->setFocus(Qt::TabFocusReason);
    pages->setCurrentIndex(page);
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), first);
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

// A device that stops answering while the test page polls: the link is
// dropped for it and made again at once, but the status bar does not claim
// it connected until the device answers again.
void TstMainWindow::silentDeviceIsNotShownConnected()
{
    FakeErgometer device;
    FakeIndoorDevice indoorDevice(&device);
    connectDevice(device);
    auto *led = window->findChild<QLabel *>("ledLabel");
    auto *text = window->findChild<QLabel *>("networkLabel");
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QString("Network connected"), 7000);
    window->on_testWindowButtonClicked();
    QSignalSpy clients(&device, &FakeErgometer::clientConnected);
    device.setSilent(true);
    // The link gives the device 5 s, then drops and makes it again.
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QString("Network connected, Ergometer not answering"),
                              30000);
    QVERIFY(clients.count() >= 1);
    QVERIFY(showsPixmap(led, ":/res/icons/led_red.png"));

    device.setSilent(false);
    QTRY_COMPARE_WITH_TIMEOUT(text->text(), QString("Network connected"), 10000);
    QVERIFY(showsPixmap(led, ":/res/icons/led_green.png"));
}

void TstMainWindow::headerButtonsSwitchPages_data()
{
    addPageButtonRows();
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

void TstMainWindow::landingButtonsOpenTheirPages_data()
{
    addPageButtonRows();
}

void TstMainWindow::landingButtonsOpenTheirPages()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    auto *pages = window->findChild<QStackedWidget *>();
    auto *header = window->findChild<QWidget *>("headerWidget");
    QVERIFY(header->isHidden());
    auto *landingButton = pages->widget(MainWindow::LandingPage)->findChild<QToolButton *>(button);
    QVERIFY(landingButton);

    QTest::mouseClick(landingButton, Qt::LeftButton);

    QCOMPARE(pages->currentIndex(), page);
    QVERIFY(!header->isHidden());
    for (auto *other : header->findChildren<QPushButton *>())
        QCOMPARE(other->isChecked(), other->objectName() == button);
}

void TstMainWindow::athleteLibraryFromTheLandingPage()
{
    auto *pages = window->findChild<QStackedWidget *>();
    QTest::mouseClick(pages->widget(MainWindow::LandingPage)->findChild<QToolButton *>("athletesButton"),
                      Qt::LeftButton);
    QWidget *athletesPage = pages->currentWidget();
    auto *table = athletesPage->findChild<QTableView *>("athleteTableView");
    QVERIFY(table);
    auto *model = qobject_cast<AthleteTableModel *>(table->model());
    const int before = model->rowCount();
    const QImage snapshot(64, 48, QImage::Format_RGB32);
    DialogAnswerer answerer;
    const auto nameAndOk = [&](const QString &name, bool photograph) {
        return [=](QDialog *dialog) {
            dialog->findChild<QLineEdit *>("lastNameLineEdit")->setText(name);
            if (photograph)
                QMetaObject::invokeMethod(dialog, "on_imageCptured", Q_ARG(int, 1),
                                          Q_ARG(QImage, snapshot));
            QTest::mouseClick(dialog->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        };
    };

    answerer.answerWith(nameAndOk("Huber", true));
    QTest::mouseClick(athletesPage->findChild<QPushButton *>("addAthleteButton"), Qt::LeftButton);
    QCOMPARE(model->rowCount(), before + 1);
    // Every save reloads the rows: the index is taken afresh each time.
    const auto added = [&] { return model->index(before, AthleteTableModel::LastNameColumn); };
    Athlete stored;
    model->loadAthlete(added(), &stored);
    QCOMPARE(stored.lastName(), QString("Huber"));
    QVERIFY(!stored.image().isNull());

    answerer.answerWith(nameAndOk("Maler", false));
    emit table->doubleClicked(added());
    QCOMPARE(added().data().toString(), QString("Maler"));

    table->setCurrentIndex(added());
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(athletesPage->findChild<QPushButton *>("deleteAthleteButton"), Qt::LeftButton);
    QCOMPARE(model->rowCount(), before);
    QCOMPARE(answerer.seen().size(), 3);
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

// A library folder whose database is no SQLite file: the window opens,
// names it with the reason in a box once shown, and the library pages say
// that the library cannot be used; a good folder announced later opens
// without a word and the pages show their rows again.
void TstMainWindow::unopenedLibraryIsToldAtStart()
{
    const QString goodFolder = window->findChild<AppDatabase *>()->databasePath();
    delete window;
    window = nullptr;
    QTemporaryDir spoiled;
    const QString workouts = spoiled.filePath("zavErgo_Workouts.db3");
    {
        QFile file(workouts);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8192, 'x')) == 8192);
    }
    const auto seedFolder = [](const QString &folder) {
        QSettings store(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
        store.setValue("Path/database_path", folder);
    };
    seedFolder(spoiled.path());
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Ok);

    window = new MainWindow(nullptr, qApp);

    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen().size(), 1, 10000);
    const QString reason = "The library in " + spoiled.path() + " cannot be opened: " + workouts
                           + " is not a database.";
    QCOMPARE(answerer.seen().first().text, QString("Warning"));
    QCOMPARE(answerer.seen().first().informativeText, reason);
    const QList<QTableView *> tables = {window->athleteForm->findChild<QTableView *>("athleteTableView"),
                                        window->workoutForm->findChild<QTableView *>("workoutTableView"),
                                        window->activityForm->findChild<QTableView *>("activitiesTableView")};
    for (QTableView *table : tables) {
        QVERIFY(table);
        auto *notice = table->viewport()->findChild<QLabel *>("libraryUnavailableNotice");
        QVERIFY2(notice && notice->isVisibleTo(table) && notice->text() == reason,
                 qPrintable(table->objectName()));
        QCOMPARE(table->model()->rowCount(), 0);
    }
    QCOMPARE(QDir(spoiled.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"zavErgo_Workouts.db3"});

    emit window->settings->sig_setDatabasePath(goodFolder);

    // Nothing to wait for but time: no second box comes.
    QTest::qWait(500);
    QCOMPARE(answerer.seen().size(), 1);
    for (QTableView *table : tables)
        QVERIFY(!table->viewport()->findChild<QLabel *>("libraryUnavailableNotice")->isVisibleTo(table));
    delete window;
    window = nullptr;
    seedFolder(goodFolder);
    window = new MainWindow(nullptr, qApp);
}

// Another program writes to the library for a moment as the program
// starts: the window comes up and runs (the lock is let go from its event
// loop), no box is shown, and the pages show the library's rows.
void TstMainWindow::libraryLockedForAMomentOpensAtStart()
{
    auto kept = std::make_unique<ErgoTestModel>();
    kept->setWorkoutName("Kept");
    kept->setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    uint32_t id = 0;
    QVERIFY(!window->workoutForm->tableModel()->addWorkout(kept.get(), &id));
    const int workouts = window->workoutForm->tableModel()->rowCount();
    const QString folder = window->findChild<AppDatabase *>()->databasePath();
    delete window;
    window = nullptr;
    const QString holderName = QStringLiteral("LockHolder");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", holderName);
        holder.setDatabaseName(folder + "/" + AppDatabase::kWorkoutFile);
        QVERIFY(holder.open());
        QSqlQuery hold(holder);
        QVERIFY(hold.exec("BEGIN IMMEDIATE"));
        bool released = false;
        QTimer::singleShot(300, this, [&] { released = hold.exec("ROLLBACK"); });
        DialogAnswerer answerer;
        answerer.answer(QMessageBox::Ok);

        window = new MainWindow(nullptr, qApp);
        window->show();

        auto *database = window->findChild<AppDatabase *>();
        QTRY_VERIFY_WITH_TIMEOUT(database->isAvailable(), AppDatabase::kLockWaitMs + 5000);
        QVERIFY(released);
        auto *table = window->workoutForm->findChild<QTableView *>("workoutTableView");
        QTRY_COMPARE(table->model()->rowCount(), workouts);
        // Nothing to wait for but time: no box comes.
        QTest::qWait(AppDatabase::kLockWaitMs);
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(!table->viewport()->findChild<QLabel *>("libraryUnavailableNotice")->isVisibleTo(table));
        holder.close();
    }
    QSqlDatabase::removeDatabase(holderName);
}

void TstMainWindow::aboutBoxNamesRunningQt()
{
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    window->findChild<QAction *>("actionAbout_this_Software")->trigger();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().text, QString("ZAV Ergometer Software"));
    QCOMPARE(answerer.seen().first().informativeText,
             QString("Software version: 1.3.0\nBuild date: 19.02.2024\nQt Version: ")
                 + qVersion());
}

void TstMainWindow::restoreAnsweredNoChangesNothing()
{
    auto *settings = window->findChild<AppSettings *>();
    settings->setSmoothingFactor(7);
    QSignalSpy announced(settings, &AppSettings::sig_setNetIp);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::No);
    window->findChild<QAction *>("actionRestore_to_Factory_Settings")->trigger();
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().informativeText,
             QString("Do you really want to revert your settings to defaults?"));
    QCOMPARE(announced.size(), 0);
    QCOMPARE(settings->smoothingFactor(), 7u);
}

void TstMainWindow::restoreAnsweredYesAnnouncesDefaults()
{
    auto *settings = window->findChild<AppSettings *>();
    settings->setSmoothingFactor(7);
    // The defaults point the link at the ergometer's own address: re-point it
    // at loopback in the same call, before any supervision tick can dial it.
    QStringList addresses;
    connect(settings, &AppSettings::sig_setNetIp, this, [&](const QString &ip) {
        addresses << ip;
        if (ip != "127.0.0.1")
            settings->setNetIp("127.0.0.1");
    });
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    window->findChild<QAction *>("actionRestore_to_Factory_Settings")->trigger();
    QCOMPARE(addresses, (QStringList{"192.168.0.92", "127.0.0.1"}));
    QCOMPARE(settings->smoothingFactor(), 3u);
}

void TstMainWindow::testLocksPageButtons_data()
{
    QTest::addColumn<bool>("reqTimeout");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("settingsEnabled");
    QTest::newRow("mode 2") << false << 2 << true;
    QTest::newRow("mode 1") << false << 1 << false;
    QTest::newRow("timed out") << true << 0 << false;
}

void TstMainWindow::testLocksPageButtons()
{
    QFETCH(bool, reqTimeout);
    QFETCH(int, mode);
    QFETCH(bool, settingsEnabled);
    window->on_controlLoopParamResp(false, 0, 0, 0, 0, 0, 0, 0, 2);
    window->on_controlLoopParamResp(reqTimeout, 0, 0, 0, 0, 0, 0, 0, uint8_t(mode));
    QTest::mouseClick(window->findChild<QPushButton *>("workoutButton"), Qt::LeftButton);
    window->on_startTest();
    // A start while another page shows opens the test page.
    QCOMPARE(window->findChild<QStackedWidget *>()->currentIndex(), int(MainWindow::TestPage));
    QVERIFY(window->findChild<QPushButton *>("testWindowButton")->isChecked());
    const auto button = [this](const char *name) {
        return window->findChild<QPushButton *>(name)->isEnabled();
    };
    for (const char *locked : {"athletesButton", "workoutButton", "fileTransferButton",
                               "activitiesWindowButton"})
        QVERIFY2(!button(locked), locked);
    QCOMPARE(button("settingsWindowButton"), settingsEnabled);
    QVERIFY(button("testWindowButton") && button("logWindowButton"));
    QVERIFY(!window->findChild<QAction *>("actionRestore_to_Factory_Settings")->isEnabled());

    window->on_stopTest();
    for (auto *each : window->findChild<QWidget *>("headerWidget")->findChildren<QPushButton *>())
        QVERIFY2(each->isEnabled(), qPrintable(each->objectName()));
    QVERIFY(window->findChild<QAction *>("actionRestore_to_Factory_Settings")->isEnabled());
}

void TstMainWindow::fileTransferPageLogs()
{
    auto *pages = window->findChild<QStackedWidget *>();
    auto *page = qobject_cast<FileTransferForm *>(pages->widget(MainWindow::FileTransferPage));
    QVERIFY(page);
    auto *list = window->findChild<QListWidget *>("logListWidget");
    sendSystemStatus(page, BootloaderDialog::MainProgress);
    QVERIFY(list->item(list->count() - 1)->text().endsWith(": Main Bootloader: Progress: "));
}

void TstMainWindow::bootloaderDialogLetsTheProgramEnd()
{
    auto *page = window->findChild<FileTransferForm *>();
    QVERIFY(page);
    window->show();
    sendSystemStatus(page, BootloaderDialog::MainStarted);
    QPointer<BootloaderDialog> dialog = bootloaderDialog();
    QVERIFY(dialog && dialog->isVisible());

    // The program's own event loop, as main runs it: closing the main window
    // ends it although the dialog is still shown.
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(0, window, &QWidget::close);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(lastClosed.count(), 1);

    delete window;
    window = nullptr;
    QVERIFY(!dialog);
}

void TstMainWindow::settingsPageReadsDevice()
{
    FakeErgometer device;
    QVERIFY(device.start());
    FakeIndoorDevice indoorDevice(&device);
    QSignalSpy connected(&device, &FakeErgometer::clientConnected);
    window->findChild<AppSettings *>()->setNetPort(device.port());
    // The link's supervision connects within its 3 s period.
    QVERIFY(connected.wait(5000));

    QTest::mouseClick(window->findChild<QPushButton *>("settingsWindowButton"), Qt::LeftButton);
    QTRY_COMPARE(device.received().size(), 8);
    QStringList kinds;
    for (const FakeFrame &frame : device.received())
        kinds << QString("%1/%2").arg(frame.msgId, 2, 16, QChar('0')).arg(frame.setId);
    QCOMPARE(kinds, (QStringList{"20/2", "20/1", "20/3", "20/6", "fe/1", "fe/2", "fe/3", "fe/4"}));
    // The answers fill the page.
    QTRY_COMPARE(window->findChild<QLabel *>("opTimeLabel")->text(), QString("100:00:00"));

    // During a test (settings reachable in control mode 2) nothing is read:
    // the reads could crowd out the stop in the send queue.
    // The test page, shown at the start, polls meanwhile; those are counted apart.
    window->on_controlLoopParamResp(false, 0, 0, 0, 0, 0, 0, 0, 2);
    window->on_startTest();
    const auto reads = [&] {
        int count = 0;
        for (const FakeFrame &frame : device.received())
            count += frame.msgId == 0x22 ? 0 : 1;
        return count;
    };
    const int before = reads();
    QTest::mouseClick(window->findChild<QPushButton *>("settingsWindowButton"), Qt::LeftButton);
    QTest::qWait(300);
    QCOMPARE(reads(), before);
    window->on_stopTest();
}

// Another unit may come up on the same address: what was read from this
// one is not written to it.
void TstMainWindow::settingsPageForgetsADeviceThatGoes()
{
    FakeErgometer device;
    QVERIFY(device.start());
    FakeIndoorDevice indoorDevice(&device);
    QSignalSpy connected(&device, &FakeErgometer::clientConnected);
    window->findChild<AppSettings *>()->setNetPort(device.port());
    QVERIFY(connected.wait(5000));
    QTest::mouseClick(window->findChild<QPushButton *>("settingsWindowButton"), Qt::LeftButton);
    auto *write = window->findChild<QPushButton *>("writePushButton");
    QTRY_VERIFY(write->isEnabled());

    device.stop();
    QTRY_VERIFY(!write->isEnabled());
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

void TstMainWindow::activityPagesLeadToEachOther()
{
    QTemporaryDir files;
    const QString path = files.filePath("ride.zav");
    QVERIFY(writeRide(path));
    window->resize(1600, 1000);
    auto *pages = window->findChild<QStackedWidget *>();
    auto *table = window->findChild<QTableView *>("activitiesTableView");
    importRide(path);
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

// The ride file dropped on the activities page, which imports it.
// A file dropped on a page's drop area, as one dragged there from a file manager.
void dropOnPage(QWidget *page, const QString &path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    auto *frame = page->findChild<QWidget *>("dropTargetFrame");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
}

void TstMainWindow::importRide(const QString &path)
{
    window->on_activitiesWindowButtonClicked();
    dropOnPage(window->findChild<ActivityForm *>(), path);
}

// The three-step workout imported on the workouts page (it then shows there
// and on the test page) and a ride of it shown on the activities page and
// opened on the analysis page.
void TstMainWindow::showRideOnEveryChart(const QString &folder)
{
    ErgoTestModel workout;
    workout.setWorkoutName("Three steps");
    workout.setSteps({QTime(0, 5), QTime(0, 10), QTime(0, 5)}, {120, 220, 0}, {0, 0, 80},
                     {0, 0, 0}, {0, 0, 0}, {1, 1, 2}, {"warm up", "work", "spin"});
    const QString workoutPath = folder + "/three steps.erg";
    QVERIFY(!WorkoutErgFileExporter().exportWorkout(workoutPath, &workout));
    window->on_workoutWindowButtonClicked();
    dropOnPage(window->workoutForm, workoutPath);
    QTRY_COMPARE(window->workout->workoutName(), workout.workoutName());

    const QString ridePath = folder + "/ride.zav";
    QVERIFY(writeRide(ridePath, workout));
    auto *rides = window->findChild<QTableView *>("activitiesTableView");
    const int before = rides->model()->rowCount();
    importRide(ridePath);
    QTRY_COMPARE(rides->model()->rowCount(), before + 1);
    const QPoint ride = rides->visualRect(rides->model()->index(before, 1)).center();
    QTest::mouseClick(rides->viewport(), Qt::LeftButton, {}, ride);
    QTest::mouseDClick(rides->viewport(), Qt::LeftButton, {}, ride);
    QTRY_VERIFY(window->findChild<QTableView *>("analysisTableView")->isVisible());
}

// On a laptop screen the analysis table shows every column whole without
// scrolling sideways and six rows above the chart; the comment, which takes
// the width left, shows its whole text on hover.
void TstMainWindow::analysisTableReadsWhole()
{
    const QString longComment =
        "Hold the cadence above 95 rpm while the power climbs, then spin out easily";
    const QStringList comments = {"warm up", "first block", "rest", "second block", "rest",
                                  longComment};
    ErgoTestModel workout;
    workout.setWorkoutName("Six steps");
    const int steps = int(comments.size());
    QVERIFY(workout.setSteps(QList<QTime>(steps, QTime(0, 2)), QList<uint16_t>(steps, 150),
                             QList<uint8_t>(steps, 0), QList<uint8_t>(steps, 0),
                             QList<float>(steps, 0), QList<uint8_t>(steps, 1), comments));
    QTemporaryDir files;
    QVERIFY(writeRide(files.filePath("ride.zav"), workout));
    // Not maximised on the test's small screen, which would set its size.
    window->showNormal();
    window->findChild<QWidget *>("headerWidget")->show();
    window->resize(1366, 700);
    QTRY_COMPARE(window->size(), QSize(1366, 700));
    auto *rides = window->findChild<QTableView *>("activitiesTableView");
    const int before = rides->model()->rowCount();
    importRide(files.filePath("ride.zav"));
    QTRY_COMPARE(rides->model()->rowCount(), before + 1);
    const QModelIndexList named = rides->model()->match(
        rides->model()->index(0, ActivitiesTableModel::WorkoutColumn), Qt::DisplayRole,
        workout.workoutName(), 1, Qt::MatchExactly);
    QCOMPARE(named.size(), 1);
    const QPoint ride = rides->visualRect(named.first()).center();
    QTest::mouseClick(rides->viewport(), Qt::LeftButton, {}, ride);
    QTest::mouseDClick(rides->viewport(), Qt::LeftButton, {}, ride);
    auto *table = window->findChild<QTableView *>("analysisTableView");
    QTRY_VERIFY(table->isVisible());
    QCOMPARE(table->model()->rowCount(), 1 + steps);
    QCOMPARE(window->size(), QSize(1366, 700));
    QApplication::processEvents();
    saveShot(window, "analysis-table-1366x700");

    QHeaderView *header = table->horizontalHeader();
    const QAbstractItemView *cells = table;
    QVERIFY(!table->horizontalScrollBar()->isVisible());
    for (int column = 0; column < header->count(); ++column) {
        const QString name = table->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionViewportPosition(column) >= 0, qPrintable(name));
        QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column)
                     <= table->viewport()->width(),
                 qPrintable(name));
        const int textWidth = header->fontMetrics().horizontalAdvance(name);
        QVERIFY2(header->sectionSize(column) > textWidth, qPrintable(name));
        if (column != AnalysisTableModel::CommentColumn)
            QVERIFY2(header->sectionSize(column) >= cells->sizeHintForColumn(column),
                     qPrintable(name));
    }
    QVERIFY(table->visualRect(table->model()->index(5, 0)).bottom() < table->viewport()->height());

    const QModelIndex comment = table->model()->index(steps, AnalysisTableModel::CommentColumn);
    QCOMPARE(comment.data().toString(), longComment);
    const QPoint cell = table->visualRect(comment).center();
    QHelpEvent hover(QEvent::ToolTip, cell, table->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(table->viewport(), &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QTextDocument tip;
    tip.setHtml(QToolTip::text());
    QCOMPARE(tip.toPlainText(), longComment);
    QToolTip::hideText();
}

// Opening the test page polls, resets the idle test and asks for slope and
// zero offset; the file-transfer page stops the polling.
void TstMainWindow::chartAxesReadOnALaptopScreen_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("size");
    const QMap<int, const char *> names = pageNames();
    for (const QSize &size :
         {QSize(1280, 680), QSize(1366, 700), QSize(1600, 1000), QSize(1920, 1080)})
        for (int page : {MainWindow::WorkoutsPage, MainWindow::TestPage,
                         MainWindow::ActivitiesPage, MainWindow::AnalysisPage})
            QTest::addRow("%s, %dx%d", names.value(page), size.width(), size.height())
                << page << size;
}

// From the smallest window up, every chart of a page, showing a workout or
// a ride, draws each axis' title whole and no tick label or title over
// another or past its edge; the 30-second chart names its time window only.
void TstMainWindow::chartAxesReadOnALaptopScreen()
{
    QFETCH(int, page);
    QFETCH(QSize, size);
    QTemporaryDir files;
    window->showNormal();
    window->findChild<QWidget *>("headerWidget")->show();
    window->resize(1600, 1000);
    showRideOnEveryChart(files.path());
    if (QTest::currentTestFailed())
        return;
    auto *pages = window->findChild<QStackedWidget *>();
    pages->setCurrentIndex(page);
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
    QApplication::processEvents();
    saveShot(window,
             QStringLiteral("charts-%1-%2x%3").arg(page).arg(size.width()).arg(size.height()));

    const QStringList wholeTitles = {"Time [s]",         "Power [W]",       "Cadence [rpm]",
                                     "Speed [km/h]",     "Heart rate [bpm]", "Heartrate [bpm]",
                                     "Torque [Nm]"};
    QStringList faults;
    const QList<ZAVChart *> charts = pages->widget(page)->findChildren<ZAVChart *>();
    QVERIFY(!charts.isEmpty());
    for (ZAVChart *chart : charts) {
        chart->replot();
        const QString name = chart->metaObject()->className();
        faults << AxisTextLayout::faults(*chart, name);
        const bool thirtySeconds = qobject_cast<ThirtySecondChart *>(chart) != nullptr;
        for (QCPAxis *axis : chart->axisRect()->axes()) {
            if (!axis->visible())
                continue;
            const bool whole = thirtySeconds ? axis->label().isEmpty()
                                                   || axis->label() == "30s time window"
                                             : wholeTitles.contains(axis->label());
            if (!whole)
                faults << QStringLiteral("%1: an axis is titled \"%2\"").arg(name, axis->label());
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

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

    // During a test the reads could crowd out the stop: none goes out.
    startRideFromDevice();
    window->on_fileTransferWindowButtonClicked();
    sentFrames.clear();
    window->on_testWindowButtonClicked();
    QVERIFY(page->isActive());
    QVERIFY(!sentFrames.contains({0x20, 1}));
    QVERIFY(!sentFrames.contains({0x20, 2}));
    QVERIFY(window->testController->isRunning());
}

// The device's answer to a start, stop or poll, asked here first: the indoor
// module takes no answer nobody asked for.
void TstMainWindow::answerAsked(uint8_t msgId, uint8_t setId, const QByteArray &payload)
{
    if (msgId == ScmIndoor::kMsgOnline)
        window->indoor->ergoOnlineDataReq();
    else if (setId == 1)
        window->indoor->startErgoTestReq(QDateTime::currentDateTime(), "Ramp", QString());
    else
        window->indoor->stopErgoTestReq();
    window->indoor->on_frameReceived(msgId, setId, payload);
}

// The ride the device starts: its answers come straight to the indoor module.
void TstMainWindow::startRideFromDevice()
{
    QList<QTime> durations{QTime(0, 1)};
    window->workout->setSteps(durations, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    window->workout->setWorkoutName("Ramp");
    answerAsked(0x21, 1, QByteArray(1, 2));
    QVERIFY(window->testController->isRunning());
    QByteArray live(17, 0);
    live[1] = char(200);
    live[2] = char(90);
    for (int i = 0; i < 5; ++i)
        answerAsked(0x22, 1, live);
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
    answerAsked(0x21, 2, QByteArray(1, 2));
    QTRY_VERIFY(!window->isVisible());
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
}

// A termination request stops the test, waits for the stop (here its
// time-out), stores the ride without a question and then closes. A second
// signal meanwhile (try.sh's TERM after Ctrl+C) is the same request.
void TstMainWindow::terminationStoresWithoutAsking()
{
    DialogAnswerer answerer;
    TerminationWatcher watcher;
    forwardTermination(watcher);
    const int rows = window->activitiesModel->rowCount();
    startRideFromDevice();
    std::raise(SIGINT);
    QTRY_VERIFY(sentFrames.contains({0x21, 2}));
    std::raise(SIGTERM);
    QVERIFY(window->isVisible());
    QTRY_VERIFY(!window->isVisible());
    QVERIFY(answerer.seen().isEmpty());
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
}

// Key 5 of the head unit starts a test from any page; the window then shows
// the test page, so no page locked for the ride stays usable.
void TstMainWindow::headUnitStartOpensTestPage()
{
    FakeErgometer device;
    QVERIFY(device.start());
    FakeIndoorDevice indoorDevice(&device);
    QSignalSpy connected(&device, &FakeErgometer::clientConnected);
    window->settings->setExtKeyCtrlEnabled(true);
    window->settings->setNetPort(device.port());
    QVERIFY(connected.wait(5000));

    Athlete rider;
    rider.setFirstName("Key");
    rider.setLastName("Five");
    window->testForm->on_athleteChanged(&rider);
    window->workout->setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    QTest::mouseClick(window->findChild<QPushButton *>("workoutButton"), Qt::LeftButton);
    auto *pages = window->findChild<QStackedWidget *>();
    QCOMPARE(pages->currentIndex(), int(MainWindow::WorkoutsPage));

    indoorDevice.sendKey(5);
    QTRY_VERIFY(window->testController->isRunning());
    QCOMPARE(pages->currentIndex(), int(MainWindow::TestPage));
    QVERIFY(!window->findChild<QPushButton *>("workoutButton")->isEnabled());
    // The page shown is the polling one: after the ride, kept on screen,
    // its tiles go on.
    QVERIFY(window->testForm->isActive());
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::No);
    // A ride without samples is dropped unasked.
    QTRY_VERIFY(window->testController->elapsedSeconds() >= 1.0);
    indoorDevice.sendKey(4);
    QTRY_VERIFY(!window->testController->isRunning());
    QTRY_VERIFY(!window->testForm->holdsRide());
    QCOMPARE(answerer.seen().size(), 1);
    const auto polls = [&] {
        int count = 0;
        for (const FakeFrame &frame : device.received())
            count += frame.msgId == 0x22 && frame.setId == 1 ? 1 : 0;
        return count;
    };
    const int before = polls();
    QTest::qWait(500);
    QVERIFY2(polls() >= before + 3, qPrintable(QString("%1 polls after the ride").arg(polls() - before)));
    QCOMPARE(pages->currentIndex(), int(MainWindow::TestPage));
    window->testForm->on_athleteChanged(nullptr);
}

// The athlete chosen on the athletes page is the test page's; a ride the
// test page stored opens the activities page on it.
void TstMainWindow::pagesReachTheTestPageAndBack()
{
    Athlete rider;
    rider.setFirstName("Chosen");
    rider.setLastName("Rider");
    emit window->athleteForm->sig_athleteChanged(&rider);
    QCOMPARE(window->testForm->findChild<QLabel *>("athleteLabel")->text(),
             QString("Chosen Rider"));
    emit window->athleteForm->sig_athleteChanged(nullptr);
    QCOMPARE(window->testForm->findChild<QLabel *>("athleteLabel")->text(), QString("---"));

    emit window->testForm->sig_onActivityInserted(7);
    QCOMPARE(window->findChild<QStackedWidget *>()->currentIndex(),
             int(MainWindow::ActivitiesPage));
    QVERIFY(window->findChild<QPushButton *>("activitiesWindowButton")->isChecked());
}

void TstMainWindow::connectDevice(FakeErgometer &device)
{
    QVERIFY(device.start());
    window->settings->setNetPort(device.port());
    // The link's supervision connects within its 3 s period.
    QTRY_VERIFY_WITH_TIMEOUT(device.connectionCount() == 1
                                 && window->networkInterface->socketState()
                                        == QAbstractSocket::ConnectedState,
                             7000);
}

void TstMainWindow::chooseRider(Athlete &rider)
{
    rider.setFirstName("Key");
    rider.setLastName("Five");
    window->testForm->on_athleteChanged(&rider);
    window->workout->setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    window->workout->setWorkoutName("Ramp");
}

void TstMainWindow::forwardTermination(TerminationWatcher &watcher)
{
    connect(&watcher, &TerminationWatcher::sig_terminationRequested, window,
            &MainWindow::on_terminationRequested);
}

bool TstMainWindow::runUntilTheProgramEnds(int watchdogMs)
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(watchdogMs);
    return QApplication::exec() == 0 && !window->isVisible();
}

void TstMainWindow::terminationEndsTheCloseQuestion_data()
{
    QTest::addColumn<bool>("saveQuestion");
    QTest::newRow("close question") << false;
    QTest::newRow("save question") << true;
}

// A termination request while the close question is open ends the question,
// stops the test, stores the ride and ends the program; one while the save
// question is open stores the ride as if answered Yes.
void TstMainWindow::terminationEndsTheCloseQuestion()
{
    QFETCH(bool, saveQuestion);
    DialogAnswerer answerer;
    TerminationWatcher watcher;
    forwardTermination(watcher);
    window->show();
    window->settings->setSaveDataAtTestEnd(false);
    const int rows = window->activitiesModel->rowCount();
    startRideFromDevice();
    answerer.answerWith([&](QDialog *question) {
        std::raise(SIGTERM);
        QTRY_VERIFY(!question->isVisible());
    });
    if (saveQuestion)
        QTimer::singleShot(0, window, [this] {
            answerAsked(0x21, 2, QByteArray(1, 2));
        });
    else
        QTimer::singleShot(0, window, &QWidget::close);
    QVERIFY(runUntilTheProgramEnds());
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().first().informativeText.startsWith(
        saveQuestion ? "Do you want to save the Activity?" : "A test is running."));
    if (!saveQuestion)
        QVERIFY(sentFrames.contains({0x21, 2}));
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
}

// The same with a box of no test open over the window: the box ends too.
void TstMainWindow::terminationEndsAnyBox()
{
    DialogAnswerer answerer;
    TerminationWatcher watcher;
    forwardTermination(watcher);
    window->show();
    answerer.answerWith([&](QDialog *about) {
        std::raise(SIGTERM);
        QTRY_VERIFY(!about->isVisible());
    });
    QTimer::singleShot(0, window->findChild<QAction *>("actionAbout_this_Software"),
                       &QAction::trigger);
    QVERIFY(runUntilTheProgramEnds());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().text, QString("ZAV Ergometer Software"));
}

void TstMainWindow::terminationAfterACloseStoresOnce_data()
{
    QTest::addColumn<bool>("beforeTheStopAnswer");
    QTest::newRow("while the ride's stop is awaited") << true;
    QTest::newRow("once the window has closed") << false;
}

// A termination request that comes while a close ends the program (closed
// during a ride, which the user chose to store; try.sh's TERM follows) is
// the same ending: the ride is stored once, no box opens, and the window
// stays closed.
void TstMainWindow::terminationAfterACloseStoresOnce()
{
    QFETCH(bool, beforeTheStopAnswer);
    DialogAnswerer answerer;
    TerminationWatcher watcher;
    forwardTermination(watcher);
    QSignalSpy requests(&watcher, &TerminationWatcher::sig_terminationRequested);
    window->show();
    const int rows = window->activitiesModel->rowCount();
    startRideFromDevice();
    answerer.answer(QMessageBox::Yes);
    window->close();
    QVERIFY(sentFrames.contains({0x21, 2}));
    const auto terminate = [&] {
        std::raise(SIGTERM);
        QTRY_COMPARE(requests.count(), 1);
        // What the request queued has run once a zero timer queued after it has.
        bool queuedRan = false;
        QTimer::singleShot(0, window, [&queuedRan] { queuedRan = true; });
        QTRY_VERIFY(queuedRan);
    };
    if (beforeTheStopAnswer)
        terminate();
    window->indoor->on_frameReceived(0x21, 2, QByteArray(1, 2));
    QTRY_VERIFY(!window->isVisible());
    if (!beforeTheStopAnswer)
        terminate();
    QVERIFY(!window->isVisible());
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
    QVERIFY(!window->testController->isRunning());
}

void TstMainWindow::hangUpIgnoredFromTheStartStaysIgnored_data()
{
    QTest::addColumn<bool>("ignoredFromTheStart");
    QTest::newRow("ignored from the start (nohup)") << true;
    QTest::newRow("heard from the start") << false;
}

// A hang-up is a termination request unless the program was started with it
// ignored; then it stays ignored, also once the watcher has gone. The
// termination request raised after it tells when the hang-up's would have
// come.
void TstMainWindow::hangUpIgnoredFromTheStartStaysIgnored()
{
    QFETCH(bool, ignoredFromTheStart);
    std::signal(SIGHUP, ignoredFromTheStart ? SIG_IGN : SIG_DFL);
    const auto hangUpIgnored = [] {
        struct sigaction hangUp = {};
        ::sigaction(SIGHUP, nullptr, &hangUp);
        return hangUp.sa_handler == SIG_IGN;
    };
    {
        TerminationWatcher watcher;
        QCOMPARE(hangUpIgnored(), ignoredFromTheStart);
        QSignalSpy requests(&watcher, &TerminationWatcher::sig_terminationRequested);
        std::raise(SIGHUP);
        std::raise(SIGTERM);
        QTRY_COMPARE(requests.count(), ignoredFromTheStart ? 1 : 2);
    }
    QCOMPARE(hangUpIgnored(), ignoredFromTheStart);
    std::signal(SIGHUP, SIG_DFL);
}

// A start that is out counts as a test: closing asks first, and No keeps
// the test the late answer then starts.
void TstMainWindow::closeWhileStartingAsks()
{
    FakeErgometer device;
    FakeIndoorDevice indoorDevice(&device);
    connectDevice(device);
    Athlete rider;
    chooseRider(rider);
    window->on_testWindowButtonClicked();
    device.setAnswerDelay(700);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::No);
    window->testForm->findChild<QToolButton *>("startTestToolButton")->click();
    QTRY_VERIFY(indoorDevice.state().test == FakeIndoorDevice::Running);
    window->close();
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(window->isVisible());
    QTRY_VERIFY(window->testController->isRunning());
    QTest::qWait(300);
    QVERIFY(window->testController->isRunning());
    QVERIFY(window->isVisible());

    answerer.answer(QMessageBox::Yes);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 5000);
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(indoorDevice.state().test, FakeIndoorDevice::Idle);
    window->testForm->on_athleteChanged(nullptr);
}

void TstMainWindow::closeAnsweredAfterTheRideEndedCloses_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("saveAtEnd");
    QTest::addColumn<QString>("boxOnTop"); // what the box over the question says first
    QTest::newRow("workout's end") << "workout" << true << "";
    QTest::newRow("workout's end, save question") << "workout" << false
                                                  << "Do you want to save the Activity?";
    QTest::newRow("head unit's stop") << "head unit" << true << "";
    QTest::newRow("lost link") << "lost link" << true << "The connection to the Ergometer was lost";
}

// The ride ends under the close question, and is stored (or a box over the
// question is answered); Yes then still closes the window and ends the
// program.
void TstMainWindow::closeAnsweredAfterTheRideEndedCloses()
{
    QFETCH(QString, ending);
    QFETCH(bool, saveAtEnd);
    QFETCH(QString, boxOnTop);
    FakeErgometer device;
    FakeIndoorDevice indoorDevice(&device);
    connectDevice(device);
    window->settings->setExtKeyCtrlEnabled(true);
    window->settings->setSaveDataAtTestEnd(saveAtEnd);
    Athlete rider;
    chooseRider(rider);
    window->workout->setSteps({QTime(0, 0, 6)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    window->show();
    const int rows = window->activitiesModel->rowCount();
    window->on_testWindowButtonClicked();
    window->testForm->findChild<QToolButton *>("startTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->testController->isRunning(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(window->testController->elapsedSeconds() >= 1.5, 5000);

    DialogAnswerer answerer;
    QString seenOnTop;
    // A box over the question runs inside it: answered from a timer of its own.
    QTimer boxOnTopAnswerer;
    boxOnTopAnswerer.setInterval(20);
    answerer.answerWith([&](QDialog *question) {
        QVERIFY(qobject_cast<QMessageBox *>(question)->informativeText().startsWith(
            "A test is running."));
        connect(&boxOnTopAnswerer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == question || !box->isVisible())
                return;
            boxOnTopAnswerer.stop();
            seenOnTop = box->informativeText();
            box->button(saveAtEnd ? QMessageBox::Ok : QMessageBox::Yes)->click();
        });
        boxOnTopAnswerer.start();
        if (ending == "head unit")
            indoorDevice.sendKey(4);
        else if (ending == "lost link")
            device.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window->testForm->holdsRide()
                                     && (boxOnTop.isEmpty() || !seenOnTop.isEmpty()),
                                 20000);
        QCOMPARE(QApplication::activeModalWidget(), question);
        qobject_cast<QMessageBox *>(question)->button(QMessageBox::Yes)->click();
    });
    QTimer::singleShot(0, window, &QWidget::close);
    QVERIFY(runUntilTheProgramEnds(40000));
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY2(boxOnTop.isEmpty() ? seenOnTop.isEmpty() : seenOnTop.startsWith(boxOnTop),
             qPrintable(seenOnTop));
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
    window->testForm->on_athleteChanged(nullptr);
}

// A ride stored while the next test runs (the device started it under the
// save question) is selected on the activities page, which stays hidden:
// STOP and PAUSE stay in view.
void TstMainWindow::storedRideDuringTestKeepsTestPage()
{
    DialogAnswerer answerer;
    auto *pages = window->findChild<QStackedWidget *>();
    auto *table = window->activityForm->findChild<QTableView *>("activitiesTableView");
    const int rows = window->activitiesModel->rowCount();
    window->settings->setSaveDataAtTestEnd(false);
    startRideFromDevice();
    answerer.answerWith([&](QDialog *question) {
        answerAsked(0x21, 1, QByteArray(1, 2));
        QVERIFY(window->testController->isRunning());
        qobject_cast<QMessageBox *>(question)->button(QMessageBox::Yes)->click();
    });
    answerAsked(0x21, 2, QByteArray(1, 2));
    QTRY_COMPARE(window->activitiesModel->rowCount(), rows + 1);
    QVERIFY(window->testController->isRunning());
    QCOMPARE(pages->currentIndex(), int(MainWindow::TestPage));
    QVERIFY(window->findChild<QPushButton *>("testWindowButton")->isChecked());
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    answerAsked(0x21, 2, QByteArray(1, 2));
}

// In control mode 2 the settings page is reachable during a test; its link
// fields and the device's Read and Write stay closed until the test ends,
// and an address being typed as the test starts is not taken.
void TstMainWindow::settingsPageDuringTest()
{
    auto *address = window->settingsForm->findChild<QLineEdit *>("ipLineEdit");
    auto *port = window->settingsForm->findChild<QSpinBox *>("portSpinBox");
    auto *read = window->settingsForm->findChild<QPushButton *>("readPushButton");
    auto *write = window->settingsForm->findChild<QPushButton *>("writePushButton");
    window->show();
    window->settings->setSaveDataAtTestEnd(true);
    window->on_controlLoopParamResp(false, 0, 0, 0, 0, 0, 0, 0, 2);
    window->on_settingsWindowButtonClicked();
    QVERIFY(QTest::qWaitForWindowActive(window));
    address->setFocus();
    QTest::keyClicks(address, "9");
    startRideFromDevice();
    QVERIFY(window->findChild<QPushButton *>("settingsWindowButton")->isEnabled());
    window->on_settingsWindowButtonClicked();
    for (QWidget *closed : QList<QWidget *>{address, port, read, write})
        QVERIFY2(!closed->isEnabled(), qPrintable(closed->objectName()));
    QCOMPARE(window->settings->netIp(), QString("127.0.0.1"));
    QCOMPARE(address->text(), QString("127.0.0.1"));

    answerAsked(0x21, 2, QByteArray(1, 2));
    QTRY_VERIFY(!window->testForm->holdsRide());
    QVERIFY(address->isEnabled() && port->isEnabled() && read->isEnabled());
    QCOMPARE(window->settings->netIp(), QString("127.0.0.1"));
}

void TstMainWindow::libraryDialogsDuringTest_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("workout editor") << "editor";
    QTest::newRow("workout import") << "import";
    QTest::newRow("athlete dialog") << "athlete";
    QTest::newRow("athlete deleted") << "delete";
}

// A library dialog left open when a test starts: what it stores goes to the
// library only, and becomes current once the test has ended.
void TstMainWindow::libraryDialogsDuringTest()
{
    QFETCH(QString, dialog);
    DialogAnswerer answerer;
    QTemporaryDir files;
    Athlete *current = nullptr;
    connect(window->athleteForm, &AthleteForm::sig_athleteChanged, this,
            [&](Athlete *athlete) { current = athlete; });
    auto *athletesPage = window->athleteForm;
    auto *workoutsPage = window->workoutForm;
    QAbstractItemModel *athleteRows =
        athletesPage->findChild<QTableView *>("athleteTableView")->model();
    // A chosen athlete, whose record the test page holds.
    answerer.answerWith([](QDialog *edit) {
        edit->findChild<QLineEdit *>("firstNameLineEdit")->setText("First");
        edit->findChild<QLineEdit *>("lastNameLineEdit")->setText("Rider");
        QTest::mouseClick(edit->findChild<QPushButton *>("okButton"), Qt::LeftButton);
    });
    window->on_athletesWindowButtonClicked();
    QTest::mouseClick(athletesPage->findChild<QPushButton *>("addAthleteButton"), Qt::LeftButton);
    QVERIFY(current);
    window->workout->setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
    window->workout->setWorkoutName("Ramp");
    auto *athleteLabel = window->testForm->findChild<QLabel *>("athleteLabel");
    auto *workoutLabel = window->testForm->findChild<QLabel *>("workoutLabel");
    QCOMPARE(athleteLabel->text(), QString("First Rider"));
    const int athletesBefore = athleteRows->rowCount();
    const int workoutsBefore = workoutsPage->tableModel()->rowCount();

    const QString ergPath = files.filePath("other.erg");
    if (dialog == "import") {
        ErgoTestModel other;
        other.setWorkoutName("Other");
        other.setSteps({QTime(0, 2), QTime(0, 3)}, {100, 200}, {0, 0}, {0, 0}, {0.0f, 0.0f},
                       {1, 1}, {QString(), QString()});
        QVERIFY(!WorkoutErgFileExporter().exportWorkout(ergPath, &other));
    }
    const auto startTest = [&] {
        answerAsked(0x21, 1, QByteArray(1, 2));
        QVERIFY(window->testController->isRunning());
    };
    answerer.answerWith([&](QDialog *open) {
        startTest();
        if (dialog == "editor") {
            open->findChild<QLineEdit *>("testNameLineEdit")->setText("Other");
            auto *steps = qobject_cast<ErgoTestModel *>(
                open->findChild<QTableView *>("workoutTableView")->model());
            steps->insertRow(0);
            steps->setData(steps->index(0, ErgoTestModel::TimeColumn),
                           ErgoTestModel::stepDurationTime(300));
            QTest::mouseClick(open->findChild<QPushButton *>("applyButton"), Qt::LeftButton);
        } else if (dialog == "import") {
            auto *chooser = qobject_cast<QFileDialog *>(open);
            QVERIFY(chooser);
            chooser->selectNameFilter("*.erg");
            chooser->findChild<QLineEdit *>("fileNameEdit")->setText(ergPath);
            static_cast<QDialog *>(chooser)->accept();
        } else if (dialog == "delete") {
            qobject_cast<QMessageBox *>(open)->button(QMessageBox::Yes)->click();
        } else {
            open->findChild<QLineEdit *>("firstNameLineEdit")->setText("Other");
            open->findChild<QLineEdit *>("lastNameLineEdit")->setText("Rider");
            QTest::mouseClick(open->findChild<QPushButton *>("okButton"), Qt::LeftButton);
        }
    });
    Athlete *before = current;
    if (dialog == "athlete" || dialog == "delete") {
        window->on_athletesWindowButtonClicked();
        auto *table = athletesPage->findChild<QTableView *>("athleteTableView");
        if (dialog == "delete")
            table->setCurrentIndex(athleteRows->index(athletesBefore - 1, 0));
        QTest::mouseClick(athletesPage->findChild<QPushButton *>(
                              dialog == "delete" ? "deleteAthleteButton" : "addAthleteButton"),
                          Qt::LeftButton);
    } else {
        window->on_workoutWindowButtonClicked();
        QTest::mouseClick(workoutsPage->findChild<QPushButton *>(
                              dialog == "editor" ? "addAthleteButton" : "importWorkoutPushButton"),
                          Qt::LeftButton);
    }
    QTRY_VERIFY(!answerer.pending());
    QCOMPARE(answerer.seen().size(), 2);

    // Stored in the library, nothing of the test changed.
    const bool athletes = dialog == "athlete" || dialog == "delete";
    QCOMPARE(athleteRows->rowCount(),
             athletesBefore + (dialog == "athlete" ? 1 : dialog == "delete" ? -1 : 0));
    QCOMPARE(workoutsPage->tableModel()->rowCount(), workoutsBefore + (athletes ? 0 : 1));
    QCOMPARE(window->workout->workoutName(), QString("Ramp"));
    QCOMPARE(window->workout->totalDuration(), 60u);
    QCOMPARE(workoutLabel->text(), QString("Ramp"));
    QCOMPARE(current, before);
    QCOMPARE(current->firstName(), QString("First"));
    QCOMPARE(athleteLabel->text(), QString("First Rider"));

    // After the test the new one is current.
    window->settings->setSaveDataAtTestEnd(true);
    answerAsked(0x21, 2, QByteArray(1, 2));
    QTRY_VERIFY(!window->testForm->holdsRide());
    if (athletes) {
        QCOMPARE(athleteLabel->text(), QString(dialog == "delete" ? "---" : "Other Rider"));
        QCOMPARE(window->workout->workoutName(), QString("Ramp"));
    } else {
        QCOMPARE(window->workout->workoutName(), QString("Other"));
        QCOMPARE(workoutLabel->text(), QString("Other"));
        QCOMPARE(athleteLabel->text(), QString("First Rider"));
    }
}

// The link lost during a test: the rider is told once, and the ride is kept.
void TstMainWindow::lostLinkIsTold()
{
    FakeErgometer device;
    FakeIndoorDevice indoorDevice(&device);
    connectDevice(device);
    Athlete rider;
    chooseRider(rider);
    window->settings->setSaveDataAtTestEnd(true);
    const int rows = window->activitiesModel->rowCount();
    window->on_testWindowButtonClicked();
    window->testForm->findChild<QToolButton *>("startTestToolButton")->click();
    QTRY_VERIFY(window->testController->isRunning());
    QTest::qWait(1500);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Ok);
    device.stop();
    QTRY_COMPARE(window->findChild<QLabel *>("networkLabel")->text(),
                 QString("Network not connected"));
    window->testForm->findChild<QToolButton *>("stopTestToolButton")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window->testForm->holdsRide() && !answerer.pending(), 5000);
    QCOMPARE(answerer.seen().size(), 1);
    QVERIFY(answerer.seen().first().informativeText.startsWith(
        "The connection to the Ergometer was lost"));
    QCOMPARE(window->activitiesModel->rowCount(), rows + 1);
    window->testForm->on_athleteChanged(nullptr);
}

// The device deletes the file and the link goes before its answer: once the
// program has connected again, the list it reads settles the delete, and
// the page and the log page name the file.
void TstMainWindow::lostDeleteSettledOnceReconnected()
{
    constexpr uint32_t key = 1000000000u;
    const QString name = FileTransfer::deviceFileName(key);
    const QString other = FileTransfer::deviceFileName(key + 1);
    FakeErgometer device;
    FakeFileStore store(&device);
    store.setFile(key, FakeFileStore::fitActivityBlob(key, 10));
    store.setFile(key + 1, FakeFileStore::fitActivityBlob(key + 1, 10));
    connectDevice(device);
    window->on_fileTransferWindowButtonClicked();
    auto *files = window->fileTransferForm->findChild<QListWidget *>("fileListWidget");
    QTest::mouseClick(window->fileTransferForm->findChild<QPushButton *>("getFileListButton"),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(files->count(), 2, 10000);
    files->setCurrentItem(files->findItems(name, Qt::MatchExactly).value(0));
    QVERIFY(files->currentItem());

    device.dropLinkOn(0xEA, FakeErgometer::LinkLoss::AfterCarriedOut);
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    QTest::mouseClick(window->fileTransferForm->findChild<QPushButton *>("deleteFilePushButton"),
                      Qt::LeftButton);
    const QString done = FileTransfer::resultText(FileTransfer::DeleteDoneResult, name);
    auto *status = window->fileTransferForm->findChild<QLabel *>("statusLabel");
    // The link's supervision connects again within its 3 s period.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), done, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(files->count(), 1, 10000);
    QCOMPARE(files->item(0)->text(), other);
    QVERIFY(!store.files().contains(key));
    const QString lost = FileTransfer::resultText(FileTransfer::DeleteUnansweredResult, name);
    auto *log = window->findChild<QListWidget *>("logListWidget");
    const auto logged = [log](const QString &line) {
        return !log->findItems(": " + line, Qt::MatchEndsWith).isEmpty();
    };
    QVERIFY(logged(lost));
    QVERIFY(logged(done));
}

void TstMainWindow::fileDialogsOpenWhereFilesStay_data()
{
    QTest::addColumn<QString>("pageButton");
    QTest::addColumn<QString>("dialogButton");
    QTest::addColumn<bool>("documentsFolder"); // false: the user has none
    QTest::newRow("workout import") << "workoutButton" << "importWorkoutPushButton" << true;
    QTest::newRow("workout import, no documents folder")
        << "workoutButton" << "importWorkoutPushButton" << false;
    QTest::newRow("workout export") << "workoutButton" << "exportWorkoutPushButton" << true;
    QTest::newRow("activity import") << "activitiesWindowButton" << "importActivityButton" << true;
    QTest::newRow("firmware upload") << "fileTransferButton" << "uploadFilePushButton" << true;
}

// A file dialog opens where the user's files stay, never in the working
// directory: a file saved there would land in whatever folder the program
// was started from.
void TstMainWindow::fileDialogsOpenWhereFilesStay()
{
    QFETCH(QString, pageButton);
    QFETCH(QString, dialogButton);
    QFETCH(bool, documentsFolder);
    const QString folder = documentsFolderMade(documentsFolder);
    QVERIFY(!folder.isEmpty());
    QTemporaryDir elsewhere;
    const QString startedIn = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::mouseClick(window->findChild<QPushButton *>(pageButton), Qt::LeftButton);
    if (dialogButton == "exportWorkoutPushButton") {
        auto kept = std::make_unique<ErgoTestModel>();
        kept->setWorkoutName("Kept");
        kept->setSteps({QTime(0, 1)}, {150}, {90}, {0}, {0.0f}, {1}, {QString()});
        uint32_t id = 0;
        QVERIFY(!window->workoutForm->tableModel()->addWorkout(kept.get(), &id));
        auto *table = window->workoutForm->findChild<QTableView *>("workoutTableView");
        const QModelIndex row = table->model()->index(table->model()->rowCount() - 1, 1);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(row).center());
        QVERIFY(table->currentIndex().isValid());
    }
    DialogAnswerer answerer;
    QString openedIn;
    answerer.answerWith([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        openedIn = files->directory().absolutePath();
    });
    auto *button = window->findChild<QPushButton *>(dialogButton);
    QVERIFY2(button, qPrintable(dialogButton));
    button->click();
    QVERIFY(QDir::setCurrent(startedIn));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(openedIn, folder);
    QVERIFY(documentsFolderRemoved());
}

ZAV_TEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
