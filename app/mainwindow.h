#pragma once

#include <QMainWindow>
#include <functional>

class QApplication;
class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class ActivitiesTableModel;
class AnalysisTableModel;
class AppDatabase;
class ErgoTestModel;
class TestController;
class TestForm;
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
    void showPage(int index, const std::function<void()> &afterPageChange = {});
    QList<QPushButton *> headerButtons() const;
    QPushButton *headerButtonFor(int index) const;

    Ui::MainWindow *ui = nullptr;
    QLabel *ledLabel = nullptr;
    QLabel *networkLabel = nullptr;
    QLabel *versionLabel = nullptr;
    QGridLayout *pageLayout = nullptr;
    QStackedWidget *pages = nullptr;
    LogForm *logForm = nullptr;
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
    bool terminating = false;
    bool closingAfterRide = false;

    friend class TstMainWindow;
};
