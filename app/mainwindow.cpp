#include "app/mainwindow.h"

#include "app/buildinfo.h"
#include "app/qsimpleupdater.h"
#include "link/networkinterface.h"
#include "link/scmdevinfo.h"
#include "link/scmfiletransfer.h"
#include "link/scmindoor.h"
#include "link/scmplaintext.h"
#include "link/scmsysctl.h"
#include "link/sctransport.h"
#include "screens/common/errorbox.h"
#include "screens/common/formtextwidths.h"
#include "screens/common/messagebox.h"
#include "screens/common/messageboxspacer.h"
#include "screens/device/filetransferform.h"
#include "screens/device/logform.h"
#include "screens/device/mymessagehandler.h"
#include "screens/device/settingsform.h"
#include "screens/device/testform.h"
#include "screens/library/activityform.h"
#include "screens/library/analysisform.h"
#include "screens/library/athleteform.h"
#include "screens/library/landingpageform.h"
#include "screens/library/workoutform.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "training/athlete.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDebug>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>

namespace {
const char *const kStatusLabelStyle = "QLabel {background: transparent; color:black; border: none;}";
} // namespace

// The resources sit in a static library; nothing would pull them in otherwise.
// (Q_INIT_RESOURCE must be used outside any namespace.)
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

MainWindow::MainWindow(QWidget *parent, QApplication *application)
    : QMainWindow(parent), ui(new Ui::MainWindow), app(application)
{
    startupClock.start();
    initResources();
    ui->setupUi(this);
    setWindowTitle("ZAV Ergometer Software");
    applyStyleSheet();
    updater = QSimpleUpdater::getInstance();
    QThread::currentThread()->setPriority(QThread::HighPriority);

    connectHeader();
    createStatusBarLabels();
    markStartupStep("window frame and style sheet");
    createLink();
    createDataLayer();
    markStartupStep("link and data layer");
    createPages();
    markStartupStep("pages");

    connect(settings, &AppSettings::sig_setNetIp, networkInterface, &NetworkInterface::on_setNetIp);
    connect(settings, &AppSettings::sig_setNetPort, networkInterface,
            &NetworkInterface::on_setNetPort);
    connect(networkInterface, &NetworkInterface::sig_netConnected, this,
            &MainWindow::on_netConnected);
    connect(networkInterface, &NetworkInterface::sig_netDisconnected, this,
            &MainWindow::on_netDisconnected);
    // A test whose link is lost ends on the program's side at its stop; the
    // rider is told so.
    connect(networkInterface, &NetworkInterface::sig_netDisconnected, testController,
            &TestController::on_linkLost);
    on_netDisconnected();
    connectPages();

    messageHandler = MyMessageHandler::instance();
    connect(messageHandler, &MyMessageHandler::sig_qtMsg, logForm, &LogForm::on_logString);

    // The landing page fills the window until a page is opened.
    ui->headerWidget->hide();
    connectLandingPage();

    markStartupStep("connections");

    // Every listener is connected now, so each receives its first value here.
    settings->loadSettings();
    markStartupStep("settings load with databases and tables");

    FormTextWidths::fit(this);

    resize(QGuiApplication::primaryScreen()->availableGeometry().size());
    showMaximized();
    startUpdateCheck();
    markStartupStep("window shown, update check");
}

void MainWindow::markStartupStep(const char *name)
{
    startupTimes.append({name, startupClock.nsecsElapsed() / 1e6});
    startupClock.restart();
}

MainWindow::~MainWindow()
{
    delete ui;
}

void MainWindow::applyStyleSheet()
{
    QFile styleFile(":/style/stylesheets/styleSheet.css");
    QString styleSheet;
    if (styleFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        styleSheet = QString::fromUtf8(styleFile.readAll());
        styleFile.close();
    }
    if (app)
        app->setStyleSheet(styleSheet);
}

void MainWindow::connectHeader()
{
    connect(ui->athletesButton, &QPushButton::clicked, this,
            &MainWindow::on_athletesWindowButtonClicked);
    connect(ui->workoutButton, &QPushButton::clicked, this,
            &MainWindow::on_workoutWindowButtonClicked);
    connect(ui->testWindowButton, &QPushButton::clicked, this,
            &MainWindow::on_testWindowButtonClicked);
    connect(ui->activitiesWindowButton, &QPushButton::clicked, this,
            &MainWindow::on_activitiesWindowButtonClicked);
    connect(ui->settingsWindowButton, &QPushButton::clicked, this,
            &MainWindow::on_settingsWindowButtonClicked);
    connect(ui->fileTransferButton, &QPushButton::clicked, this,
            &MainWindow::on_fileTransferWindowButtonClicked);
    connect(ui->logWindowButton, &QPushButton::clicked, this,
            &MainWindow::on_logWindowButtonClicked);
    connect(ui->actionRestore_to_Factory_Settings, &QAction::triggered, this,
            &MainWindow::on_actionRestoreToFactoryDefaultsTriggered);
    connect(ui->actionAbout_this_Software, &QAction::triggered, this,
            &MainWindow::on_actionAboutThisSoftwareTriggered);
}

void MainWindow::createStatusBarLabels()
{
    ledLabel = new QLabel;
    ledLabel->setObjectName("ledLabel");
    networkLabel = new QLabel;
    networkLabel->setObjectName("networkLabel");
    versionLabel = new QLabel(BuildInfo::statusBarText());
    versionLabel->setObjectName("versionLabel");
    versionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *label : {ledLabel, networkLabel, versionLabel})
        label->setStyleSheet(kStatusLabelStyle);
    ui->statusBar->addWidget(ledLabel, 0);
    ui->statusBar->addWidget(networkLabel, 1);
    ui->statusBar->addWidget(versionLabel, 2);
}

void MainWindow::createLink()
{
    // The link lives for the whole process, without a Qt parent.
    networkInterface = new NetworkInterface;
    transport = new ScTransport(ScTransport::kFrameKindPlain, 0);
    connect(transport, &ScTransport::sig_writeToDevice, networkInterface,
            &NetworkInterface::on_writeData);
    connect(networkInterface, &NetworkInterface::sig_dataReceived, transport,
            &ScTransport::on_dataReceived);

    fileTransfer = new ScmFileTransfer;
    indoor = new ScmIndoor;
    sysCtl = new ScmSysCtl;
    plainText = new ScmPlainText;
    devInfo = new ScmDevInfo;
    // Every module hears every frame and keeps its own message ids; only the
    // file-transfer, indoor-control and device-information modules send.
    connect(fileTransfer, &ScmFileTransfer::sig_encodeFrame, transport, &ScTransport::on_encodeFrame);
    connect(transport, &ScTransport::sig_frameReceived, fileTransfer,
            &ScmFileTransfer::on_frameReceived);
    connect(indoor, &ScmIndoor::sig_encodeFrame, transport, &ScTransport::on_encodeFrame);
    connect(transport, &ScTransport::sig_frameReceived, indoor, &ScmIndoor::on_frameReceived);
    connect(transport, &ScTransport::sig_frameReceived, sysCtl, &ScmSysCtl::on_frameReceived);
    connect(transport, &ScTransport::sig_frameReceived, plainText, &ScmPlainText::on_frameReceived);
    connect(devInfo, &ScmDevInfo::sig_encodeFrame, transport, &ScTransport::on_encodeFrame);
    connect(transport, &ScTransport::sig_frameReceived, devInfo, &ScmDevInfo::on_frameReceived);
    // A transfer under way ends at once when the link goes down; a delete
    // the link lost is settled by the list read once it is up again.
    connect(networkInterface, &NetworkInterface::sig_netDisconnected, fileTransfer,
            &ScmFileTransfer::on_netDisconnected);
    connect(networkInterface, &NetworkInterface::sig_netConnected, fileTransfer,
            &ScmFileTransfer::on_netConnected);
}

void MainWindow::createDataLayer()
{
    settings = new AppSettings(this);
    database = new AppDatabase(this, settings);
    // A library that cannot be opened is named with the reason, from the
    // event loop: at start the window shows first.
    connect(database, &AppDatabase::sig_dbUnavailable, this, [this](const QString &reason) {
        openFromEventLoop(this, [reason] { showWarningBox(reason); });
    });
    // The shared current workout has no parent: the test page owns its end.
    workout = new ErgoTestModel;
    // Both tables live for the process; each loads itself when the databases open.
    activitiesModel = new ActivitiesTableModel(database);
    analysisModel = new AnalysisTableModel(database);
    testController = new TestController(this, workout, indoor);
    // The refusal box waits for the event loop, never opening inside frame delivery.
    connect(testController, &TestController::sig_startRefused, testController, &showErrorBoxQueued);
    connect(testController, &TestController::sig_startTest, this, &MainWindow::on_startTest);
    connect(testController, &TestController::sig_stopTest, this, &MainWindow::on_stopTest);
    connect(indoor, &ScmIndoor::sig_controlLoopParamResp, this,
            &MainWindow::on_controlLoopParamResp);
}

void MainWindow::createPages()
{
    QWidget *host = ui->presentationWidget;
    // Created in this order, each given its collaborators.
    landingPage = new LandingPageForm(host);

    athleteForm = new AthleteForm(host, database);

    settingsForm = new SettingsForm(host, settings, indoor, devInfo);

    testForm = new TestForm(host, workout, settings, indoor, testController, activitiesModel);
    // Queued: the close must not run inside the close event that asked for it.
    connect(testForm, &TestForm::sig_readyToClose, this, &QWidget::close, Qt::QueuedConnection);

    workoutForm = new WorkoutForm(host, workout, database, settings);

    logForm = new LogForm(host);

    fileTransferForm = new FileTransferForm(host, fileTransfer, sysCtl);

    activityForm = new ActivityForm(host, activitiesModel, settings);

    analysisForm = new AnalysisForm(host, analysisModel, settings);

    // Stacked in page-index order.
    pages = new QStackedWidget;
    const QList<QWidget *> stacked = {landingPage, athleteForm, workoutForm, testForm,
                                      activityForm, fileTransferForm, settingsForm,
                                      logForm, analysisForm};
    for (QWidget *page : stacked)
        pages->addWidget(page);
    for (int index = 0; index < PageCount; ++index)
        pages->setCurrentIndex(index);
    pages->setCurrentIndex(LandingPage);

    pageLayout = new QGridLayout(host);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(pages, 0, 0);
}

void MainWindow::connectPages()
{
    connect(fileTransferForm, &FileTransferForm::sig_log, logForm, &LogForm::on_logString);
    connect(athleteForm, &AthleteForm::sig_athleteChanged, testForm, &TestForm::on_athleteChanged);
    connect(athleteForm, &AthleteForm::sig_nextPage, this,
            &MainWindow::on_workoutWindowButtonClicked);
    connect(activityForm, &ActivityForm::sig_onActivityDoubleClicked, this,
            &MainWindow::on_activityDoubleClicked);
    connect(workoutForm, &WorkoutForm::sig_nextPage, this,
            &MainWindow::on_testWindowButtonClicked);
    connect(testForm, &TestForm::sig_onActivityInserted, this, &MainWindow::on_ActivityInserted);
    // Every unit has the same address: values read before a drop may be another device's.
    connect(networkInterface, &NetworkInterface::sig_netConnected, settingsForm,
            &SettingsForm::on_netConnected);
    connect(networkInterface, &NetworkInterface::sig_netDisconnected, settingsForm,
            &SettingsForm::on_netDisconnected);
}

void MainWindow::connectLandingPage()
{
    connect(landingPage, &LandingPageForm::sig_enterAthleteWindow, this,
            &MainWindow::on_athletesWindowButtonClicked);
    connect(landingPage, &LandingPageForm::sig_enterWorkoutWindow, this,
            &MainWindow::on_workoutWindowButtonClicked);
    connect(landingPage, &LandingPageForm::sig_enterTestWindow, this,
            &MainWindow::on_testWindowButtonClicked);
    connect(landingPage, &LandingPageForm::sig_enterFileTransferWindow, this,
            &MainWindow::on_fileTransferWindowButtonClicked);
    connect(landingPage, &LandingPageForm::sig_enterSettingsWindow, this,
            &MainWindow::on_settingsWindowButtonClicked);
    connect(landingPage, &LandingPageForm::sig_enterActivitiesWindow, this,
            &MainWindow::on_activitiesWindowButtonClicked);
}

QList<QPushButton *> MainWindow::headerButtons() const
{
    return {ui->athletesButton,         ui->workoutButton,      ui->testWindowButton,
            ui->activitiesWindowButton, ui->fileTransferButton, ui->settingsWindowButton,
            ui->logWindowButton};
}

QPushButton *MainWindow::headerButtonFor(int index) const
{
    switch (index) {
    case AthletesPage:
        return ui->athletesButton;
    case WorkoutsPage:
        return ui->workoutButton;
    case TestPage:
        return ui->testWindowButton;
    case ActivitiesPage:
    case AnalysisPage:
        return ui->activitiesWindowButton;
    case FileTransferPage:
        return ui->fileTransferButton;
    case SettingsPage:
        return ui->settingsWindowButton;
    case LogPage:
        return ui->logWindowButton;
    default:
        return nullptr;
    }
}

void MainWindow::showPage(int index, const std::function<void()> &afterPageChange)
{
    ui->headerWidget->setVisible(true);
    pages->setCurrentIndex(index);
    if (afterPageChange)
        afterPageChange();
    QPushButton *current = headerButtonFor(index);
    for (QPushButton *button : headerButtons())
        button->setChecked(button == current);
}

void MainWindow::on_netConnected()
{
    if (!ledLabel || !networkLabel)
        return;
    // A device that left the link to be dropped for its silence is not in
    // use until it answers again.
    const bool answering = !networkInterface->isDeviceSilent();
    ledLabel->setPixmap(
        QPixmap(answering ? ":/res/icons/led_green.png" : ":/res/icons/led_red.png"));
    networkLabel->setText(answering ? "Network connected"
                                    : "Network connected, Ergometer not answering");
}

void MainWindow::on_netDisconnected()
{
    if (!ledLabel || !networkLabel)
        return;
    ledLabel->setPixmap(QPixmap(":/res/icons/led_red.png"));
    networkLabel->setText("Network not connected");
}

void MainWindow::on_athletesWindowButtonClicked()
{
    showPage(AthletesPage);
}

void MainWindow::on_workoutWindowButtonClicked()
{
    showPage(WorkoutsPage);
}

void MainWindow::on_testWindowButtonClicked()
{
    showTestPage();
    // During a test the reads could crowd out the stop, and the reset would
    // lose the test's end.
    if (testForm->testRunsOrStarts())
        return;
    testController->resetTest();
    indoor->slopeGetReq();
    indoor->zeroOffsetGetReq();
}

// However it is opened, the test page shown is the polling one.
void MainWindow::showTestPage()
{
    showPage(TestPage, [this] { testForm->setActive(true); });
}

void MainWindow::on_activitiesWindowButtonClicked()
{
    showPage(ActivitiesPage);
}

void MainWindow::on_settingsWindowButtonClicked()
{
    showPage(SettingsPage);
    // During a test the reads could crowd the send queue and push out the stop.
    if (testInProgress)
        return;
    // The Ergometer tab fills itself from the answers.
    settingsForm->readDeviceParameters();
}

void MainWindow::on_fileTransferWindowButtonClicked()
{
    // The only page that switches the live polling off: transfers need the link.
    showPage(FileTransferPage, [this] { testForm->setActive(false); });
}

void MainWindow::on_logWindowButtonClicked()
{
    showPage(LogPage);
}

void MainWindow::startUpdateCheck()
{
    const QString url = BuildInfo::updateCheckUrl();
    connect(updater, &QSimpleUpdater::checkingFinished, this, &MainWindow::on_updateCheckFinished);
    updater->setModuleVersion(url, BuildInfo::versionText());
    updater->setNotifyOnFinish(url, false);
    updater->setNotifyOnUpdate(url, true);
    updater->setDownloaderEnabled(url, true);
    updater->checkForUpdates(url);
}

void MainWindow::setTestLocked(bool locked)
{
    testInProgress = locked;
    for (QPushButton *button : {ui->athletesButton, ui->workoutButton, ui->fileTransferButton,
                                ui->activitiesWindowButton})
        button->setEnabled(!locked);
    // In control mode 2 the settings stay reachable during a test.
    ui->settingsWindowButton->setEnabled(!locked || controlModeTwo);
    // The default address would drop the link, and the stop would never reach the brake.
    ui->actionRestore_to_Factory_Settings->setEnabled(!locked);
    // An update question waits until the ride is over.
    updater->setQuestionHeldBack(locked);
    // Dialogs left open over the library pages must not change the test's
    // workout or athlete, nor the settings page its link.
    workoutForm->setTestRunning(locked);
    athleteForm->setTestRunning(locked);
    settingsForm->setTestRunning(locked);
}

void MainWindow::on_startTest()
{
    setTestLocked(true);
    // A start from the head unit or the device can come while any page shows;
    // no locked page may stay usable during the ride.
    if (pages->currentIndex() != TestPage || !testForm->isActive())
        showTestPage();
}

void MainWindow::on_stopTest()
{
    setTestLocked(false);
}

void MainWindow::on_controlLoopParamResp(bool, double, double, double, double, uint8_t, uint8_t,
                                         uint8_t, uint8_t ctrlMode)
{
    // A time-out carries mode 0, so it clears the flag too.
    controlModeTwo = ctrlMode == 2;
}

void MainWindow::on_actionAboutThisSoftwareTriggered()
{
    QMessageBox box;
    box.setText("ZAV Ergometer Software");
    box.setInformativeText("Software version: " + BuildInfo::versionText() + "\n" + "Build date: "
                           + BuildInfo::buildDate().toString("dd.MM.yyyy") + "\n"
                           + "Qt Version: " + QString::fromLatin1(qVersion()));
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setIcon(QMessageBox::Information);
    addMessageBoxSpacer(&box);
    box.exec();
}

void MainWindow::on_actionRestoreToFactoryDefaultsTriggered()
{
    QMessageBox box;
    box.setText("Warning");
    box.setInformativeText("Do you really want to revert your settings to defaults?");
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setIcon(QMessageBox::Warning);
    addMessageBoxSpacer(&box);
    if (box.exec() == QMessageBox::Yes)
        settings->resetToDefaults();
}

void MainWindow::on_updateCheckFinished(QString str)
{
    qDebug() << str;
}

void MainWindow::on_activityDoubleClicked(FitActivityModel *activity)
{
    showPage(AnalysisPage);
    analysisForm->setActivity(activity);
}

void MainWindow::on_ActivityInserted(uint32_t id)
{
    // A ride stored while the next test runs is only selected: STOP and
    // PAUSE stay in view.
    if (!testForm->testRunsOrStarts())
        showPage(ActivitiesPage);
    activityForm->selectActivityById(id);
}

void MainWindow::on_terminationRequested()
{
    terminating = true;
    // The ride first: a save question open now is answered with Yes.
    finishRidesForClose();
    closeOpenDialogs();
    // Queued: a close under the event loop of a box that is ending is dropped.
    QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::finishRidesForClose()
{
    if (closingAfterRide || !testForm->holdsRide())
        return;
    closingAfterRide = true;
    testForm->finishForClose();
}

// Every box and dialog ends as if cancelled; left open, one would keep the
// program running after its window closed.
void MainWindow::closeOpenDialogs()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible())
            dialog->reject();
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A start that is out counts as a test: its answer may begin one.
    if (testForm->holdsRide() && !closingAfterRide && !terminating && testForm->testRunsOrStarts()) {
        const bool stop = askQuestion(QStringLiteral(
            "A test is running.\nDo you want to stop it, save the Activity and close the "
            "program?"));
        // A termination request under the question has taken the close over.
        if (!stop || closingAfterRide) {
            event->ignore();
            return;
        }
    }
    // Also once the ride ended and was stored while the question was open
    // (the workout's end, the head unit, a lost link): nothing is left to
    // wait for.
    if (!testForm->holdsRide()) {
        // A box opened since the request would keep the program running.
        if (terminating)
            closeOpenDialogs();
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    finishRidesForClose();
}
