/*
 * Declares the object that holds the application's persistent settings and moves them between a
 * QSettings store and the rest of the program. loadSettings fills the members through the private
 * load groups and the read helpers, which take a key and a default. The save groups write the
 * members back. The constants give the bounds that the stored values are measured against. Other
 * objects learn of most values by connecting to the sig_ signals, because only a few members have
 * getters.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>

// Forward-declared because the class holds only a pointer, so users of this header do not need the
// QSettings include.
class QSettings;

// The single owner of the persistent settings. Every value is held as a
// member, read with its default and limit, announced through its own change
// signal (at every load and by its setter) and written back by saveSettings.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    // Stored as uint32_t like netPortValue, and it lies inside kMinNetPort..kMaxNetPort, which is
    // 1..65535, the range of a 16-bit port number.
    static constexpr uint32_t kDefaultNetPort = 10002;
    // Power high and low values are uint16_t, so this limit of 4096 fits well inside that type.
    static constexpr uint16_t kPowerLimit = 4096;
    // Cadence and heart-rate values are uint8_t, so their limits of 250 stay below that type's
    // ceiling of 255.
    static constexpr uint8_t kCadenceLimit = 250;
    static constexpr uint8_t kHeartrateLimit = 250;
    // Speed and torque are the only float ranges, and both have the same limit of 199.9.
    static constexpr float kSpeedLimit = 199.9f;
    static constexpr float kTorqueLimit = 199.9f;
    // Other parts size averaging buffers and divide with these: keep them sane.
    static constexpr uint32_t kMinSmoothingFactor = 1;
    static constexpr uint32_t kMaxSmoothingFactor = 20;
    // The recording interval is an int, unlike the unsigned members, so a negative value can occur
    // and must fall outside these bounds.
    static constexpr int kMinRecordingIntervall = 0;
    static constexpr int kMaxRecordingIntervall = 9;
    // The test time window has only a lower bound; no maximum constant is declared.
    static constexpr uint32_t kMinTestTimeWindow = 1;
    static constexpr uint32_t kMinNetPort = 1;
    static constexpr uint32_t kMaxNetPort = 65535;

    // Members start at the zero values below until loadSettings runs.
    explicit AppSettings(QObject *parent = nullptr);

    // Reads every value from the store into the members; resetToDefaults and saveSettings share
    // the same members.
    void loadSettings();
    void saveSettings();
    void resetToDefaults();

    void setNetIp(QString ip);
    void setNetPort(uint32_t port);
    void setSmoothingFactor(uint32_t value);
    void setPowerColor(QColor color);
    void setCadenceColor(QColor color);
    void setSpeedColor(QColor color);
    void setHeartrateColor(QColor color);
    void setTorqueColor(QColor color);
    void setPowerEnabled(bool enabled);
    void setCadenceEnabled(bool enabled);
    void setSpeedEnabled(bool enabled);
    void setHeartrateEnabled(bool enabled);
    void setTorqueEnabled(bool enabled);
    void setPower30sEnabled(bool enabled);
    void setCadence30sEnabled(bool enabled);
    void setSpeed30sEnabled(bool enabled);
    void setHeartrate30sEnabled(bool enabled);
    void setTorque30sEnabled(bool enabled);
    void setPowerHighValue(uint16_t power);
    void setCadenceHighValue(uint8_t value);
    void setSpeedHighValue(float value);
    void setHeartrateHighValue(uint8_t value);
    void setTorqueHighValue(float value);
    void setPowerLowValue(uint16_t value);
    void setCadenceLowValue(uint8_t value);
    void setSpeedLowValue(float value);
    void setHeartrateLowValue(uint8_t value);
    void setTorqueLowValue(float value);
    void setAutoPowerHighValue(bool value);
    void setAutoCadenceHighValue(bool value);
    void setAutoHeartrateHighValue(bool value);
    void setAutoSpeedHighValue(bool value);
    void setAutoTorqueHighValue(bool value);
    void setDevChartPercent(uint8_t value);
    void setDevChartColor1(QColor color);
    void setDevChartColor2(QColor color);
    void setDevChartColor3(QColor color);
    void setShowEntireTest(bool value);
    void setTestTimeWindow(uint32_t seconds);
    void setStartTestByCadence(bool value);
    void setStopTestByCadence(bool value);
    void setRecordingIntervall(int value);
    void setExtKeyCtrlEnabled(bool value);
    void setSaveDataAtTestEnd(bool value);

    // Only these values have getters. The enabled flags, the high and low values, the auto flags,
    // the dev chart percent, show-entire-test and the time window reach other objects only through
    // their signals.
    QString netIp() const { return netAddress; }
    uint32_t netPort() const { return netPortValue; }
    uint32_t smoothingFactor() const { return smoothing; }
    int recordingIntervall() const { return recordingInterval; }
    QColor powerColor() const { return powerColorValue; }
    QColor cadenceColor() const { return cadenceColorValue; }
    QColor speedColor() const { return speedColorValue; }
    QColor heartrateColor() const { return heartrateColorValue; }
    QColor torqueColor() const { return torqueColorValue; }
    QColor devChartColor1() const { return devChartColor1Value; }
    QColor devChartColor2() const { return devChartColor2Value; }
    QColor devChartColor3() const { return devChartColor3Value; }
    bool startTestByCadence() const { return startByCadence; }
    bool stopTestByCadence() const { return stopByCadence; }
    bool saveDataAtTestEnd() const { return saveAtTestEnd; }
    bool extKeyCtrlEnabled() const { return extKeyCtrl; }

signals:
    void sig_setNetIp(QString ip);
    void sig_setNetPort(uint32_t port);
    void sig_setSmoothingFactor(uint32_t value);
    void sig_setPowerColor(QColor color);
    void sig_setCadenceColor(QColor color);
    void sig_setSpeedColor(QColor color);
    void sig_setHeartrateColor(QColor color);
    void sig_setTorqueColor(QColor color);
    void sig_setPowerEnabled(bool enabled);
    void sig_setCadenceEnabled(bool enabled);
    void sig_setSpeedEnabled(bool enabled);
    void sig_setHeartrateEnabled(bool enabled);
    void sig_setTorqueEnabled(bool enabled);
    void sig_setPower30sEnabled(bool enabled);
    void sig_setCadence30sEnabled(bool enabled);
    void sig_setSpeed30sEnabled(bool enabled);
    void sig_setHeartrate30sEnabled(bool enabled);
    void sig_setTorque30sEnabled(bool enabled);
    void sig_setPowerHighValue(uint16_t power);
    void sig_setCadenceHighValue(uint8_t value);
    void sig_setSpeedHighValue(float value);
    void sig_setHeartrateHighValue(uint8_t value);
    void sig_setTorqueHighValue(float value);
    void sig_setPowerLowValue(uint16_t value);
    void sig_setCadenceLowValue(uint8_t value);
    void sig_setSpeedLowValue(float value);
    void sig_setHeartrateLowValue(uint8_t value);
    void sig_setTorqueLowValue(float value);
    void sig_setAutoPowerHighValue(bool value);
    void sig_setAutoCadenceHighValue(bool value);
    void sig_setAutoHeartrateHighValue(bool value);
    void sig_setAutoSpeedHighValue(bool value);
    void sig_setAutoTorqueHighValue(bool value);
    void sig_setShowEntireTest(bool value);
    // Carries two values, while setTestTimeWindow takes only seconds, so refreshRate is supplied
    // inside the class.
    void sig_setTestTimeWindow(uint32_t seconds, uint32_t refreshRate);
    void sig_setStartTestByCadence(bool value);
    void sig_setStopTestByCadence(bool value);
    void sig_setRecordingIntervall(int value);
    // Has no public setter; the database path is changed only by the private load and save groups
    // and defaultDatabasePath.
    void sig_setDatabasePath(QString dbPath);
    void sig_setDevChartPercent(uint8_t value);
    void sig_setDevChartColor1(QColor color);
    void sig_setDevChartColor2(QColor color);
    void sig_setDevChartColor3(QColor color);
    void sig_setExtKeyCtrlEnabled(bool value);
    void sig_setSaveDataAtTestEnd(bool value);
    // A separate signal from the per-value signals, so receivers can react once to a whole load.
    void sig_settingsLoaded();

private:
    // Static and float-only: it works on a member passed by reference, the form the float speed
    // and torque values take, and reports through its bool result.
    static bool takeAxisValue(float &member, float value, float limit);
    void loadNetwork();
    void loadChartColors();
    void loadChartFlags();
    void loadChartRanges();
    void loadDevChart();
    void loadTest();
    void loadPath();
    void saveNetwork();
    void saveChart();
    void saveDevChart();
    void saveTest();
    void savePath();

    // Each helper reads one key and takes the value to fall back on; readColor takes its default
    // as a plain QRgb integer.
    uint32_t readUInt(const QString &key, uint32_t defaultValue) const;
    float readFloat(const QString &key, float defaultValue) const;
    bool readBool(const QString &key, bool defaultValue) const;
    QColor readColor(const QString &key, QRgb defaultValue) const;

    static QString defaultDatabasePath();

    // Starts null; each load and save helper goes through this one store.
    QSettings *settings = nullptr;
    // No public getter, setter or signal exists for this member; only the private load and save
    // code can reach it.
    QString lastOpenTestFile;
    QString netAddress;
    uint32_t netPortValue = 0;
    // Starts at 0, below kMinSmoothingFactor, so anything that reads it before loadSettings gets
    // that 0.
    uint32_t smoothing = 0;
    QColor powerColorValue;
    QColor cadenceColorValue;
    QColor heartrateColorValue;
    QColor speedColorValue;
    QColor torqueColorValue;
    bool powerEnabled = false;
    bool cadenceEnabled = false;
    bool speedEnabled = false;
    bool heartrateEnabled = false;
    bool torqueEnabled = false;
    bool power30sEnabled = false;
    bool cadence30sEnabled = false;
    bool speed30sEnabled = false;
    bool heartrate30sEnabled = false;
    bool torque30sEnabled = false;
    uint16_t powerHigh = 0;
    uint8_t cadenceHigh = 0;
    float speedHigh = 0;
    uint8_t heartrateHigh = 0;
    float torqueHigh = 0;
    uint16_t powerLow = 0;
    uint8_t cadenceLow = 0;
    float speedLow = 0;
    uint8_t heartrateLow = 0;
    float torqueLow = 0;
    bool autoPowerHigh = false;
    bool autoCadenceHigh = false;
    bool autoHeartrateHigh = false;
    bool autoSpeedHigh = false;
    bool autoTorqueHigh = false;
    bool showEntireTest = false;
    uint32_t testTimeWindow = 0;
    bool startByCadence = false;
    bool stopByCadence = false;
    int recordingInterval = 0;
    QString databasePath;
    uint8_t devChartPercent = 0;
    QColor devChartColor1Value;
    QColor devChartColor2Value;
    QColor devChartColor3Value;
    bool extKeyCtrl = false;
    bool saveAtTestEnd = false;
    bool loading = false;
};
