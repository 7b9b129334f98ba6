#pragma once

#include "training/fitactivitymodel.h"

#include <QMainWindow>
#include <cstdint>

class QApplication;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class ActivitiesTableModel;
class ActivityForm;
class AnalysisForm;
class AnalysisTableModel;
class AppDatabase;
class ErgoTestModel;
class TestController;
class AppSettings;
class LogForm;
class MyMessageHandler;
class NetworkInterface;
class ScTransport;
class ScmDevInfo;
class ScmFileTransfer;
class ScmIndoor;
class ScmPlainText;
class ScmSysCtl;

namespace Ui {
class MainWindow;
}

// The one window: header with the page buttons, the page stack, menus and
// the status bar. Its constructor builds and connects the whole system.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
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

    MainWindow(QWidget *parent, QApplication *app);
    ~MainWindow() override;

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
    void on_activityDoubleClicked(FitActivityModel *activity);
    void on_ActivityInserted(uint32_t id);

private:
    void applyStyleSheet();
    void connectHeader();
    void createStatusBarLabels();
    void createLink();
    void createDataLayer();
    void createPages();
    void showPage(int index);
    QList<QPushButton *> headerButtons() const;
    QPushButton *headerButtonFor(int index) const;

    Ui::MainWindow *ui = nullptr;
    QLabel *ledLabel = nullptr;
    QLabel *networkLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QGridLayout *pageLayout = nullptr;
    QStackedWidget *pages = nullptr;
    LogForm *logForm = nullptr;
    ActivityForm *activityForm = nullptr;
    AnalysisForm *analysisForm = nullptr;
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
};
