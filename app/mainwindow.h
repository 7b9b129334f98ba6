/*
 * Declares the main window, which builds the whole program in its constructor. It creates the
 * device link first, then the data layer (settings, databases, the shared workout, the table
 * models and the test controller), then the pages. It connects them and loads the settings last,
 * so every listener gets its first values. Pages are switched through showPage. A test reported by
 * the test controller locks navigation through setTestLocked. Closing is coordinated by the
 * terminating and closingAfterRide flags together with the test form's held ride, so the window
 * only closes once no ride is left to store.
 */
#pragma once

#include "training/fitactivitymodel.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <cstdint>
#include <functional>

class QApplication;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QSimpleUpdater;
class ActivitiesTableModel;
class ActivityForm;
class AnalysisForm;
class AnalysisTableModel;
class AppDatabase;
class ErgoTestModel;
class TestController;
class WorkoutForm;
class TestForm;
class AppSettings;
class FileTransferForm;
class AthleteForm;
class LandingPageForm;
class LogForm;
class MyMessageHandler;
class NetworkInterface;
class ScTransport;
class ScmDevInfo;
class ScmFileTransfer;
class ScmIndoor;
class ScmPlainText;
class ScmSysCtl;
class SettingsForm;

namespace Ui {
class MainWindow;
}

// The one window: header with the page buttons, the page stack, menus and
// the status bar. Its constructor builds and connects the whole system.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The order must match the order in which createPages adds the pages to the stack, because the
    // stack index is used directly. PageCount is the loop bound that makes each page current once
    // at construction.
    enum PageIndex {
        LandingPage = 0,
        AthletesPage,
        WorkoutsPage,
        TestPage,
        ActivitiesPage,
        FileTransferPage,
        SettingsPage,
        LogPage,
        AnalysisPage,
        PageCount
    };

    // app may be null; applyStyleSheet then leaves the style sheet unset.
    MainWindow(QWidget *parent, QApplication *app);
    ~MainWindow() override;

    // How long each part of the construction took, for the start-up benchmark.
    struct StartupStep {
        const char *name;
        double milliseconds;
    };
    // Each step's time runs from the previous mark, since markStartupStep restarts the clock after
    // recording.
    const QList<StartupStep> &startupSteps() const { return startupTimes; }

public slots:
    void on_netConnected();
    void on_netDisconnected();
    void on_athletesWindowButtonClicked();
    void on_workoutWindowButtonClicked();
    void on_testWindowButtonClicked();
    void on_activitiesWindowButtonClicked();
    void on_settingsWindowButtonClicked();
    void on_fileTransferWindowButtonClicked();
    void on_logWindowButtonClicked();
    void on_actionRestoreToFactoryDefaultsTriggered();
    void on_actionAboutThisSoftwareTriggered();
    void on_startTest();
    void on_stopTest();
    // Only ctrlMode is read: mode 2 keeps the settings button enabled while a test runs.
    void on_controlLoopParamResp(bool reqTimeout, double ka, double kb, double kc, double sf,
                                 uint8_t speedIdx, uint8_t powerIdx, uint8_t gain,
                                 uint8_t ctrlMode);
    void on_updateCheckFinished(QString str);
    void on_activityDoubleClicked(FitActivityModel *activity);
    void on_ActivityInserted(uint32_t id);
    // A termination request closes like the window's close button, but
    // without asking: a running test is stopped and its ride stored first.
    void on_terminationRequested();

protected:
    // During a test the window asks, then closes once the ride is stored.
    void closeEvent(QCloseEvent *event) override;

private:
    void applyStyleSheet();
    void connectHeader();
    void createStatusBarLabels();
    void createLink();
    void createDataLayer();
    void createPages();
    void startUpdateCheck();
    void setTestLocked(bool locked);
    void connectPages();
    void markStartupStep(const char *name);
    void connectLandingPage();
    // afterPageChange runs after the stack has switched but before the header buttons are
    // rechecked.
    void showPage(int index, const std::function<void()> &afterPageChange = {});
    void showTestPage();
    void finishRidesForClose();
    void closeOpenDialogs();
    QList<QPushButton *> headerButtons() const;
    // Returns null for LandingPage or any unknown index, so showPage then leaves every header
    // button unchecked; ActivitiesPage and AnalysisPage share one button.
    QPushButton *headerButtonFor(int index) const;

    Ui::MainWindow *ui = nullptr;
    QSimpleUpdater *updater = nullptr;
    QLabel *ledLabel = nullptr;
    QLabel *networkLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QGridLayout *pageLayout = nullptr;
    QStackedWidget *pages = nullptr;
    LandingPageForm *landingPage = nullptr;
    AthleteForm *athleteForm = nullptr;
    LogForm *logForm = nullptr;
    FileTransferForm *fileTransferForm = nullptr;
    SettingsForm *settingsForm = nullptr;
    WorkoutForm *workoutForm = nullptr;
    ActivityForm *activityForm = nullptr;
    AnalysisForm *analysisForm = nullptr;
    TestForm *testForm = nullptr;
    QApplication *app = nullptr;
    NetworkInterface *networkInterface = nullptr;
    ScTransport *transport = nullptr;
    ScmFileTransfer *fileTransfer = nullptr;
    ScmIndoor *indoor = nullptr;
    ScmSysCtl *sysCtl = nullptr;
    ScmPlainText *plainText = nullptr;
    ScmDevInfo *devInfo = nullptr;
    AppSettings *settings = nullptr;
    AppDatabase *database = nullptr;
    ErgoTestModel *workout = nullptr;
    ActivitiesTableModel *activitiesModel = nullptr;
    AnalysisTableModel *analysisModel = nullptr;
    TestController *testController = nullptr;
    MyMessageHandler *messageHandler = nullptr;
    // Updated by every control-loop answer; read only by setTestLocked.
    bool controlModeTwo = false;
    QElapsedTimer startupClock;
    QList<StartupStep> startupTimes;
    // Set only through setTestLocked; while true, opening the settings page skips the device
    // reads.
    bool testInProgress = false;
    // Set by on_terminationRequested and never cleared; closeEvent then skips its question and
    // rejects any dialog opened since.
    bool terminating = false;
    // Set once finishRidesForClose has asked the test form to finish, so the finish is requested
    // only once and closeEvent sees that a termination took over its question.
    bool closingAfterRide = false;

    friend class TstMainWindow;
};
