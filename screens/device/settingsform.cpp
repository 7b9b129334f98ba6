/*
 * Settings page that stores each setting edit in AppSettings and saves it at once. It mirrors
 * settings echoes back into the widgets, and reads and writes the ergometer's calibration and
 * control-loop values through ScmIndoor and ScmDevInfo. Widget handlers call a setter and then
 * save(), while the sig_set* echoes arrive at on_set* slots that only change widgets. Device reads
 * go out from readDeviceParameters() and come back through the *Resp slots, which fill boxes with
 * signals blocked, mark values a box cannot hold and record which answers came. Write and Set
 * enable only after the needed answers arrived on the current link and no shown value is marked;
 * Write also needs no running test.
 */
#include "screens/device/settingsform.h"

#include "link/deviceaddress.h"
#include "link/scmdevinfo.h"
#include "link/scmindoor.h"
#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "storage/appsettings.h"
#include "ui_settingsform.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QTimer>
#include <QtDebug>

namespace {
// Status text is white normally and red for errors; the refused-address and out-of-range styles
// mark a field in red.
const char *const kStatusStyle = "QLabel { color: white; }";
const char *const kStatusErrorStyle = "QLabel { color: red; }";
const char *const kRefusedAddressStyle = "QLineEdit { color: red; border: 1px solid red; }";
const char *const kOutOfRangeStyle = "color: red; border: 1px solid red;";
const char *const kActionSuccess = "Action success!";
const char *const kActionFailed = "Action failed!";
const char *const kDescriptionLinkColour = "#70AD47";
// 86400 seconds; a test window this long or longer no longer fits a QTime.
constexpr uint32_t kSecondsPerDay = 24 * 3600;
constexpr int kCoefficientDecimals = 4; // the device's fixed point, × 10000

// A colour of (255, 128, 0) gives "QPushButton { background-color: rgb(255, 128, 0);}", painting
// the button in the colour it stands for.
QString colorStyle(const QColor &color)
{
    return QString("QPushButton { background-color: rgb(%1, %2, %3);}")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue());
}

// The device and the box both keep the slope in tenths.
int slopeTenths(double slope)
{
    // 12.34 becomes 123 and 12.36 becomes 124. Two slopes count as equal when they agree in
    // tenths, the precision the write question shows.
    return qRound(slope * 10.0);
}

// Total hours, so a device that ran for days shows every hour of it.
QString operatingTimeText(uint32_t seconds)
{
    // 90061 seconds give "25:01:01": the hour field is padded to two digits but not bounded by 24.
    return QString("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QChar('0'))
        .arg(seconds % 3600 / 60, 2, 10, QChar('0'))
        .arg(seconds % 60, 2, 10, QChar('0'));
}
} // namespace

SettingsForm::SettingsForm(QWidget *parent, AppSettings *appSettings, ScmIndoor *indoorControl,
                           ScmDevInfo *deviceInfo)
    : QWidget(parent), ui(new Ui::SettingsForm), settings(appSettings), indoor(indoorControl),
      devInfo(deviceInfo)
{
    // The control-loop frame and gain table stay hidden until Shift+Alt+A is pressed over the tab
    // widget, whose key presses this form filters.
    ui->setupUi(this);
    ui->controlLoopParamFrame->hide();
    ui->tblGain->hide();
    ui->settingsTabWidget->installEventFilter(this);

    // Stored values fill the fields before any connection exists, so filling them stores and saves
    // nothing.
    ui->ipLineEdit->setText(settings->netIp());
    ui->portSpinBox->setValue(int(settings->netPort()));
    // A port typed digit by digit must not point the link at each prefix.
    ui->portSpinBox->setKeyboardTracking(false);
    setWindowTitle("ZAV Ergometer Software - Settings");

    // Wires widgets to handlers, settings echoes to widgets, device answers to the answer slots,
    // and the calibration boxes to unmark().
    connectDeviceButtons();
    connectNetworkAndChartWidgets();
    connectChannelWidgets();
    connectTestWidgets();
    connectEchoes();
    connectChannelEchoes();
    connectDeviceAnswers();
    connectDeviceEdits();

    // The label clears kStatusTimeoutMs after the last message, since every new message restarts
    // the timer.
    statusTimer = new QTimer(this);
    statusTimer->setInterval(kStatusTimeoutMs);
    connect(statusTimer, &QTimer::timeout, this, &SettingsForm::on_statusTimerTimeout);
    ui->statusLabel->setStyleSheet(kStatusStyle);
    // Status messages pass through this signal, so answer slots and handlers report the same way.
    connect(this, &SettingsForm::sig_statusBarNotify, this, &SettingsForm::on_statusBarNotify);
    ui->automaticMarkersRadioButton->hide();
    setDescription();
    // No device answer has arrived yet, so Write and Set start disabled.
    updateWriteButton();
    updateSetButton();
}

SettingsForm::~SettingsForm()
{
    delete ui;
}

void SettingsForm::setDescription()
{
    // Rich text with external links, so the link in the product sentence opens outside the
    // program.
    ui->descriptionTextLabel->setTextFormat(Qt::RichText);
    ui->descriptionTextLabel->setOpenExternalLinks(true);
    ui->descriptionTextLabel->setText(
        QString("Welcome to the SETTINGS. <br/><br/>")
        + "Please set up your network connection to the Ergometer. <br/><br/>"
        + "As soon as you are connected, you can read the system information on the Ergometer "
          "settingspage. <br/><br/>"
        + productLinkSentence("For more information about setting up the software click ",
                              kDescriptionLinkColour));
}

// ---- connections ----------------------------------------------------------

void SettingsForm::connectDeviceButtons()
{
    // The mode selector relabels the coefficient fields; Get and Set exchange the control loop;
    // Read and Write exchange the calibration.
    connect(ui->cmbCtrlMode, &QComboBox::currentIndexChanged, this,
            &SettingsForm::on_ctrlModeComboBoxValueChanged);
    connect(ui->ControlGetPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_getControlParamPushButtonClicked);
    connect(ui->ControlSetPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_setControlParamPushButtonClicked);
    connect(ui->readPushButton, &QPushButton::clicked, this, &SettingsForm::on_readButtonClicked);
    connect(ui->writePushButton, &QPushButton::clicked, this, &SettingsForm::on_writeButtonClicked);
}

void SettingsForm::connectNetworkAndChartWidgets()
{
    // The address is taken when editing ends, never per keystroke.
    connect(ui->ipLineEdit, &QLineEdit::editingFinished, this,
            &SettingsForm::on_ipLineEditEditingFinished);
    // With keyboard tracking off, valueChanged fires only once the port is committed, by Enter,
    // the arrows or leaving the field, not for each digit typed.
    connect(ui->portSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_ipPortSpinBoxValueChanged);
    connect(ui->smoothingFactorSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_smoothingFactorSpinBoxValueChanged);
    // Each colour button opens chooseColor() with its channel's current colour and setter.
    connect(ui->powerColorPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_powerColorPushButtonClicked);
    connect(ui->cadenceColorPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_cadenceColorPushButtonClicked);
    connect(ui->speedColorPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_speedColorPushButtonClicked);
    connect(ui->hrColorPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_heartrateColorPushButtonClicked);
    connect(ui->torqueColorPushButton, &QPushButton::clicked, this,
            &SettingsForm::on_torqueColorPushButtonClicked);
    connect(ui->showEntireTestRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_showEntireTestRadioButtonClicked);
    connect(ui->showTimeWindowRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_showTestTimeWindowRadioButtonClicked);
    connect(ui->testTimeWindowTimeEdit, &QTimeEdit::timeChanged, this,
            &SettingsForm::on_testTimeWindowTimeEditTimeChanged);
    connect(ui->devChartPercentSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_devChartPercentSpinBoxValueChanged);
    connect(ui->devColorPushButton_1, &QPushButton::clicked, this,
            &SettingsForm::on_devColorPushButton_1_Clicked);
    connect(ui->devColorPushButton_2, &QPushButton::clicked, this,
            &SettingsForm::on_devColorPushButton_2_Clicked);
    connect(ui->devColorPushButton_3, &QPushButton::clicked, this,
            &SettingsForm::on_devColorPushButton_3_Clicked);
}

void SettingsForm::connectChannelWidgets()
{
    // Each visibility button stores only its own channel. clicked fires only on user action, so
    // the echoes that call setChecked() write nothing back.
    connect(ui->powerVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_powerVisibleRadioButtonClicked);
    connect(ui->heartrateVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_heartrateVisibleRadioButtonClicked);
    connect(ui->cadenceVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_cadenceVisibleRadioButtonClicked);
    connect(ui->speedVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_speedVisibleRadioButtonClicked);
    connect(ui->torqueVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_torqueVisibleRadioButtonClicked);
    connect(ui->power30sVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_power30sVisibleRadioButtonClicked);
    connect(ui->heartrate30sVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_heartrate30sVisibleRadioButtonClicked);
    connect(ui->cadence30sVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_cadence30sVisibleRadioButtonClicked);
    connect(ui->speed30sVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_speed30sVisibleRadioButtonClicked);
    connect(ui->torque30sVisibleRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_torque30sVisibleRadioButtonClicked);
    connect(ui->powerLowValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_powerLowValueSpinBoxValueChanged);
    connect(ui->heartrateLowValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_heartrateLowValueSpinBoxValueChanged);
    connect(ui->cadenceLowValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_cadenceLowValueSpinBoxValueChanged);
    connect(ui->speedLowValueDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
            &SettingsForm::on_speedLowValueDoubleSpinBoxValueChanged);
    connect(ui->torqueLowValueDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
            &SettingsForm::on_torqueLowValueDoubleSpinBoxValueChanged);
    connect(ui->powerHighValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_powerHighValueSpinBoxValueChanged);
    connect(ui->heartrateHighValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_heartrateHighValueSpinBoxValueChanged);
    connect(ui->cadenceHighValueSpinBox, &QSpinBox::valueChanged, this,
            &SettingsForm::on_cadenceHighValueSpinBoxValueChanged);
    connect(ui->speedHighValueDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
            &SettingsForm::on_speedHighValueDoubleSpinBoxValueChanged);
    connect(ui->torqueHighValueDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
            &SettingsForm::on_torqueHighValueDoubleSpinBoxValueChanged);
    // The auto buttons store only the flag; the echo then disables or enables the matching
    // high-value box.
    connect(ui->autoPowerHighValueRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_autoPowerHighValueRadioButtonClicked);
    connect(ui->autoCadenceHighValueRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_autoCadenceHighValueRadioButtonClicked);
    connect(ui->autoHeartrateHighValueRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_autoHeartrateHighValueRadioButtonClicked);
    connect(ui->autoSpeedHighValueRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_autoSpeedHighValueRadioButtonClicked);
    connect(ui->autoTorqueHighValueRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_autoTorqueHighValueRadioButtonClicked);
}

void SettingsForm::connectTestWidgets()
{
    connect(ui->startTestCadenceRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_startTestByCadenceRadioButtonClicked);
    connect(ui->startTestStartButtonRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_startTestByStartButtonRadioButtonClicked);
    connect(ui->stopTestNoCadenceRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_stopTestByCadenceRadioButtonClicked);
    connect(ui->stopTestEndButtonRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_stopTestByStartButtonRadioButtonClicked);
    // The combo index itself is stored as the recording interval.
    connect(ui->cmbRecordingintervall, &QComboBox::currentIndexChanged, this,
            &SettingsForm::on_recordingIntervallComboBoxValueChanged);
    connect(ui->extKeysRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_extKeysRadioButtonClicked);
    connect(ui->saveDataRadioButton, &QRadioButton::clicked, this,
            &SettingsForm::on_saveDataAtTestEndRadioButtonClicked);
}

void SettingsForm::connectEchoes()
{
    AppSettings *s = settings;
    // Each echo slot only sets widgets. A spin box, combo or time edit whose value actually
    // changes fires its own handler, which stores that value and saves again.
    connect(s, &AppSettings::sig_setNetIp, this, &SettingsForm::on_setNetIp);
    connect(s, &AppSettings::sig_setNetPort, this, &SettingsForm::on_setNetPort);
    connect(s, &AppSettings::sig_setSmoothingFactor, this, &SettingsForm::on_setSmoothingFactor);
    connect(s, &AppSettings::sig_setPowerColor, this, &SettingsForm::on_setPowerColor);
    connect(s, &AppSettings::sig_setCadenceColor, this, &SettingsForm::on_setCadenceColor);
    connect(s, &AppSettings::sig_setSpeedColor, this, &SettingsForm::on_setSpeedColor);
    connect(s, &AppSettings::sig_setHeartrateColor, this, &SettingsForm::on_setHeartrateColor);
    connect(s, &AppSettings::sig_setTorqueColor, this, &SettingsForm::on_setTorqueColor);
    connect(s, &AppSettings::sig_setShowEntireTest, this, &SettingsForm::on_setShowEntireTest);
    connect(s, &AppSettings::sig_setTestTimeWindow, this, &SettingsForm::on_setTestTimeWindow);
    connect(s, &AppSettings::sig_setStartTestByCadence, this,
            &SettingsForm::on_setStartTestByCadence);
    connect(s, &AppSettings::sig_setStopTestByCadence, this,
            &SettingsForm::on_setStopTestByCadence);
    connect(s, &AppSettings::sig_setRecordingIntervall, this,
            &SettingsForm::on_setRecordingIntervall);
    connect(s, &AppSettings::sig_setExtKeyCtrlEnabled, this,
            &SettingsForm::on_setExtKeyCtrlEnabled);
    connect(s, &AppSettings::sig_setSaveDataAtTestEnd, this,
            &SettingsForm::on_setSaveDataAtTestEnd);
    connect(s, &AppSettings::sig_setDevChartPercent, this, &SettingsForm::on_setDevChartPercent);
    connect(s, &AppSettings::sig_setDevChartColor1, this, &SettingsForm::on_setDevChartColor1);
    connect(s, &AppSettings::sig_setDevChartColor2, this, &SettingsForm::on_setDevChartColor2);
    connect(s, &AppSettings::sig_setDevChartColor3, this, &SettingsForm::on_setDevChartColor3);
}

void SettingsForm::connectChannelEchoes()
{
    AppSettings *s = settings;
    // Channel echoes keep visibility buttons, limits and auto flags in step with the settings,
    // wherever the change came from.
    connect(s, &AppSettings::sig_setPowerEnabled, this, &SettingsForm::on_setPowerEnabled);
    connect(s, &AppSettings::sig_setCadenceEnabled, this, &SettingsForm::on_setCadenceEnabled);
    connect(s, &AppSettings::sig_setSpeedEnabled, this, &SettingsForm::on_setSpeedEnabled);
    connect(s, &AppSettings::sig_setHeartrateEnabled, this, &SettingsForm::on_setHeartrateEnabled);
    connect(s, &AppSettings::sig_setTorqueEnabled, this, &SettingsForm::on_setTorqueEnabled);
    connect(s, &AppSettings::sig_setPower30sEnabled, this, &SettingsForm::on_setPower30sEnabled);
    connect(s, &AppSettings::sig_setCadence30sEnabled, this,
            &SettingsForm::on_setCadence30sEnabled);
    connect(s, &AppSettings::sig_setSpeed30sEnabled, this, &SettingsForm::on_setSpeed30sEnabled);
    connect(s, &AppSettings::sig_setHeartrate30sEnabled, this,
            &SettingsForm::on_setHeartrate30sEnabled);
    connect(s, &AppSettings::sig_setTorque30sEnabled, this, &SettingsForm::on_setTorque30sEnabled);
    connect(s, &AppSettings::sig_setPowerHighValue, this, &SettingsForm::on_setPowerHighValue);
    connect(s, &AppSettings::sig_setCadenceHighValue, this, &SettingsForm::on_setCadenceHighValue);
    connect(s, &AppSettings::sig_setSpeedHighValue, this, &SettingsForm::on_setSpeedHighValue);
    connect(s, &AppSettings::sig_setHeartrateHighValue, this,
            &SettingsForm::on_setHeartrateHighValue);
    connect(s, &AppSettings::sig_setTorqueHighValue, this, &SettingsForm::on_setTorqueHighValue);
    connect(s, &AppSettings::sig_setPowerLowValue, this, &SettingsForm::on_setPowerLowValue);
    connect(s, &AppSettings::sig_setCadenceLowValue, this, &SettingsForm::on_setCadenceLowValue);
    connect(s, &AppSettings::sig_setSpeedLowValue, this, &SettingsForm::on_setSpeedLowValue);
    connect(s, &AppSettings::sig_setHeartrateLowValue, this,
            &SettingsForm::on_setHeartrateLowValue);
    connect(s, &AppSettings::sig_setTorqueLowValue, this, &SettingsForm::on_setTorqueLowValue);
    connect(s, &AppSettings::sig_setAutoPowerHighValue, this,
            &SettingsForm::on_setAutoPowerHighValue);
    connect(s, &AppSettings::sig_setAutoCadenceHighValue, this,
            &SettingsForm::on_setAutoCadenceHighValue);
    connect(s, &AppSettings::sig_setAutoHeartrateHighValue, this,
            &SettingsForm::on_setAutoHeartrateHighValue);
    connect(s, &AppSettings::sig_setAutoSpeedHighValue, this,
            &SettingsForm::on_setAutoSpeedHighValue);
    connect(s, &AppSettings::sig_setAutoTorqueHighValue, this,
            &SettingsForm::on_setAutoTorqueHighValue);
}

void SettingsForm::connectDeviceAnswers()
{
    // Answers to readDeviceParameters() and to the control-loop get. Each carries a timeout flag
    // as its first argument.
    connect(indoor, &ScmIndoor::sig_slopeResp, this, &SettingsForm::on_slopeResp);
    connect(indoor, &ScmIndoor::sig_zeroOffsetResp, this, &SettingsForm::on_zeroOffsetResp);
    connect(indoor, &ScmIndoor::sig_circResp, this, &SettingsForm::on_circResp);
    connect(indoor, &ScmIndoor::sig_isoRatioResp, this, &SettingsForm::on_isoRatioResp);
    connect(indoor, &ScmIndoor::sig_controlLoopParamResp, this,
            &SettingsForm::on_controlLoopParamResp);
    connect(devInfo, &ScmDevInfo::sig_hwInfoGetResp, this, &SettingsForm::on_hwInfoGetResp);
    connect(devInfo, &ScmDevInfo::sig_mainFwInfoGetResp, this,
            &SettingsForm::on_mainFwInfoGetResp);
    connect(devInfo, &ScmDevInfo::sig_subFwInfoGetResp, this, &SettingsForm::on_subFwInfoGetResp);
    connect(devInfo, &ScmDevInfo::sig_mainSysInfoResp, this, &SettingsForm::on_mainSysInfoResp);
}

// Device answers set these boxes with their signals blocked, so a change
// seen here is the user's: it takes the box's mark away.
void SettingsForm::connectDeviceEdits()
{
    const QList<QSpinBox *> spinBoxes = {ui->circSpinBox, ui->pmChainringSpinBox,
                                         ui->gearBoxChainringSpinBox, ui->gearSpinBox};
    for (QSpinBox *box : spinBoxes)
        connect(box, &QSpinBox::valueChanged, this, [this, box] { unmark(box); });
    const QList<QDoubleSpinBox *> doubleBoxes = {ui->kaDoubleSpinBox, ui->kbDoubleSpinBox,
                                                 ui->kcDoubleSpinBox, ui->sfDoubleSpinBox};
    for (QDoubleSpinBox *box : doubleBoxes)
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { unmark(box); });
    // The slope box gets its own connection, since it is in neither list above.
    connect(ui->slopeDoubleSpinBox, &QDoubleSpinBox::valueChanged, this,
            [this] { unmark(ui->slopeDoubleSpinBox); });
}

// ---- status line ------------------------------------------------------------

void SettingsForm::on_statusBarNotify(QString str, bool error)
{
    // Error messages turn red, and any later message restores the white style.
    ui->statusLabel->setStyleSheet(error ? kStatusErrorStyle : kStatusStyle);
    ui->statusLabel->setText(str);
    // start() restarts a running timer, so each message in a quick series gets the full display
    // time.
    statusTimer->start();
}

void SettingsForm::on_statusTimerTimeout()
{
    // Stopped so the empty label is not cleared again on every interval.
    statusTimer->stop();
    ui->statusLabel->setText(QString());
}

// Supervision repeats "connected" while the link stays up; only a link
// that comes up again can be another device.
void SettingsForm::on_netConnected()
{
    if (linkUp)
        return;
    linkUp = true;
    // A link that comes up anew may reach another ergometer, so earlier answers no longer allow
    // Write or Set.
    forgetDeviceAnswers();
}

void SettingsForm::on_netDisconnected()
{
    // Cleared so the next "connected" counts as a new link.
    linkUp = false;
    forgetDeviceAnswers();
}

// ---- echoes -----------------------------------------------------------------

void SettingsForm::on_setNetIp(QString ip)
{
    // A stored loose form arrives as it stands; the link refuses it too.
    const bool refused = acceptedDeviceAddress(ip).isEmpty();
    // A refused address keeps the red style; an accepted one clears it.
    ui->ipLineEdit->setStyleSheet(refused ? kRefusedAddressStyle : "");
    ui->ipLineEdit->setText(ip);
    // A new address may point at another device, so answers read from the old one are forgotten.
    forgetDeviceAnswers();
}

void SettingsForm::on_setNetPort(uint32_t port)
{
    // Setting the box fires its handler only if the value differs; the handler then stores and
    // saves the same port.
    ui->portSpinBox->setValue(int(port));
    forgetDeviceAnswers();
}

void SettingsForm::on_setSmoothingFactor(uint32_t value)
{
    // Like every spin-box echo, a changed value runs the handler, which stores and saves it.
    ui->smoothingFactorSpinBox->setValue(int(value));
}

void SettingsForm::on_setPowerColor(QColor color)
{
    ui->powerColorPushButton->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setCadenceColor(QColor color)
{
    ui->cadenceColorPushButton->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setSpeedColor(QColor color)
{
    ui->speedColorPushButton->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setHeartrateColor(QColor color)
{
    ui->hrColorPushButton->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setTorqueColor(QColor color)
{
    ui->torqueColorPushButton->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setPowerEnabled(bool enabled)
{
    ui->powerVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setCadenceEnabled(bool enabled)
{
    ui->cadenceVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setSpeedEnabled(bool enabled)
{
    ui->speedVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setHeartrateEnabled(bool enabled)
{
    ui->heartrateVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setTorqueEnabled(bool enabled)
{
    ui->torqueVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setPower30sEnabled(bool enabled)
{
    ui->power30sVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setCadence30sEnabled(bool enabled)
{
    ui->cadence30sVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setSpeed30sEnabled(bool enabled)
{
    ui->speed30sVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setHeartrate30sEnabled(bool enabled)
{
    ui->heartrate30sVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setTorque30sEnabled(bool enabled)
{
    ui->torque30sVisibleRadioButton->setChecked(enabled);
}

void SettingsForm::on_setPowerHighValue(uint16_t power)
{
    // setValue() bounds the echoed value to the box's range. If that changes the box, the handler
    // stores the bounded value.
    ui->powerHighValueSpinBox->setValue(power);
}

void SettingsForm::on_setCadenceHighValue(uint8_t value)
{
    ui->cadenceHighValueSpinBox->setValue(value);
}

void SettingsForm::on_setSpeedHighValue(float value)
{
    ui->speedHighValueDoubleSpinBox->setValue(value);
}

void SettingsForm::on_setHeartrateHighValue(uint8_t value)
{
    ui->heartrateHighValueSpinBox->setValue(value);
}

void SettingsForm::on_setTorqueHighValue(float value)
{
    ui->torqueHighValueDoubleSpinBox->setValue(value);
}

void SettingsForm::on_setPowerLowValue(uint16_t value)
{
    ui->powerLowValueSpinBox->setValue(value);
}

void SettingsForm::on_setCadenceLowValue(uint8_t value)
{
    ui->cadenceLowValueSpinBox->setValue(value);
}

void SettingsForm::on_setSpeedLowValue(float value)
{
    ui->speedLowValueDoubleSpinBox->setValue(value);
}

void SettingsForm::on_setHeartrateLowValue(uint8_t value)
{
    ui->heartrateLowValueSpinBox->setValue(value);
}

void SettingsForm::on_setTorqueLowValue(float value)
{
    ui->torqueLowValueDoubleSpinBox->setValue(value);
}

void SettingsForm::on_setAutoPowerHighValue(bool value)
{
    ui->autoPowerHighValueRadioButton->setChecked(value);
    // With the automatic high value on, the manual high-value box is disabled.
    ui->powerHighValueSpinBox->setEnabled(!value);
}

void SettingsForm::on_setAutoCadenceHighValue(bool value)
{
    ui->autoCadenceHighValueRadioButton->setChecked(value);
    ui->cadenceHighValueSpinBox->setEnabled(!value);
}

void SettingsForm::on_setAutoHeartrateHighValue(bool value)
{
    ui->autoHeartrateHighValueRadioButton->setChecked(value);
    ui->heartrateHighValueSpinBox->setEnabled(!value);
}

void SettingsForm::on_setAutoSpeedHighValue(bool value)
{
    ui->autoSpeedHighValueRadioButton->setChecked(value);
    ui->speedHighValueDoubleSpinBox->setEnabled(!value);
}

void SettingsForm::on_setAutoTorqueHighValue(bool value)
{
    ui->autoTorqueHighValueRadioButton->setChecked(value);
    ui->torqueHighValueDoubleSpinBox->setEnabled(!value);
}

void SettingsForm::on_setShowEntireTest(bool value)
{
    // Both buttons are set explicitly, so the pair always shows opposite states after an echo.
    ui->showEntireTestRadioButton->setChecked(value);
    ui->showTimeWindowRadioButton->setChecked(!value);
}

void SettingsForm::on_setTestTimeWindow(uint32_t seconds)
{
    if (seconds >= kSecondsPerDay) {
        // A day or more has no time of day: show the longest the edit can,
        // without writing that back over the stored window.
        const QSignalBlocker blocker(ui->testTimeWindowTimeEdit);
        ui->testTimeWindowTimeEdit->setTime(ui->testTimeWindowTimeEdit->maximumTime());
        return;
    }
    // 3725 seconds show as 01:02:05; hours, minutes and seconds come from integer division and
    // remainders.
    ui->testTimeWindowTimeEdit->setTime(
        QTime(int(seconds / 3600), int(seconds % 3600 / 60), int(seconds % 60)));
}

void SettingsForm::on_setStartTestByCadence(bool value)
{
    ui->startTestCadenceRadioButton->setChecked(value);
    // The start pair is set both ways, as with the display pair above.
    ui->startTestStartButtonRadioButton->setChecked(!value);
}

void SettingsForm::on_setStopTestByCadence(bool value)
{
    ui->stopTestNoCadenceRadioButton->setChecked(value);
    ui->stopTestEndButtonRadioButton->setChecked(!value);
}

void SettingsForm::on_setRecordingIntervall(int value)
{
    // The stored interval is used directly as the combo index.
    ui->cmbRecordingintervall->setCurrentIndex(value);
}

void SettingsForm::on_setExtKeyCtrlEnabled(bool value)
{
    ui->extKeysRadioButton->setChecked(value);
}

void SettingsForm::on_setSaveDataAtTestEnd(bool value)
{
    ui->saveDataRadioButton->setChecked(value);
}

void SettingsForm::on_setDevChartPercent(uint8_t value)
{
    ui->devChartPercentSpinBox->setValue(value);
}

void SettingsForm::on_setDevChartColor1(QColor color)
{
    ui->devColorPushButton_1->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setDevChartColor2(QColor color)
{
    ui->devColorPushButton_2->setStyleSheet(colorStyle(color));
}

void SettingsForm::on_setDevChartColor3(QColor color)
{
    ui->devColorPushButton_3->setStyleSheet(colorStyle(color));
}

// ---- handlers ---------------------------------------------------------------

void SettingsForm::save()
{
    // Every settings change is saved right after it is set.
    settings->saveSettings();
}

void SettingsForm::chooseColor(QPushButton *button, QColor current,
                               void (AppSettings::*setter)(QColor))
{
    // Parented to the form and modal, so it opens over the settings page and blocks it.
    QColorDialog dialog(current, this);
    dialog.setModal(true);
    // A cancelled dialog leaves both the button and the setting unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    button->setStyleSheet(colorStyle(chosen));
    (settings->*setter)(chosen);
    // The button is repainted before the setter runs, so it shows the choice even if the echo has
    // not arrived.
    save();
}

void SettingsForm::setTestRunning(bool running)
{
    // Set first: a field that loses the focus as it closes ends its edit.
    testRunning = running;
    // Address, port and reading are locked during a test. Write is locked too, through
    // updateWriteButton(), which reads testRunning.
    ui->ipLineEdit->setEnabled(!running);
    ui->portSpinBox->setEnabled(!running);
    ui->readPushButton->setEnabled(!running);
    updateWriteButton();
}

void SettingsForm::on_ipLineEditEditingFinished()
{
    if (testRunning) {
        // During a test the edit is undone back to the stored address.
        ui->ipLineEdit->setText(settings->netIp());
        return;
    }
    // acceptedDeviceAddress() returns the form the link takes, or an empty string when it refuses
    // the text.
    const QString address = acceptedDeviceAddress(ui->ipLineEdit->text());
    if (address.isEmpty()) {
        // The link keeps its address; the field shows what was refused.
        ui->ipLineEdit->setStyleSheet(kRefusedAddressStyle);
        return;
    }
    ui->ipLineEdit->setStyleSheet(QString());
    // The field is rewritten only when the accepted form differs from the typed text.
    if (address != ui->ipLineEdit->text())
        ui->ipLineEdit->setText(address);
    settings->setNetIp(address);
    save();
}

void SettingsForm::on_ipPortSpinBoxValueChanged(int value)
{
    if (testRunning) {
        // Blocked, so putting the stored port back does not run this slot again.
        const QSignalBlocker blocker(ui->portSpinBox);
        ui->portSpinBox->setValue(int(settings->netPort()));
        return;
    }
    // A committed port is stored at once; the echo then forgets the device answers.
    settings->setNetPort(uint32_t(value));
    save();
}

void SettingsForm::on_smoothingFactorSpinBoxValueChanged(int value)
{
    settings->setSmoothingFactor(uint32_t(value));
    save();
}

void SettingsForm::on_powerColorPushButtonClicked()
{
    chooseColor(ui->powerColorPushButton, settings->powerColor(), &AppSettings::setPowerColor);
}

void SettingsForm::on_cadenceColorPushButtonClicked()
{
    chooseColor(ui->cadenceColorPushButton, settings->cadenceColor(),
                &AppSettings::setCadenceColor);
}

void SettingsForm::on_speedColorPushButtonClicked()
{
    chooseColor(ui->speedColorPushButton, settings->speedColor(), &AppSettings::setSpeedColor);
}

void SettingsForm::on_heartrateColorPushButtonClicked()
{
    chooseColor(ui->hrColorPushButton, settings->heartrateColor(),
                &AppSettings::setHeartrateColor);
}

void SettingsForm::on_torqueColorPushButtonClicked()
{
    chooseColor(ui->torqueColorPushButton, settings->torqueColor(), &AppSettings::setTorqueColor);
}

void SettingsForm::on_powerVisibleRadioButtonClicked(bool checked)
{
    settings->setPowerEnabled(checked);
    save();
}

void SettingsForm::on_heartrateVisibleRadioButtonClicked(bool checked)
{
    settings->setHeartrateEnabled(checked);
    save();
}

void SettingsForm::on_cadenceVisibleRadioButtonClicked(bool checked)
{
    settings->setCadenceEnabled(checked);
    save();
}

void SettingsForm::on_speedVisibleRadioButtonClicked(bool checked)
{
    settings->setSpeedEnabled(checked);
    save();
}

void SettingsForm::on_torqueVisibleRadioButtonClicked(bool checked)
{
    settings->setTorqueEnabled(checked);
    save();
}

void SettingsForm::on_power30sVisibleRadioButtonClicked(bool checked)
{
    settings->setPower30sEnabled(checked);
    save();
}

void SettingsForm::on_heartrate30sVisibleRadioButtonClicked(bool checked)
{
    settings->setHeartrate30sEnabled(checked);
    save();
}

void SettingsForm::on_cadence30sVisibleRadioButtonClicked(bool checked)
{
    settings->setCadence30sEnabled(checked);
    save();
}

void SettingsForm::on_speed30sVisibleRadioButtonClicked(bool checked)
{
    settings->setSpeed30sEnabled(checked);
    save();
}

void SettingsForm::on_torque30sVisibleRadioButtonClicked(bool checked)
{
    settings->setTorque30sEnabled(checked);
    save();
}

void SettingsForm::on_powerLowValueSpinBoxValueChanged(int value)
{
    // The box's int is narrowed to the setting's width: uint16_t for power, uint8_t for heart rate
    // and cadence.
    settings->setPowerLowValue(uint16_t(value));
    save();
}

void SettingsForm::on_heartrateLowValueSpinBoxValueChanged(int value)
{
    settings->setHeartrateLowValue(uint8_t(value));
    save();
}

void SettingsForm::on_cadenceLowValueSpinBoxValueChanged(int value)
{
    settings->setCadenceLowValue(uint8_t(value));
    save();
}

void SettingsForm::on_speedLowValueDoubleSpinBoxValueChanged(double value)
{
    settings->setSpeedLowValue(float(value));
    save();
}

void SettingsForm::on_torqueLowValueDoubleSpinBoxValueChanged(double value)
{
    settings->setTorqueLowValue(float(value));
    save();
}

void SettingsForm::on_powerHighValueSpinBoxValueChanged(int value)
{
    settings->setPowerHighValue(uint16_t(value));
    save();
}

void SettingsForm::on_heartrateHighValueSpinBoxValueChanged(int value)
{
    settings->setHeartrateHighValue(uint8_t(value));
    save();
}

void SettingsForm::on_cadenceHighValueSpinBoxValueChanged(int value)
{
    settings->setCadenceHighValue(uint8_t(value));
    save();
}

void SettingsForm::on_speedHighValueDoubleSpinBoxValueChanged(double value)
{
    settings->setSpeedHighValue(float(value));
    save();
}

void SettingsForm::on_torqueHighValueDoubleSpinBoxValueChanged(double value)
{
    settings->setTorqueHighValue(float(value));
    save();
}

// The echo enables or disables the channel's high-value box.
void SettingsForm::on_autoPowerHighValueRadioButtonClicked(bool checked)
{
    settings->setAutoPowerHighValue(checked);
    save();
}

void SettingsForm::on_autoCadenceHighValueRadioButtonClicked(bool checked)
{
    settings->setAutoCadenceHighValue(checked);
    save();
}

void SettingsForm::on_autoHeartrateHighValueRadioButtonClicked(bool checked)
{
    settings->setAutoHeartrateHighValue(checked);
    save();
}

void SettingsForm::on_autoSpeedHighValueRadioButtonClicked(bool checked)
{
    settings->setAutoSpeedHighValue(checked);
    save();
}

void SettingsForm::on_autoTorqueHighValueRadioButtonClicked(bool checked)
{
    settings->setAutoTorqueHighValue(checked);
    save();
}

void SettingsForm::on_showEntireTestRadioButtonClicked(bool checked)
{
    // The partner button is cleared here, because this code keeps the two buttons opposite.
    ui->showTimeWindowRadioButton->setChecked(!checked);
    settings->setShowEntireTest(checked);
    save();
}

void SettingsForm::on_showTestTimeWindowRadioButtonClicked(bool checked)
{
    ui->showEntireTestRadioButton->setChecked(!checked);
    // Choosing the time window stores showEntireTest as false.
    settings->setShowEntireTest(!checked);
    save();
}

void SettingsForm::on_startTestByCadenceRadioButtonClicked(bool checked)
{
    ui->startTestStartButtonRadioButton->setChecked(!checked);
    settings->setStartTestByCadence(checked);
    save();
}

void SettingsForm::on_startTestByStartButtonRadioButtonClicked(bool checked)
{
    ui->startTestCadenceRadioButton->setChecked(!checked);
    // Choosing the start button stores startTestByCadence as false; the stop pair below works the
    // same way.
    settings->setStartTestByCadence(!checked);
    save();
}

void SettingsForm::on_stopTestByCadenceRadioButtonClicked(bool checked)
{
    ui->stopTestEndButtonRadioButton->setChecked(!checked);
    settings->setStopTestByCadence(checked);
    save();
}

void SettingsForm::on_stopTestByStartButtonRadioButtonClicked(bool checked)
{
    ui->stopTestNoCadenceRadioButton->setChecked(!checked);
    settings->setStopTestByCadence(!checked);
    save();
}

void SettingsForm::on_recordingIntervallComboBoxValueChanged(int value)
{
    // The index is stored as it is, without mapping to an interval length.
    settings->setRecordingIntervall(value);
    save();
}

void SettingsForm::on_extKeysRadioButtonClicked(bool checked)
{
    settings->setExtKeyCtrlEnabled(checked);
    save();
}

void SettingsForm::on_saveDataAtTestEndRadioButtonClicked(bool checked)
{
    settings->setSaveDataAtTestEnd(checked);
    save();
}

void SettingsForm::on_devColorPushButton_1_Clicked()
{
    chooseColor(ui->devColorPushButton_1, settings->devChartColor1(),
                &AppSettings::setDevChartColor1);
}

void SettingsForm::on_devColorPushButton_2_Clicked()
{
    chooseColor(ui->devColorPushButton_2, settings->devChartColor2(),
                &AppSettings::setDevChartColor2);
}

void SettingsForm::on_devColorPushButton_3_Clicked()
{
    chooseColor(ui->devColorPushButton_3, settings->devChartColor3(),
                &AppSettings::setDevChartColor3);
}

void SettingsForm::on_devChartPercentSpinBoxValueChanged(int value)
{
    // The steps are a third, two thirds and all of the percentage, in integer division. 90 gives
    // 30%, 60% and 90%; 100 gives 33%, 66% and 100%.
    ui->devColorPushButton_1->setText(QString("Color %1%").arg(value / 3));
    ui->devColorPushButton_2->setText(QString("Color %1%").arg(2 * value / 3));
    ui->devColorPushButton_3->setText(QString("Color %1%").arg(value));
    settings->setDevChartPercent(uint8_t(value));
    save();
}

void SettingsForm::on_testTimeWindowTimeEditTimeChanged(QTime time)
{
    // 01:02:05 is stored as 3725 seconds, the inverse of on_setTestTimeWindow().
    settings->setTestTimeWindow(uint32_t(time.hour() * 3600 + time.minute() * 60 + time.second()));
    save();
}

// ---- ergometer tab ----------------------------------------------------------

void SettingsForm::readDeviceParameters()
{
    // Eight requests go out together and each answer arrives in its own slot. Write enables once
    // the slope, circumference and ratio answers have all come.
    indoor->slopeGetReq();
    indoor->zeroOffsetGetReq();
    indoor->circumferenceGetReq();
    indoor->isoRatioGetReq();
    devInfo->hwInfoGetReq();
    devInfo->mainFwInfoGetReq();
    devInfo->subFwInfoGetReq();
    devInfo->mainSysInfoGetReq();
}

void SettingsForm::on_readButtonClicked()
{
    readDeviceParameters();
}

SettingsForm::Calibration SettingsForm::shownCalibration() const
{
    // Spin-box values are narrowed to the widths the device requests take.
    return {ui->slopeDoubleSpinBox->value(), uint16_t(ui->circSpinBox->value()),
            uint8_t(ui->pmChainringSpinBox->value()),
            uint8_t(ui->gearBoxChainringSpinBox->value()), uint8_t(ui->gearSpinBox->value())};
}

QString SettingsForm::writeQuestion(const Calibration &values, bool autoSlopeOff)
{
    // The slope shows one decimal, the same precision slopeTenths() compares.
    return QString("Do you want to write these values to the ergometer?\n\n"
                   "Slope: %1 Hz/Nm%2\nCircumference: %3 mm\nPM chainring: %4\n"
                   "Gearbox chainring: %5\nCurrent gear: %6")
        .arg(values.slope, 0, 'f', 1)
        .arg(autoSlopeOff ? " (automatic slope off)" : "")
        .arg(values.circumference)
        .arg(values.pmChainring)
        .arg(values.gearBoxChainring)
        .arg(values.gear);
}

void SettingsForm::on_writeButtonClicked()
{
    // Returns when Write is disabled, so values go out only from a fully answered, unmarked page
    // outside a test.
    if (!ui->writePushButton->isEnabled())
        return;
    // What the question lists is what goes out, even if answers arrive under it.
    const Calibration values = shownCalibration();
    // The device's automatic flag stays unless the slope sent differs from
    // the one read, edits undone included.
    const bool slopeAsRead = slopeTenths(values.slope) == slopeReadTenths;
    // If the device reported auto slope on at 12.3, sending 12.3 keeps the flag at 1. Sending 12.5
    // sends 0, and the question says the automatic slope goes off.
    const uint8_t autoSlope = autoSlopeRead && slopeAsRead ? 1 : 0;
    const bool autoSlopeOff = autoSlopeRead && !slopeAsRead;
    // Checked again after the modal question: a dropped link, a new address or a marked box
    // handled while it was open can disable Write.
    if (!askQuestion(writeQuestion(values, autoSlopeOff)) || !ui->writePushButton->isEnabled())
        return;
    // Slope first, then circumference, then the ratio, with the gearbox chainring before the PM
    // chainring as the request takes them.
    indoor->slopeSetReq(autoSlope, float(values.slope));
    indoor->circumferenceSetReq(values.circumference);
    indoor->isoRatioSetReq(values.gearBoxChainring, values.pmChainring, values.gear);
}

void SettingsForm::on_ctrlModeComboBoxValueChanged(int)
{
    const bool threeFactor = ui->cmbCtrlMode->currentIndex() == 0;
    ui->labKA_P->setText(threeFactor ? "kA:" : "P-Gain:");
    ui->labKB_I->setText(threeFactor ? "kB:" : "I-Gain:");
    ui->labKC_D->setText(threeFactor ? "kC:" : "D-Gain:");
    // Refreshed because an empty selection, index -1, disables Set.
    updateSetButton();
}

void SettingsForm::on_getControlParamPushButtonClicked()
{
    // The answer comes back in on_controlLoopParamResp().
    indoor->controlLoopParamGetReq();
}

SettingsForm::ControlLoop SettingsForm::shownControlLoop() const
{
    return {ui->kaDoubleSpinBox->value(), ui->kbDoubleSpinBox->value(),
            ui->kcDoubleSpinBox->value(), ui->sfDoubleSpinBox->value(),
            uint8_t(ui->cmbCtrlMode->currentIndex())};
}

QString SettingsForm::setQuestion(const ControlLoop &values) const
{
    const auto line = [](const QLabel *label, double value) {
        // Each line is the label's text and the value with four decimals: "P-Gain:" with 1.5 gives
        // a line "P-Gain: 1.5000".
        return QString("\n%1 %2").arg(label->text()).arg(value, 0, 'f', kCoefficientDecimals);
    };
    return QString("Do you want to write these control-loop values to the ergometer?\n\n"
                   "Mode: %1")
               .arg(ui->cmbCtrlMode->currentText())
           + line(ui->labKA_P, values.ka) + line(ui->labKB_I, values.kb)
           + line(ui->labKC_D, values.kc) + line(ui->label_29, values.sf);
}

void SettingsForm::on_setControlParamPushButtonClicked()
{
    // Returns when Set is disabled, mirroring the Write guard.
    if (!ui->ControlSetPushButton->isEnabled())
        return;
    // What the question lists is what goes out, even if answers arrive under it.
    const ControlLoop values = shownControlLoop();
    // Checked again after the question, since answers or link changes handled during it can
    // disable Set.
    if (!askQuestion(setQuestion(values)) || !ui->ControlSetPushButton->isEnabled())
        return;
    indoor->controlLoopParamSetReq(values.ka, values.kb, values.kc, values.sf, values.mode);
}

void SettingsForm::showDeviceValue(QSpinBox *box, int value)
{
    // Blocked so filling the box is not taken as a user edit, which would remove the mark.
    const QSignalBlocker blocker(box);
    box->setValue(value);
    // setValue() bounds the value to the box's range. If the box shows something else, the
    // device's value did not fit, and the box is marked with the reported number.
    if (value == box->value())
        unmark(box);
    else
        markOutOfRange(box, QString::number(value));
}

void SettingsForm::showDeviceValue(QDoubleSpinBox *box, double value)
{
    const QSignalBlocker blocker(box);
    box->setValue(value);
    // Compared with the range rather than value(), because the box also rounds to its decimals,
    // and an in-range value with more digits would seem to differ.
    if (value >= box->minimum() && value <= box->maximum())
        unmark(box);
    else
        markOutOfRange(box, QString::number(value, 'f', box->decimals()));
}

void SettingsForm::markOutOfRange(QAbstractSpinBox *box, const QString &reported)
{
    // The set records marked boxes; Write and Set stay off while any of their boxes is in it.
    outOfRange.insert(box);
    box->setStyleSheet(kOutOfRangeStyle);
    box->setToolTip(QString("The ergometer reported %1, which lies outside this field's range. "
                            "Set a value before sending it.")
                        .arg(reported));
    updateWriteButton();
    updateSetButton();
}

void SettingsForm::unmark(QAbstractSpinBox *box)
{
    // remove() returns false for a box that was not marked, so its style and tooltip are left
    // alone.
    if (!outOfRange.remove(box))
        return;
    box->setStyleSheet(QString());
    box->setToolTip(QString());
    updateWriteButton();
    updateSetButton();
}

bool SettingsForm::anyMarked(std::initializer_list<QAbstractSpinBox *> boxes) const
{
    for (QAbstractSpinBox *box : boxes) {
        if (outOfRange.contains(box))
            return true;
    }
    return false;
}

void SettingsForm::forgetDeviceAnswers()
{
    // Every value must be read again before Write or Set enable.
    slopeAnswered = false;
    circAnswered = false;
    isoRatioAnswered = false;
    controlLoopAnswered = false;
    updateWriteButton();
    updateSetButton();
}

void SettingsForm::updateWriteButton()
{
    // Write needs the slope, circumference and ratio answers, none of its five boxes marked, and
    // no running test.
    const bool answered = slopeAnswered && circAnswered && isoRatioAnswered;
    const bool marked = anyMarked({ui->slopeDoubleSpinBox, ui->circSpinBox,
                                   ui->pmChainringSpinBox, ui->gearBoxChainringSpinBox,
                                   ui->gearSpinBox});
    ui->writePushButton->setEnabled(answered && !marked && !testRunning);
}

void SettingsForm::updateSetButton()
{
    const bool marked = anyMarked({ui->kaDoubleSpinBox, ui->kbDoubleSpinBox,
                                   ui->kcDoubleSpinBox, ui->sfDoubleSpinBox});
    // Set needs a control-loop answer, none of the four coefficient boxes marked and a selected
    // mode; it does not look at testRunning.
    ui->ControlSetPushButton->setEnabled(controlLoopAnswered && !marked
                                         && ui->cmbCtrlMode->currentIndex() >= 0);
}

bool SettingsForm::answerOk(bool reqTimeout)
{
    // A timeout turns the status line red with "Action failed!" and tells the caller to skip the
    // answer.
    if (reqTimeout)
        emit sig_statusBarNotify(kActionFailed, true);
    return !reqTimeout;
}

void SettingsForm::on_controlLoopParamResp(bool reqTimeout, double ka, double kb, double kc,
                                           double sf, uint8_t speedIdx, uint8_t powerIdx,
                                           uint8_t gain, uint8_t ctrlMode)
{
    // A timed-out control-loop answer is dropped without any status message, unlike the answers
    // that go through answerOk().
    if (reqTimeout)
        return;
    showDeviceValue(ui->kaDoubleSpinBox, ka);
    showDeviceValue(ui->kbDoubleSpinBox, kb);
    showDeviceValue(ui->kcDoubleSpinBox, kc);
    showDeviceValue(ui->sfDoubleSpinBox, sf);
    // Rows are powers, columns speeds.
    if (powerIdx < kGainRows && speedIdx < kGainColumns)
        ui->tblGain->setItem(powerIdx, speedIdx, new QTableWidgetItem(QString::number(gain)));
    // Set enables from here on unless a coefficient was marked or the mode selector ends up empty.
    controlLoopAnswered = true;
    // A mode past the list leaves the selector empty, and Set refuses.
    ui->cmbCtrlMode->setCurrentIndex(ctrlMode);
    updateSetButton();
}

void SettingsForm::on_zeroOffsetResp(bool reqTimeout, bool, uint16_t offset)
{
    if (!answerOk(reqTimeout))
        return;
    // The zero offset is only shown; Write does not send it.
    ui->zeroOffsetLabel->setText(QString::number(offset));
    emit sig_statusBarNotify(kActionSuccess, false);
}

void SettingsForm::on_slopeResp(bool reqTimeout, bool autoSlope, float slope)
{
    if (!answerOk(reqTimeout))
        return;
    showDeviceValue(ui->slopeDoubleSpinBox, slope);
    // The slope box is enabled once a value has come from the device.
    ui->slopeDoubleSpinBox->setEnabled(true);
    // Kept for on_writeButtonClicked(), which decides from these whether the automatic flag
    // survives a write.
    autoSlopeRead = autoSlope;
    // As reported, not as bounded by the box: a bounded slope sent differs.
    slopeReadTenths = slopeTenths(slope);
    slopeAnswered = true;
    updateWriteButton();
    emit sig_statusBarNotify(kActionSuccess, false);
}

void SettingsForm::on_circResp(bool reqTimeout, uint16_t circ)
{
    if (!answerOk(reqTimeout))
        return;
    showDeviceValue(ui->circSpinBox, circ);
    ui->circSpinBox->setEnabled(true);
    circAnswered = true;
    updateWriteButton();
    emit sig_statusBarNotify(kActionSuccess, false);
}

void SettingsForm::on_isoRatioResp(bool reqTimeout, uint8_t gearBoxChainRing, uint8_t pmChainring,
                                   uint8_t gear)
{
    if (!answerOk(reqTimeout))
        return;
    showDeviceValue(ui->pmChainringSpinBox, pmChainring);
    showDeviceValue(ui->gearBoxChainringSpinBox, gearBoxChainRing);
    showDeviceValue(ui->gearSpinBox, gear);
    ui->pmChainringSpinBox->setEnabled(true);
    ui->gearBoxChainringSpinBox->setEnabled(true);
    ui->gearSpinBox->setEnabled(true);
    isoRatioAnswered = true;
    updateWriteButton();
    emit sig_statusBarNotify(kActionSuccess, false);
}

void SettingsForm::on_hwInfoGetResp(bool reqTimeout, uint16_t, uint16_t prodId, uint8_t verMajor,
                                    uint8_t verMinor, uint32_t serial)
{
    if (!answerOk(reqTimeout))
        return;
    // The hardware version shows as "V major.minor", so 2 and 1 give "V 2.1"; the first field is
    // not used.
    ui->hardwareLabel->setText(QString("V %1.%2").arg(verMajor).arg(verMinor));
    ui->serialLabel->setText(QString::number(serial));
    ui->productLabel->setText(QString::number(prodId));
    emit sig_statusBarNotify(kActionSuccess, false);
}

void SettingsForm::on_mainFwInfoGetResp(bool reqTimeout, uint8_t verGrand, uint8_t verMajor,
                                        uint8_t verMinor, QDate buildDate, QDate, bool)
{
    if (!answerOk(reqTimeout))
        return;
    // Three version parts, such as 1, 2 and 3, give "V 1.2.3"; the second date and the flag are
    // not used.
    ui->firmwareLabel->setText(QString("V %1.%2.%3").arg(verGrand).arg(verMajor).arg(verMinor));
    ui->buildDateLabel->setText(buildDate.toString("dd.MM.yyyy"));
    emit sig_statusBarNotify(kActionSuccess, false);
}

// The sub-system firmware is asked for but not shown.
void SettingsForm::on_subFwInfoGetResp(bool, uint8_t, uint8_t, uint8_t, QDate, QDate, bool) {}

void SettingsForm::on_mainSysInfoResp(bool reqTimeout, uint32_t operationTime)
{
    if (!answerOk(reqTimeout))
        return;
    // Operating time shows in total hours; this answer posts no success message.
    ui->opTimeLabel->setText(operatingTimeText(operationTime));
}

// ---- service view -----------------------------------------------------------

bool SettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are handled here; every other event goes to the default filter.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Shift+Alt+A, with no other modifier, reveals the hidden control-loop frame and gain table.
    if (key->key() == Qt::Key_A
        && key->modifiers() == (Qt::ShiftModifier | Qt::AltModifier)) {
        ui->controlLoopParamFrame->show();
        ui->tblGain->show();
    }
    qDebug("Ate key press %d", key->key());
    // Every key press reaching the tab widget is consumed here, whether or not it was the
    // shortcut.
    return true;
}
