/*
 * Declares the settings page and the state it keeps between its widgets, AppSettings and the
 * device links. The private slots take the user's edits to AppSettings, and the public on_set*
 * slots carry each stored value back into its widget. Device requests go out through ScmIndoor and
 * ScmDevInfo, and their answers come back to the on_*Resp slots. Those answers set the answered
 * flags and the out-of-range marks, which decide what Write and Set may send.
 */
#pragma once

#include <QColor>
#include <QDate>
#include <QSet>
#include <QString>
#include <QTime>
#include <QWidget>
#include <cstdint>
#include <initializer_list>

class QAbstractSpinBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class QTimer;
class AppSettings;
class ScmDevInfo;
class ScmIndoor;

namespace Ui {
class SettingsForm;
}

// The settings page: the Network, Chart and Test tabs edit the application
// settings (each change stored at once, shown only through the settings'
// own announcements); the Ergometer tab reads and writes the device's
// calibration and holds a hidden service view for the brake's control loop.
class SettingsForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kStatusTimeoutMs = 5000;
    static constexpr int kGainRows = 11;
    static constexpr int kGainColumns = 15;

    SettingsForm(QWidget *parent, AppSettings *settings, ScmIndoor *indoor, ScmDevInfo *devInfo);
    ~SettingsForm() override;

    // The eight reads that fill the Ergometer tab (Read, and each opening).
    void readDeviceParameters();
    // During a test the link's address and port stay as they are and the
    // device is neither read nor written: the stop must reach the brake.
    void setTestRunning(bool running);

signals:
    // Carries a message for the status bar and whether it reports an error.
    void sig_statusBarNotify(QString str, bool error);

public slots:
    void on_statusBarNotify(QString str, bool error);
    void on_statusTimerTimeout();
    // The link's state: answers count only from the device connected now.
    void on_netConnected();
    void on_netDisconnected();

    // Announcements from AppSettings: each puts the value just stored into its widget, so a widget
    // shows only what the settings hold.
    void on_setNetIp(QString ip);
    void on_setNetPort(uint32_t port);
    void on_setSmoothingFactor(uint32_t value);
    void on_setPowerColor(QColor color);
    void on_setCadenceColor(QColor color);
    void on_setSpeedColor(QColor color);
    void on_setHeartrateColor(QColor color);
    void on_setTorqueColor(QColor color);
    void on_setPowerEnabled(bool enabled);
    void on_setCadenceEnabled(bool enabled);
    void on_setSpeedEnabled(bool enabled);
    void on_setHeartrateEnabled(bool enabled);
    void on_setTorqueEnabled(bool enabled);
    void on_setPower30sEnabled(bool enabled);
    void on_setCadence30sEnabled(bool enabled);
    void on_setSpeed30sEnabled(bool enabled);
    void on_setHeartrate30sEnabled(bool enabled);
    void on_setTorque30sEnabled(bool enabled);
    void on_setPowerHighValue(uint16_t power);
    void on_setCadenceHighValue(uint8_t value);
    void on_setSpeedHighValue(float value);
    void on_setHeartrateHighValue(uint8_t value);
    void on_setTorqueHighValue(float value);
    void on_setPowerLowValue(uint16_t value);
    void on_setCadenceLowValue(uint8_t value);
    void on_setSpeedLowValue(float value);
    void on_setHeartrateLowValue(uint8_t value);
    void on_setTorqueLowValue(float value);
    void on_setAutoPowerHighValue(bool value);
    void on_setAutoCadenceHighValue(bool value);
    void on_setAutoHeartrateHighValue(bool value);
    void on_setAutoSpeedHighValue(bool value);
    void on_setAutoTorqueHighValue(bool value);
    void on_setShowEntireTest(bool value);
    void on_setTestTimeWindow(uint32_t seconds);
    void on_setStartTestByCadence(bool value);
    void on_setStopTestByCadence(bool value);
    void on_setRecordingIntervall(int value);
    void on_setExtKeyCtrlEnabled(bool value);
    void on_setSaveDataAtTestEnd(bool value);
    void on_setDevChartPercent(uint8_t value);
    void on_setDevChartColor1(QColor color);
    void on_setDevChartColor2(QColor color);
    void on_setDevChartColor3(QColor color);

protected:
    // Overrides QObject's filter to see events of the widgets the form watches before they do.
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    // The user's edits: each passes its value to AppSettings, whose announcement then reaches the
    // matching on_set* slot.
    void on_ipLineEditEditingFinished();
    void on_ipPortSpinBoxValueChanged(int value);
    void on_smoothingFactorSpinBoxValueChanged(int value);
    void on_powerColorPushButtonClicked();
    void on_cadenceColorPushButtonClicked();
    void on_speedColorPushButtonClicked();
    void on_heartrateColorPushButtonClicked();
    void on_torqueColorPushButtonClicked();
    void on_powerVisibleRadioButtonClicked(bool checked);
    void on_heartrateVisibleRadioButtonClicked(bool checked);
    void on_cadenceVisibleRadioButtonClicked(bool checked);
    void on_speedVisibleRadioButtonClicked(bool checked);
    void on_torqueVisibleRadioButtonClicked(bool checked);
    void on_power30sVisibleRadioButtonClicked(bool checked);
    void on_heartrate30sVisibleRadioButtonClicked(bool checked);
    void on_cadence30sVisibleRadioButtonClicked(bool checked);
    void on_speed30sVisibleRadioButtonClicked(bool checked);
    void on_torque30sVisibleRadioButtonClicked(bool checked);
    void on_powerLowValueSpinBoxValueChanged(int value);
    void on_heartrateLowValueSpinBoxValueChanged(int value);
    void on_cadenceLowValueSpinBoxValueChanged(int value);
    void on_speedLowValueDoubleSpinBoxValueChanged(double value);
    void on_torqueLowValueDoubleSpinBoxValueChanged(double value);
    void on_powerHighValueSpinBoxValueChanged(int value);
    void on_heartrateHighValueSpinBoxValueChanged(int value);
    void on_cadenceHighValueSpinBoxValueChanged(int value);
    void on_speedHighValueDoubleSpinBoxValueChanged(double value);
    void on_torqueHighValueDoubleSpinBoxValueChanged(double value);
    void on_autoPowerHighValueRadioButtonClicked(bool checked);
    void on_autoCadenceHighValueRadioButtonClicked(bool checked);
    void on_autoHeartrateHighValueRadioButtonClicked(bool checked);
    void on_autoSpeedHighValueRadioButtonClicked(bool checked);
    void on_autoTorqueHighValueRadioButtonClicked(bool checked);
    void on_showEntireTestRadioButtonClicked(bool checked);
    void on_showTestTimeWindowRadioButtonClicked(bool checked);
    void on_startTestByCadenceRadioButtonClicked(bool checked);
    void on_startTestByStartButtonRadioButtonClicked(bool checked);
    void on_stopTestByCadenceRadioButtonClicked(bool checked);
    void on_stopTestByStartButtonRadioButtonClicked(bool checked);
    void on_recordingIntervallComboBoxValueChanged(int value);
    void on_extKeysRadioButtonClicked(bool checked);
    void on_saveDataAtTestEndRadioButtonClicked(bool checked);
    void on_devColorPushButton_1_Clicked();
    void on_devColorPushButton_2_Clicked();
    void on_devColorPushButton_3_Clicked();
    void on_devChartPercentSpinBoxValueChanged(int value);
    void on_testTimeWindowTimeEditTimeChanged(QTime time);

    // Ergometer tab actions: the control-loop Get and Set, the calibration Read and Write, and the
    // control mode selector.
    void on_ctrlModeComboBoxValueChanged(int value);
    void on_getControlParamPushButtonClicked();
    void on_setControlParamPushButtonClicked();
    void on_readButtonClicked();
    void on_writeButtonClicked();
    // Device answers, each led by reqTimeout; answerOk takes that flag before any value is shown.
    void on_controlLoopParamResp(bool reqTimeout, double ka, double kb, double kc, double sf,
                                 uint8_t speedIdx, uint8_t powerIdx, uint8_t gain,
                                 uint8_t ctrlMode);
    void on_zeroOffsetResp(bool reqTimeout, bool autoOffset, uint16_t offset);
    void on_slopeResp(bool reqTimeout, bool autoSlope, float slope);
    void on_circResp(bool reqTimeout, uint16_t circ);
    void on_isoRatioResp(bool reqTimeout, uint8_t gearBoxChainRing, uint8_t pmChainring,
                         uint8_t gear);
    void on_hwInfoGetResp(bool reqTimeout, uint16_t manId, uint16_t prodId, uint8_t verMajor,
                          uint8_t verMinor, uint32_t serial);
    void on_mainFwInfoGetResp(bool reqTimeout, uint8_t verGrand, uint8_t verMajor,
                              uint8_t verMinor, QDate buildDate, QDate expDate, bool isBeta);
    void on_subFwInfoGetResp(bool reqTimeout, uint8_t verGrand, uint8_t verMajor,
                             uint8_t verMinor, QDate buildDate, QDate expDate, bool isBeta);
    void on_mainSysInfoResp(bool reqTimeout, uint32_t operationTime);

private:
    // Wiring, split by concern: buttons, settings widgets, settings echoes, device answers and
    // device edits.
    void connectDeviceButtons();
    void connectNetworkAndChartWidgets();
    void connectChannelWidgets();
    void connectTestWidgets();
    void connectEchoes();
    void connectChannelEchoes();
    void connectDeviceAnswers();
    void connectDeviceEdits();
    void setDescription();

    // setter is the AppSettings member that stores the chosen colour, so one helper serves every
    // colour button; current is the colour the dialog starts from.
    void chooseColor(QPushButton *button, QColor current, void (AppSettings::*setter)(QColor));
    void save();

    // Device values: shown without counting as the user's edit, and marked
    // when the widget had to bound them; a marked value is never sent.
    void showDeviceValue(QSpinBox *box, int value);
    // Overload for the fractional fields.
    void showDeviceValue(QDoubleSpinBox *box, double value);
    // reported keeps the device's value as text, because the box can hold only the value it
    // bounded.
    void markOutOfRange(QAbstractSpinBox *box, const QString &reported);
    void unmark(QAbstractSpinBox *box);
    // True if any of the given boxes is in outOfRange; the list lets a caller name the boxes of
    // one send inline.
    bool anyMarked(std::initializer_list<QAbstractSpinBox *> boxes) const;
    // Clears what the device has answered, so values from an earlier device or address are never
    // sent to the current one.
    void forgetDeviceAnswers();
    // Enable Write and Set from the answered flags and the marks.
    void updateWriteButton();
    void updateSetButton();
    // Takes a reply's reqTimeout flag and returns whether the reply's values may be used.
    bool answerOk(bool reqTimeout);

    // The calibration as the page shows it, gathered in one struct so that the Write question and
    // the write itself use the same values.
    struct Calibration {
        double slope;
        uint16_t circumference;
        uint8_t pmChainring;
        uint8_t gearBoxChainring;
        uint8_t gear;
    };
    Calibration shownCalibration() const;
    // Builds the confirmation text for Write from the values and from whether auto slope is off;
    // static, so it uses only what it is given.
    static QString writeQuestion(const Calibration &values, bool autoSlopeOff);

    // The control-loop values Set sends, plus the control mode.
    struct ControlLoop {
        double ka;
        double kb;
        double kc;
        double sf;
        uint8_t mode;
    };
    ControlLoop shownControlLoop() const;
    // Confirmation text for Set; unlike writeQuestion it is a member and may read the form's
    // state.
    QString setQuestion(const ControlLoop &values) const;

    // Generated widgets of the page; nullptr until the constructor fills it.
    Ui::SettingsForm *ui = nullptr;
    AppSettings *settings = nullptr;
    ScmIndoor *indoor = nullptr;
    ScmDevInfo *devInfo = nullptr;
    QTimer *statusTimer = nullptr;

    // What the connected device has answered since the link last came up or
    // the address or port changed; Write and Set send only values it
    // reported or the user chose.
    // Counts as up until the page hears otherwise: the first connection
    // has no earlier answers to forget.
    bool linkUp = true;
    // One flag for each calibration answer; each begins false, so nothing counts as reported until
    // the device has answered.
    bool slopeAnswered = false;
    bool circAnswered = false;
    bool isoRatioAnswered = false;
    bool controlLoopAnswered = false;
    // The auto-slope state from the last slope answer.
    bool autoSlopeRead = false;
    // Starts at -1, before any slope has been read.
    int slopeReadTenths = -1; // the slope last read
    // The boxes whose device value had to be bounded; anyMarked checks this set before a send.
    QSet<QAbstractSpinBox *> outOfRange;
    // Set through setTestRunning; while true the device is left alone.
    bool testRunning = false;
};
