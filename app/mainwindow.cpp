#include "app/mainwindow.h"

#include "app/buildinfo.h"
#include "link/networkinterface.h"
#include "link/scmdevinfo.h"
#include "link/scmfiletransfer.h"
#include "link/scmindoor.h"
#include "link/scmplaintext.h"
#include "link/scmsysctl.h"
#include "link/sctransport.h"
#include "storage/activitiestablemodel.h"
#include "storage/analysistablemodel.h"
#include "storage/appdatabase.h"
#include "storage/appsettings.h"
#include "training/ergotestmodel.h"
#include "training/testcontroller.h"
#include "screens/device/errorbox.h"
#include "screens/device/logform.h"
#include "screens/device/messagebox.h"
#include "screens/device/mymessagehandler.h"
#include "screens/device/testform.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>

namespace {
const char *const kStatusLabelStyle = "QLabel {background: transparent; color:black; border: none;}";

// Stands in for a page whose screen is not part of this build yet, so the
// page indices stay those of the finished program.
QWidget *placeholderPage(QWidget *parent, const QString &name)
{
    auto *page = new QWidget(parent);
    auto *layout = new QGridLayout(page);
    auto *label = new QLabel(name, page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, 0);
    return page;
}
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
    initResources();
    ui->setupUi(this);
    setWindowTitle("ZAV Ergometer Software");
    applyStyleSheet();
    QThread::currentThread()->setPriority(QThread::HighPriority);

    connectHeader();
    createStatusBarLabels();
    createLink();
    createDataLayer();
    createPages();

    connect(settings, &AppSettings::sig_setNetIp, networkInterface, &NetworkInterface::on_setNetIp);
    connect(settings, &AppSettings::sig_setNetPort, networkInterface,
            &NetworkInterface::on_setNetPort);
    connect(networkInterface, &NetworkInterface::sig_netConnected, this,
            &MainWindow::on_netConnected);
    connect(networkInterface, &NetworkInterface::sig_netDisconnected, this,
            &MainWindow::on_netDisconnected);
    on_netDisconnected();

    messageHandler = MyMessageHandler::instance();
    connect(messageHandler, &MyMessageHandler::sig_qtMsg, logForm, &LogForm::on_logString);

    // Every listener is connected now, so each receives its first value here.
    settings->loadSettings();

    resize(QGuiApplication::primaryScreen()->availableGeometry().size());
    showMaximized();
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
}

void MainWindow::createDataLayer()
{
    settings = new AppSettings(this);
    database = new AppDatabase(this, settings);
    // The shared current workout has no parent: the test page owns its end.
    workout = new ErgoTestModel;
    // Both tables live for the process; each loads itself when the databases open.
    activitiesModel = new ActivitiesTableModel(database);
    analysisModel = new AnalysisTableModel(database);
    testController = new TestController(this, workout, indoor);
    // The refusal box waits for the event loop, never opening inside frame delivery.
    connect(testController, &TestController::sig_startRefused, testController, &showErrorBoxQueued);
}

void MainWindow::createPages()
{
    QWidget *host = ui->presentationWidget;
    // Created in this order, each given its collaborators.
    QWidget *landingPage = placeholderPage(host, "Welcome");

    QWidget *athletesPage = placeholderPage(host, "Athletes");

    QWidget *settingsPage = placeholderPage(host, "Settings");

    testForm = new TestForm(host, workout, settings, indoor, testController, activitiesModel);
    QWidget *testPage = testForm;
    // Queued: the close must not run inside the close event that asked for it.
    connect(testForm, &TestForm::sig_readyToClose, this, &QWidget::close, Qt::QueuedConnection);

    QWidget *workoutsPage = placeholderPage(host, "Workouts");

    logForm = new LogForm(host);

    QWidget *fileTransferPage = placeholderPage(host, "File Transfer");

    QWidget *activitiesPage = placeholderPage(host, "Activities");

    QWidget *analysisPage = placeholderPage(host, "Analysis");

    // Stacked in page-index order.
    pages = new QStackedWidget;
    for (QWidget *page : {landingPage, athletesPage, workoutsPage, testPage, activitiesPage,
                          fileTransferPage, settingsPage, static_cast<QWidget *>(logForm),
                          analysisPage})
        pages->addWidget(page);
    for (int index = 0; index < PageCount; ++index)
        pages->setCurrentIndex(index);
    pages->setCurrentIndex(LandingPage);

    pageLayout = new QGridLayout(host);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(pages, 0, 0);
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
    ledLabel->setPixmap(QPixmap(":/res/icons/led_green.png"));
    networkLabel->setText("Network connected");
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
    showPage(TestPage, [this] { testForm->setActive(true); });
    testController->resetTest();
    indoor->slopeGetReq();
    indoor->zeroOffsetGetReq();
}

void MainWindow::on_activitiesWindowButtonClicked()
{
    showPage(ActivitiesPage);
}

void MainWindow::on_settingsWindowButtonClicked()
{
    showPage(SettingsPage);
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

void MainWindow::on_terminationRequested()
{
    terminating = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!testForm->holdsRide()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    if (closingAfterRide)
        return;
    if (!terminating && testForm->testRuns()
        && !askQuestion(QStringLiteral("A test is running.\nDo you want to stop it, save the "
                                       "Activity and close the program?")))
        return;
    closingAfterRide = true;
    testForm->finishForClose();
}
