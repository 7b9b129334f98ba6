/*
 * Keeps the program's settings in a QSettings store, grouped as Network, Chart, DevChart, Test and
 * Path. loadSettings reads every key through the setters, so each value is bounded and announced
 * by its signal as if it had just been set. It then writes the whole set back and emits
 * sig_settingsLoaded. While loading is set, saveSettings does nothing, so a listener that saves in
 * answer to a signal cannot write a half-read set. The database folder is the last value
 * announced; resetToDefaults clears the store and runs the same load.
 */
#include "storage/appsettings.h"

#include "link/deviceaddress.h"
#include "storage/privatefolder.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QtDebug>
#include <algorithm>
#include <cmath>

namespace {
// The store is opened under these names, and QStandardPaths::AppDataLocation builds the default
// database folder from the names set on the application, so changing them moves both.
const char *const kOrganizationName = "ZAV GmbH";
const char *const kOrganizationDomain = "zav.de";
const char *const kApplicationName = "ZAV Ergometer Software";

const char *const kDefaultNetIp = "192.168.0.92";
constexpr uint32_t kDefaultSmoothingFactor = 3;
constexpr QRgb kDefaultPowerColor = 0xFF9ACD32;
constexpr QRgb kDefaultCadenceColor = 0xFF1E90FF;
constexpr QRgb kDefaultSpeedColor = 0xFFCA278C;
constexpr QRgb kDefaultHeartrateColor = 0xFFD15050;
constexpr QRgb kDefaultTorqueColor = 0xFFD1CB1F;
constexpr uint32_t kDefaultPowerHigh = 400;
constexpr uint32_t kDefaultCadenceHigh = 250;
constexpr float kDefaultSpeedHigh = 100.0f;
constexpr uint32_t kDefaultHeartrateHigh = 250;
constexpr float kDefaultTorqueHigh = 99.0f;
constexpr uint32_t kDefaultDevChartPercent = 30;
constexpr QRgb kDefaultDevChartColor1 = 0xFF72AF46;
constexpr QRgb kDefaultDevChartColor2 = 0xFFD1CB1F;
constexpr QRgb kDefaultDevChartColor3 = 0xFFD15050;
constexpr uint32_t kDefaultTestTimeWindow = 300;
constexpr uint32_t kTestTimeWindowRefreshRate = 1;

// Both ends are inclusive; loadNetwork and setNetPort both go through it, so a port outside the
// range is never held.
bool isValidPort(uint32_t port)
{
    return port >= AppSettings::kMinNetPort && port <= AppSettings::kMaxNetPort;
}
} // namespace

AppSettings::AppSettings(QObject *parent)
    : QObject(parent)
{
    QCoreApplication::setOrganizationName(kOrganizationName);
    QCoreApplication::setOrganizationDomain(kOrganizationDomain);
    QCoreApplication::setApplicationName(kApplicationName);
    // Parented to this object and deleted with it; every load and save below goes through this one
    // store.
    settings = new QSettings(kOrganizationName, kApplicationName, this);
}

// ---- load ---------------------------------------------------------------

void AppSettings::loadSettings()
{
    // Without a store nothing is read, nothing is announced and sig_settingsLoaded is not emitted.
    if (!settings)
        return;
    // Held for the whole read so that saves set off by the setters' signals are skipped, as
    // saveSettings checks it.
    loading = true;
    loadNetwork();
    // loadChartColors, loadChartFlags and loadChartRanges open no group of their own: their keys
    // are read relative to this one, so they must stay between this beginGroup and the endGroup
    // below.
    settings->beginGroup("Chart");
    // Until its own key is read in "Test", the interval reads as index 0.
    recordingInterval = 0;
    // A stored text that is no number reads as 0 through toUInt, and setSmoothingFactor then
    // raises it to kMinSmoothingFactor.
    setSmoothingFactor(readUInt("smoothing_factor", kDefaultSmoothingFactor));
    loadChartColors();
    loadChartFlags();
    loadChartRanges();
    settings->endGroup();
    loadDevChart();
    loadTest();
    // Last of the reads, so every other value has been set and announced before the database
    // folder is.
    loadPath();
    loading = false;
    // loading is cleared first, or this save would be skipped; it writes back every value as the
    // setters bounded it, so defaults and corrected values reach the file.
    saveSettings();
    emit sig_settingsLoaded();
}

void AppSettings::loadNetwork()
{
    settings->beginGroup("Network");
    // The check a typed address gets; a loose form from an older file stays
    // as stored, so the page shows it refused and the link is not made.
    const QString storedAddress = settings->value("ip_adress", kDefaultNetIp).toString();
    const QString address = acceptedDeviceAddress(storedAddress);
    // setNetIp announces only a change, so a reload that finds the same address sends no
    // sig_setNetIp; setNetPort below behaves the same way.
    setNetIp(address.isEmpty() ? storedAddress : address);
    // The port is kept as text; anything that is no usable port falls back to the default.
    bool isNumber = false;
    // Stored as text, as saveNetwork writes it; toUInt in base 10 clears isNumber for a text such
    // as "80a" or an empty one, and a number outside kMinNetPort to kMaxNetPort also falls back to
    // the default.
    uint32_t port = settings->value("ip_port", kDefaultNetPort).toString().toUInt(&isNumber, 10);
    if (!isNumber || !isValidPort(port))
        port = kDefaultNetPort;
    setNetPort(port);
    settings->endGroup();
}

void AppSettings::loadChartColors()
{
    setPowerColor(readColor("power_color", kDefaultPowerColor));
    setCadenceColor(readColor("cadence_color", kDefaultCadenceColor));
    setSpeedColor(readColor("speed_color", kDefaultSpeedColor));
    setHeartrateColor(readColor("heartrate_color", kDefaultHeartrateColor));
    setTorqueColor(readColor("torque_color", kDefaultTorqueColor));
}

void AppSettings::loadChartFlags()
{
    setPowerEnabled(readBool("power_enabled", true));
    setCadenceEnabled(readBool("cadence_enabled", true));
    setSpeedEnabled(readBool("speed_enabled", true));
    setHeartrateEnabled(readBool("heartrate_enabled", true));
    setTorqueEnabled(readBool("torque_enabled", true));
    setPower30sEnabled(readBool("power_30s_enabled", true));
    setCadence30sEnabled(readBool("cadence_30s_enabled", false));
    setSpeed30sEnabled(readBool("speed_30s_enabled", false));
    setHeartrate30sEnabled(readBool("heartrate_30s_enabled", true));
    setTorque30sEnabled(readBool("torque_30s_enabled", false));
}

void AppSettings::loadChartRanges()
{
    // The integer values keep their low bits, as their member types do.
    setPowerHighValue(uint16_t(readUInt("power_high_value", kDefaultPowerHigh)));
    // For example, a stored 300 becomes the uint8_t 44 before setCadenceHighValue caps it at
    // kCadenceLimit.
    setCadenceHighValue(uint8_t(readUInt("cadence_high_value", kDefaultCadenceHigh)));
    setSpeedHighValue(readFloat("speed_high_value", kDefaultSpeedHigh));
    setHeartrateHighValue(uint8_t(readUInt("heartrate_high_value", kDefaultHeartrateHigh)));
    setTorqueHighValue(readFloat("torque_high_value", kDefaultTorqueHigh));
    // Each low value is bounded on its own against the same limit as its high value; the two are
    // not compared.
    setPowerLowValue(uint16_t(readUInt("power_low_value", 0)));
    setCadenceLowValue(uint8_t(readUInt("cadence_low_value", 0)));
    setSpeedLowValue(readFloat("speed_low_value", 0));
    setHeartrateLowValue(uint8_t(readUInt("heartrate_low_value", 0)));
    setTorqueLowValue(readFloat("torque_low_value", 0));
    setAutoPowerHighValue(readBool("auto_power_high_value", true));
    setAutoCadenceHighValue(readBool("auto_cadence_high_value", true));
    setAutoHeartrateHighValue(readBool("auto_heartrate_high_value", true));
    setAutoSpeedHighValue(readBool("auto_speed_high_value", true));
    setAutoTorqueHighValue(readBool("auto_torque_high_value", true));
}

void AppSettings::loadDevChart()
{
    settings->beginGroup("DevChart");
    // The percent is cut to 8 bits like the chart ranges, and setDevChartPercent takes it without
    // a bound.
    setDevChartPercent(uint8_t(readUInt("dev_chart_percent", kDefaultDevChartPercent)));
    setDevChartColor1(readColor("dev_chart_color_1", kDefaultDevChartColor1));
    setDevChartColor2(readColor("dev_chart_color_2", kDefaultDevChartColor2));
    setDevChartColor3(readColor("dev_chart_color_3", kDefaultDevChartColor3));
    settings->endGroup();
}

void AppSettings::loadTest()
{
    settings->beginGroup("Test");
    setShowEntireTest(readBool("show_entire_test", true));
    // setTestTimeWindow raises a value below kMinTestTimeWindow to that minimum, so a stored 0
    // gives the minimum.
    setTestTimeWindow(readUInt("test_time_window", kDefaultTestTimeWindow));
    setStartTestByCadence(readBool("start_test_by_cadence", false));
    setStopTestByCadence(readBool("stop_test_by_cadence", false));
    // Read unsigned like every integer key; a negative number comes back as itself.
    setRecordingIntervall(int(readUInt("recording_intervall", 0)));
    setExtKeyCtrlEnabled(readBool("ext_key_ctrl_enabled", false));
    // Read straight into the member, not through a setter: it has no bound and sends no signal.
    lastOpenTestFile = settings->value("last_open_test_file", QString()).toString();
    setSaveDataAtTestEnd(readBool("save_data_at_test_end", false));
    settings->endGroup();
}

void AppSettings::loadPath()
{
    settings->beginGroup("Path");
    const QString defaultFolder = defaultDatabasePath();
    // The default folder is made even when another path is stored, so it exists whenever the load
    // falls back to it.
    PrivateFolder::ensure(defaultFolder);
    databasePath = settings->value("database_path", defaultFolder).toString();
    // An empty folder would put the databases in the file system root.
    if (databasePath.isEmpty())
        databasePath = defaultFolder;
    // Emitted while the Path group is still open; the receiver takes the folder as it is announced
    // here.
    emit sig_setDatabasePath(databasePath);
    settings->endGroup();
}

// These readers work relative to the current group; a stored value of the wrong kind converts as
// QVariant converts it, and toUInt, for example, gives 0 for a text that is no number, which the
// setter then bounds.
uint32_t AppSettings::readUInt(const QString &key, uint32_t defaultValue) const
{
    return settings->value(key, defaultValue).toUInt();
}

float AppSettings::readFloat(const QString &key, float defaultValue) const
{
    return settings->value(key, defaultValue).toFloat();
}

bool AppSettings::readBool(const QString &key, bool defaultValue) const
{
    return settings->value(key, defaultValue).toBool();
}

QColor AppSettings::readColor(const QString &key, QRgb defaultValue) const
{
    // A color is stored as the unsigned integer of its QRgb, alpha included, as saveChart writes
    // it, so fromRgba restores the alpha too.
    return QColor::fromRgba(settings->value(key, uint(defaultValue)).toUInt());
}

QString AppSettings::defaultDatabasePath()
{
    // Built from the organization and application names set in the constructor.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// ---- save ---------------------------------------------------------------

void AppSettings::saveSettings()
{
    // A listener saving during a load would write values not read yet; the
    // load's own save at its end writes everything.
    if (!settings || loading)
        return;
    // Every group is written in full on each save, whichever value changed.
    saveNetwork();
    saveChart();
    saveDevChart();
    saveTest();
    savePath();
    // Flush at once so a change survives a crash.
    settings->sync();
    // A failed write is only logged; the values held in memory stay as they are.
    if (settings->status() != QSettings::NoError)
        qWarning("Settings could not be written to %s", qUtf8Printable(settings->fileName()));
}

void AppSettings::saveNetwork()
{
    settings->beginGroup("Network");
    settings->setValue("ip_adress", netAddress);
    // Written as decimal text, the form loadNetwork parses back with toUInt in base 10.
    settings->setValue("ip_port", QString::number(netPortValue, 10));
    settings->endGroup();
}

void AppSettings::saveChart()
{
    settings->beginGroup("Chart");
    settings->setValue("smoothing_factor", smoothing);
    settings->setValue("power_color", powerColorValue.rgba());
    settings->setValue("cadence_color", cadenceColorValue.rgba());
    settings->setValue("speed_color", speedColorValue.rgba());
    settings->setValue("heartrate_color", heartrateColorValue.rgba());
    settings->setValue("torque_color", torqueColorValue.rgba());
    settings->setValue("power_enabled", powerEnabled);
    settings->setValue("cadence_enabled", cadenceEnabled);
    settings->setValue("speed_enabled", speedEnabled);
    settings->setValue("heartrate_enabled", heartrateEnabled);
    settings->setValue("torque_enabled", torqueEnabled);
    settings->setValue("power_30s_enabled", power30sEnabled);
    settings->setValue("cadence_30s_enabled", cadence30sEnabled);
    settings->setValue("speed_30s_enabled", speed30sEnabled);
    settings->setValue("heartrate_30s_enabled", heartrate30sEnabled);
    settings->setValue("torque_30s_enabled", torque30sEnabled);
    // The narrow integer members are widened to int so the store holds plain numbers, which
    // readUInt reads back.
    settings->setValue("power_high_value", int(powerHigh));
    settings->setValue("cadence_high_value", int(cadenceHigh));
    settings->setValue("speed_high_value", speedHigh);
    settings->setValue("heartrate_high_value", int(heartrateHigh));
    settings->setValue("torque_high_value", torqueHigh);
    settings->setValue("power_low_value", int(powerLow));
    settings->setValue("cadence_low_value", int(cadenceLow));
    settings->setValue("speed_low_value", speedLow);
    settings->setValue("heartrate_low_value", int(heartrateLow));
    settings->setValue("torque_low_value", torqueLow);
    settings->setValue("auto_power_high_value", autoPowerHigh);
    settings->setValue("auto_cadence_high_value", autoCadenceHigh);
    settings->setValue("auto_heartrate_high_value", autoHeartrateHigh);
    settings->setValue("auto_speed_high_value", autoSpeedHigh);
    settings->setValue("auto_torque_high_value", autoTorqueHigh);
    settings->endGroup();
}

void AppSettings::saveDevChart()
{
    settings->beginGroup("DevChart");
    settings->setValue("dev_chart_percent", int(devChartPercent));
    settings->setValue("dev_chart_color_1", devChartColor1Value.rgba());
    settings->setValue("dev_chart_color_2", devChartColor2Value.rgba());
    settings->setValue("dev_chart_color_3", devChartColor3Value.rgba());
    settings->endGroup();
}

void AppSettings::saveTest()
{
    settings->beginGroup("Test");
    settings->setValue("show_entire_test", showEntireTest);
    settings->setValue("test_time_window", testTimeWindow);
    settings->setValue("start_test_by_cadence", startByCadence);
    settings->setValue("stop_test_by_cadence", stopByCadence);
    // loadTest reads this back through readUInt and setRecordingIntervall clamps it again.
    settings->setValue("recording_intervall", recordingInterval);
    settings->setValue("ext_key_ctrl_enabled", extKeyCtrl);
    settings->setValue("last_open_test_file", lastOpenTestFile);
    settings->setValue("save_data_at_test_end", saveAtTestEnd);
    settings->endGroup();
}

void AppSettings::savePath()
{
    settings->beginGroup("Path");
    settings->setValue("database_path", databasePath);
    settings->endGroup();
}

void AppSettings::resetToDefaults()
{
    if (!settings)
        return;
    // clear removes every key, so the load below finds none, takes each default, including the
    // default database folder, writes them all and announces each one.
    settings->clear();
    loadSettings();
}

// ---- setters ------------------------------------------------------------

void AppSettings::setNetIp(QString ip)
{
    // Unchanged text returns without a signal; any other text is held and announced with no check
    // of its form here.
    if (ip == netAddress)
        return;
    netAddress = ip;
    emit sig_setNetIp(netAddress);
}

void AppSettings::setNetPort(uint32_t port)
{
    // A port the socket cannot use is refused, never passed on.
    if (port == netPortValue || !isValidPort(port))
        return;
    netPortValue = port;
    emit sig_setNetPort(netPortValue);
}

void AppSettings::setSmoothingFactor(uint32_t value)
{
    // A value outside kMinSmoothingFactor to kMaxSmoothingFactor becomes the nearer bound, and the
    // bounded value is the one announced, even when it equals the one held.
    smoothing = std::clamp(value, kMinSmoothingFactor, kMaxSmoothingFactor);
    emit sig_setSmoothingFactor(smoothing);
}

void AppSettings::setPowerColor(QColor color)
{
    powerColorValue = color;
    emit sig_setPowerColor(color);
}

void AppSettings::setCadenceColor(QColor color)
{
    cadenceColorValue = color;
    emit sig_setCadenceColor(color);
}

void AppSettings::setSpeedColor(QColor color)
{
    speedColorValue = color;
    emit sig_setSpeedColor(color);
}

void AppSettings::setHeartrateColor(QColor color)
{
    heartrateColorValue = color;
    emit sig_setHeartrateColor(color);
}

void AppSettings::setTorqueColor(QColor color)
{
    torqueColorValue = color;
    emit sig_setTorqueColor(color);
}

void AppSettings::setPowerEnabled(bool enabled)
{
    powerEnabled = enabled;
    emit sig_setPowerEnabled(enabled);
}

void AppSettings::setCadenceEnabled(bool enabled)
{
    cadenceEnabled = enabled;
    emit sig_setCadenceEnabled(enabled);
}

void AppSettings::setSpeedEnabled(bool enabled)
{
    speedEnabled = enabled;
    emit sig_setSpeedEnabled(enabled);
}

void AppSettings::setHeartrateEnabled(bool enabled)
{
    heartrateEnabled = enabled;
    emit sig_setHeartrateEnabled(enabled);
}

void AppSettings::setTorqueEnabled(bool enabled)
{
    torqueEnabled = enabled;
    emit sig_setTorqueEnabled(enabled);
}

void AppSettings::setPower30sEnabled(bool enabled)
{
    power30sEnabled = enabled;
    emit sig_setPower30sEnabled(enabled);
}

void AppSettings::setCadence30sEnabled(bool enabled)
{
    cadence30sEnabled = enabled;
    emit sig_setCadence30sEnabled(enabled);
}

void AppSettings::setSpeed30sEnabled(bool enabled)
{
    speed30sEnabled = enabled;
    emit sig_setSpeed30sEnabled(enabled);
}

void AppSettings::setHeartrate30sEnabled(bool enabled)
{
    heartrate30sEnabled = enabled;
    emit sig_setHeartrate30sEnabled(enabled);
}

void AppSettings::setTorque30sEnabled(bool enabled)
{
    torque30sEnabled = enabled;
    emit sig_setTorque30sEnabled(enabled);
}

void AppSettings::setPowerHighValue(uint16_t power)
{
    // A power high above kPowerLimit is refused outright: the held value stays and no signal goes
    // out, while the cadence, heart rate and power low setters cut a value down to their limit
    // instead.
    if (power > kPowerLimit)
        return;
    powerHigh = power;
    emit sig_setPowerHighValue(powerHigh);
}

void AppSettings::setCadenceHighValue(uint8_t value)
{
    // Cut to kCadenceLimit and announced, even when the value is unchanged.
    cadenceHigh = std::min(value, kCadenceLimit);
    emit sig_setCadenceHighValue(cadenceHigh);
}

// No number, or an infinite one, is refused as a power high beyond its
// limit is: the held value stays and nothing is announced.
bool AppSettings::takeAxisValue(float &member, float value, float limit)
{
    // NaN and both infinities fail isfinite; a finite value is bounded only from above, by the
    // limit.
    if (!std::isfinite(value))
        return false;
    member = std::min(value, limit);
    return true;
}

void AppSettings::setSpeedHighValue(float value)
{
    // The signal carries the value as held after the cut, not the value passed in.
    if (takeAxisValue(speedHigh, value, kSpeedLimit))
        emit sig_setSpeedHighValue(speedHigh);
}

void AppSettings::setHeartrateHighValue(uint8_t value)
{
    heartrateHigh = std::min(value, kHeartrateLimit);
    emit sig_setHeartrateHighValue(heartrateHigh);
}

void AppSettings::setTorqueHighValue(float value)
{
    if (takeAxisValue(torqueHigh, value, kTorqueLimit))
        emit sig_setTorqueHighValue(torqueHigh);
}

void AppSettings::setPowerLowValue(uint16_t value)
{
    powerLow = std::min(value, kPowerLimit);
    emit sig_setPowerLowValue(powerLow);
}

void AppSettings::setCadenceLowValue(uint8_t value)
{
    cadenceLow = std::min(value, kCadenceLimit);
    emit sig_setCadenceLowValue(cadenceLow);
}

void AppSettings::setSpeedLowValue(float value)
{
    if (takeAxisValue(speedLow, value, kSpeedLimit))
        emit sig_setSpeedLowValue(speedLow);
}

void AppSettings::setHeartrateLowValue(uint8_t value)
{
    heartrateLow = std::min(value, kHeartrateLimit);
    emit sig_setHeartrateLowValue(heartrateLow);
}

void AppSettings::setTorqueLowValue(float value)
{
    if (takeAxisValue(torqueLow, value, kTorqueLimit))
        emit sig_setTorqueLowValue(torqueLow);
}

void AppSettings::setAutoPowerHighValue(bool value)
{
    autoPowerHigh = value;
    emit sig_setAutoPowerHighValue(value);
}

void AppSettings::setAutoCadenceHighValue(bool value)
{
    autoCadenceHigh = value;
    emit sig_setAutoCadenceHighValue(value);
}

void AppSettings::setAutoHeartrateHighValue(bool value)
{
    autoHeartrateHigh = value;
    emit sig_setAutoHeartrateHighValue(value);
}

void AppSettings::setAutoSpeedHighValue(bool value)
{
    autoSpeedHigh = value;
    emit sig_setAutoSpeedHighValue(value);
}

void AppSettings::setAutoTorqueHighValue(bool value)
{
    autoTorqueHigh = value;
    emit sig_setAutoTorqueHighValue(value);
}

void AppSettings::setDevChartPercent(uint8_t value)
{
    devChartPercent = value;
    emit sig_setDevChartPercent(value);
}

void AppSettings::setDevChartColor1(QColor color)
{
    devChartColor1Value = color;
    emit sig_setDevChartColor1(color);
}

void AppSettings::setDevChartColor2(QColor color)
{
    devChartColor2Value = color;
    emit sig_setDevChartColor2(color);
}

void AppSettings::setDevChartColor3(QColor color)
{
    devChartColor3Value = color;
    emit sig_setDevChartColor3(color);
}

void AppSettings::setShowEntireTest(bool value)
{
    showEntireTest = value;
    emit sig_setShowEntireTest(value);
}

void AppSettings::setTestTimeWindow(uint32_t seconds)
{
    testTimeWindow = std::max(seconds, kMinTestTimeWindow);
    // The window is announced together with the fixed refresh rate kTestTimeWindowRefreshRate.
    emit sig_setTestTimeWindow(testTimeWindow, kTestTimeWindowRefreshRate);
}

void AppSettings::setStartTestByCadence(bool value)
{
    startByCadence = value;
    emit sig_setStartTestByCadence(value);
}

void AppSettings::setStopTestByCadence(bool value)
{
    stopByCadence = value;
    emit sig_setStopTestByCadence(value);
}

void AppSettings::setRecordingIntervall(int value)
{
    // Bounded to kMinRecordingIntervall to kMaxRecordingIntervall; loadSettings zeroes the member
    // before the Chart group, and this call, reached from the Test group, sets the stored value
    // afterwards.
    recordingInterval = std::clamp(value, kMinRecordingIntervall, kMaxRecordingIntervall);
    emit sig_setRecordingIntervall(recordingInterval);
}

void AppSettings::setExtKeyCtrlEnabled(bool value)
{
    extKeyCtrl = value;
    emit sig_setExtKeyCtrlEnabled(value);
}

void AppSettings::setSaveDataAtTestEnd(bool value)
{
    saveAtTestEnd = value;
    emit sig_setSaveDataAtTestEnd(value);
}
