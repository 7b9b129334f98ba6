/*
 * Tests AppSettings by writing its INI store directly through QSettings, calling its load, set,
 * save and reset methods, and checking which signals fire, in what order, with what arguments, and
 * what ends up back in the file. Before each test the store is emptied, then a fresh AppSettings
 * is built and a SignalLog is connected to every signal it declares. After each test cleanup drops
 * both objects and restores the store and network seed through TestEnvironment. Data-driven tests
 * cover defaults, how loaded values are limited, and how setters limit and announce. The remaining
 * tests cover save timing, repeated loads, saving from a signal handler during a load, and reset.
 */
#include "storage/appsettings.h"
#include "tests/support/testmain.h"

#include <QDir>
#include <QFile>
#include <QMetaMethod>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <functional>
#include <map>
#include <memory>

namespace {
// Every helper below opens this same file, so what they write is what the next loadSettings call
// reads.
QString storePath()
{
    return TestEnvironment::settingsFilePath();
}

// The store is written and read through its INI file, as another program would.
void writeStore(const QVariantMap &values)
{
    // clear() drops every key first, so the map's keys are the only ones left; an empty map leaves
    // an empty store.
    QSettings store(storePath(), QSettings::IniFormat);
    store.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());
    // Forces the write to disk before the caller builds or loads an AppSettings.
    store.sync();
}

// A new QSettings per call, so no instance is held between reads; a missing key gives an invalid
// QVariant.
QVariant storedValue(const QString &key)
{
    return QSettings(storePath(), QSettings::IniFormat).value(key);
}

// Floats are written in full double precision ("199.89999389648438").
bool storedAs(const QVariant &actual, const QString &expected)
{
    // Text is compared first, then both sides as float. For example, a stored "199.89999389648438"
    // against "199.9" fails as text, but both convert to the same float, so it matches. An
    // expected text that is not a number only matches as text.
    if (actual.toString() == expected)
        return true;
    bool isNumber = false;
    const float number = expected.toFloat(&isNumber);
    return isNumber && actual.toFloat() == number;
}

QStringList storedKeys()
{
    return QSettings(storePath(), QSettings::IniFormat).allKeys();
}

QStringList storedGroups()
{
    return QSettings(storePath(), QSettings::IniFormat).childGroups();
}

// Raw bytes let a test see whether the file itself changed, independent of any QSettings cache; an
// unreadable file gives an empty array.
QByteArray storeBytes()
{
    QFile file(storePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString defaultFolder()
{
    // AppDataLocation is built from the application and organization names, which is why data rows
    // cannot compute it up front.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Data rows are made before any AppSettings has named the application, so
// they name the default folder by this marker.
const QString kDefaultFolderMarker = "<default folder>";

// Turns the marker into the real default folder when the test runs; any other value, including an
// invalid QVariant, is returned unchanged.
QVariant resolved(const QVariant &value)
{
    return value == QVariant(kDefaultFolderMarker) ? QVariant(defaultFolder()) : value;
}

// Same substitution for the stored-text column, which is a QString rather than a QVariant.
QString resolved(const QString &text)
{
    return text == kDefaultFolderMarker ? defaultFolder() : text;
}

QVariant color(QRgb rgba)
{
    // Signals carry QColor, so the expected argument wraps a QColor built from the ARGB integer.
    return QVariant::fromValue(QColor::fromRgba(rgba));
}

template <typename T>
QVariant typed(T value)
{
    // Fixes the QVariant's metatype to T, so the expected value has the same type as the signal
    // argument, for example uint8_t or float.
    return QVariant::fromValue<T>(value);
}

// Expected emission order of a first load from an empty store: 45 value signals in this order,
// then sig_settingsLoaded last, 46 names in all.
const QStringList kAnnounceOrder = {
    "sig_setNetIp", "sig_setNetPort", "sig_setSmoothingFactor",
    "sig_setPowerColor", "sig_setCadenceColor", "sig_setSpeedColor", "sig_setHeartrateColor",
    "sig_setTorqueColor",
    "sig_setPowerEnabled", "sig_setCadenceEnabled", "sig_setSpeedEnabled",
    "sig_setHeartrateEnabled", "sig_setTorqueEnabled",
    "sig_setPower30sEnabled", "sig_setCadence30sEnabled", "sig_setSpeed30sEnabled",
    "sig_setHeartrate30sEnabled", "sig_setTorque30sEnabled",
    "sig_setPowerHighValue", "sig_setCadenceHighValue", "sig_setSpeedHighValue",
    "sig_setHeartrateHighValue", "sig_setTorqueHighValue",
    "sig_setPowerLowValue", "sig_setCadenceLowValue", "sig_setSpeedLowValue",
    "sig_setHeartrateLowValue", "sig_setTorqueLowValue",
    "sig_setAutoPowerHighValue", "sig_setAutoCadenceHighValue", "sig_setAutoHeartrateHighValue",
    "sig_setAutoSpeedHighValue", "sig_setAutoTorqueHighValue",
    "sig_setDevChartPercent", "sig_setDevChartColor1", "sig_setDevChartColor2",
    "sig_setDevChartColor3",
    "sig_setShowEntireTest", "sig_setTestTimeWindow", "sig_setStartTestByCadence",
    "sig_setStopTestByCadence", "sig_setRecordingIntervall", "sig_setExtKeyCtrlEnabled",
    "sig_setSaveDataAtTestEnd", "sig_setDatabasePath", "sig_settingsLoaded"};

const QStringList kGroups = {"Chart", "DevChart", "Network", "Path", "Test"};
// 45 keys announced in the defaults table, plus Test/last_open_test_file, which is stored but has
// no signal.
constexpr int kKeyCount = 46;

// Records the order of every AppSettings signal and the arguments of each.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    // Starting at methodOffset() skips QObject's own methods, so only signals declared by
    // AppSettings are hooked. Each signal gets two listeners: the record slot, which logs its name
    // into order, and a QSignalSpy keyed by name, which keeps the arguments of each emission.
    explicit SignalLog(AppSettings *settings)
    {
        const QMetaObject &meta = AppSettings::staticMetaObject;
        // record() takes no arguments, so it can be connected to a signal of any signature.
        const QMetaMethod recordSlot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
            const QMetaMethod signal = meta.method(i);
            if (signal.methodType() != QMetaMethod::Signal)
                continue;
            connect(settings, signal, this, recordSlot);
            spies[signal.name()] = std::make_unique<QSignalSpy>(settings, signal);
        }
    }

    // Uses map::at, so a name that is not an AppSettings signal throws instead of returning 0.
    int count(const QByteArray &signal) const { return spies.at(signal)->count(); }
    QVariant lastArgument(const QByteArray &signal, int index = 0) const
    {
        const QSignalSpy &spy = *spies.at(signal);
        // An empty spy gives an invalid QVariant, which is what the rows use to mean "not
        // announced"; index selects a later argument.
        return spy.isEmpty() ? QVariant() : spy.last().at(index);
    }
    // Empties both the order and every spy, so later checks count only emissions made after this
    // call.
    void clear()
    {
        order.clear();
        for (auto &entry : spies)
            entry.second->clear();
    }

    // Names of emitted signals in emission order, across all signals, appended by record().
    QStringList order;

public slots:
    // senderSignalIndex() is an index into the sender's full meta-object, so it looks up the
    // signal's own name.
    void record() { order << sender()->metaObject()->method(senderSignalIndex()).name(); }

private:
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
};

using Setter = std::function<void(AppSettings &, const QVariant &)>;

// Maps a setter name from the data rows to a call that converts the QVariant to that setter's
// parameter type. The uint16_t and uint8_t casts keep only the low bits before the call, but every
// row passes values that fit: 4097 and 4096 fit 16 bits, and 255 fits 8.
const std::map<QString, Setter> kSetters = {
    {"setNetIp", [](AppSettings &s, const QVariant &v) { s.setNetIp(v.toString()); }},
    {"setNetPort", [](AppSettings &s, const QVariant &v) { s.setNetPort(v.toUInt()); }},
    {"setSmoothingFactor",
     [](AppSettings &s, const QVariant &v) { s.setSmoothingFactor(v.toUInt()); }},
    {"setPowerHighValue",
     [](AppSettings &s, const QVariant &v) { s.setPowerHighValue(uint16_t(v.toUInt())); }},
    {"setCadenceLowValue",
     [](AppSettings &s, const QVariant &v) { s.setCadenceLowValue(uint8_t(v.toUInt())); }},
    {"setSpeedHighValue",
     [](AppSettings &s, const QVariant &v) { s.setSpeedHighValue(v.toFloat()); }},
    {"setTorqueLowValue",
     [](AppSettings &s, const QVariant &v) { s.setTorqueLowValue(v.toFloat()); }},
    {"setTestTimeWindow",
     [](AppSettings &s, const QVariant &v) { s.setTestTimeWindow(v.toUInt()); }},
    {"setRecordingIntervall",
     [](AppSettings &s, const QVariant &v) { s.setRecordingIntervall(v.toInt()); }},
    {"setDevChartPercent",
     [](AppSettings &s, const QVariant &v) { s.setDevChartPercent(uint8_t(v.toUInt())); }},
};
} // namespace

// Each private slot is a QTest test function; a *_data slot supplies rows to the slot of the same
// name, and init and cleanup run around every row.
class TstAppSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyStoreAnnouncesEveryKeyInOrder();
    void defaultsAreAnnouncedAndStored_data();
    void defaultsAreAnnouncedAndStored();
    void storedValueIsLimited_data();
    void storedValueIsLimited();
    void setterLimitsAndAnnounces_data();
    void setterLimitsAndAnnounces();
    void settersWaitForSaveWhichReachesTheFile();
    void secondLoadAnnouncesAddressAndPortOnlyWhenChanged();
    void saveDuringLoadWritesNothing();
    void resetToDefaultsClearsAndReloads();

private:
    // Reset in cleanup after log, so the spies and connections go before the object they watch.
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<SignalLog> log;
};

void TstAppSettings::init()
{
    // The store is emptied before construction, so nothing from an earlier test can reach this
    // AppSettings.
    writeStore({});
    settings = std::make_unique<AppSettings>();
    // Built after settings exists, because its constructor connects to that instance.
    log = std::make_unique<SignalLog>(settings.get());
}

void TstAppSettings::cleanup()
{
    // The log goes first so its spies detach before the watched object is destroyed.
    log.reset();
    settings.reset();
    // Leave the store as the test environment seeded it.
    writeStore({});
    // Emptying the store also removed the network keys, so they are seeded again with the default
    // loopback port.
    TestEnvironment::seedNetwork(TestEnvironment::kDefaultLoopbackPort);
}

void TstAppSettings::emptyStoreAnnouncesEveryKeyInOrder()
{
    // The default folder is derived from these two names, so they are checked before the folder is
    // deleted.
    QCOMPARE(QCoreApplication::organizationName(), QString("ZAV GmbH"));
    QCOMPARE(QCoreApplication::applicationName(), QString("ZAV Ergometer Software"));
    // Deleting the folder first shows that loadSettings creates it, rather than finding it left
    // over from a previous run.
    QVERIFY(QDir(defaultFolder()).removeRecursively());

    settings->loadSettings();

    // The full 46-name order from an empty store, including the closing sig_settingsLoaded.
    QCOMPARE(log->order, kAnnounceOrder);
    QStringList keys = storedKeys();
    QCOMPARE(keys.size(), kKeyCount);
    QCOMPARE(storedGroups(), kGroups);
    // This key is written with an empty string even though no signal announces it.
    QCOMPARE(storedValue("Test/last_open_test_file"), QVariant(QString()));
    // The default data folder is made at every load and kept private.
    const QFileInfo folder(defaultFolder());
    QVERIFY(folder.isDir());
    // Masks every group and other permission bit; an empty result means only the owner bits may be
    // set.
    QCOMPARE(folder.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                     | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
             QFile::Permissions());
}

// Columns: the store key, its signal, the one argument expected on load from an empty store, and
// the stored text. Rows are named after their key.
void TstAppSettings::defaultsAreAnnouncedAndStored_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("announced");
    QTest::addColumn<QString>("stored");

    auto row = [](const char *key, const char *signal, const QVariant &announced,
                  const QString &stored) {
        QTest::newRow(key) << QString(key) << QByteArray(signal) << announced << stored;
    };
    auto colorRow = [&row](const char *key, const char *signal, QRgb rgba) {
        // The stored text is the ARGB integer in decimal, while the signal carries a QColor built
        // from the same value.
        row(key, signal, color(rgba), QString::number(rgba));
    };
    row("Network/ip_adress", "sig_setNetIp", QString("192.168.0.92"), "192.168.0.92");
    row("Network/ip_port", "sig_setNetPort", typed<uint32_t>(10002), "10002");
    row("Chart/smoothing_factor", "sig_setSmoothingFactor", typed<uint32_t>(3), "3");
    colorRow("Chart/power_color", "sig_setPowerColor", 0xFF9ACD32);
    colorRow("Chart/cadence_color", "sig_setCadenceColor", 0xFF1E90FF);
    colorRow("Chart/speed_color", "sig_setSpeedColor", 0xFFCA278C);
    colorRow("Chart/heartrate_color", "sig_setHeartrateColor", 0xFFD15050);
    colorRow("Chart/torque_color", "sig_setTorqueColor", 0xFFD1CB1F);
    row("Chart/power_enabled", "sig_setPowerEnabled", true, "true");
    row("Chart/cadence_enabled", "sig_setCadenceEnabled", true, "true");
    row("Chart/speed_enabled", "sig_setSpeedEnabled", true, "true");
    row("Chart/heartrate_enabled", "sig_setHeartrateEnabled", true, "true");
    row("Chart/torque_enabled", "sig_setTorqueEnabled", true, "true");
    row("Chart/power_30s_enabled", "sig_setPower30sEnabled", true, "true");
    row("Chart/cadence_30s_enabled", "sig_setCadence30sEnabled", false, "false");
    row("Chart/speed_30s_enabled", "sig_setSpeed30sEnabled", false, "false");
    row("Chart/heartrate_30s_enabled", "sig_setHeartrate30sEnabled", true, "true");
    row("Chart/torque_30s_enabled", "sig_setTorque30sEnabled", false, "false");
    row("Chart/power_high_value", "sig_setPowerHighValue", typed<uint16_t>(400), "400");
    row("Chart/cadence_high_value", "sig_setCadenceHighValue", typed<uint8_t>(250), "250");
    row("Chart/speed_high_value", "sig_setSpeedHighValue", typed<float>(100.0f), "100");
    row("Chart/heartrate_high_value", "sig_setHeartrateHighValue", typed<uint8_t>(250), "250");
    row("Chart/torque_high_value", "sig_setTorqueHighValue", typed<float>(99.0f), "99");
    row("Chart/power_low_value", "sig_setPowerLowValue", typed<uint16_t>(0), "0");
    row("Chart/cadence_low_value", "sig_setCadenceLowValue", typed<uint8_t>(0), "0");
    row("Chart/speed_low_value", "sig_setSpeedLowValue", typed<float>(0), "0");
    row("Chart/heartrate_low_value", "sig_setHeartrateLowValue", typed<uint8_t>(0), "0");
    row("Chart/torque_low_value", "sig_setTorqueLowValue", typed<float>(0), "0");
    row("Chart/auto_power_high_value", "sig_setAutoPowerHighValue", true, "true");
    row("Chart/auto_cadence_high_value", "sig_setAutoCadenceHighValue", true, "true");
    row("Chart/auto_heartrate_high_value", "sig_setAutoHeartrateHighValue", true, "true");
    row("Chart/auto_speed_high_value", "sig_setAutoSpeedHighValue", true, "true");
    row("Chart/auto_torque_high_value", "sig_setAutoTorqueHighValue", true, "true");
    row("DevChart/dev_chart_percent", "sig_setDevChartPercent", typed<uint8_t>(30), "30");
    colorRow("DevChart/dev_chart_color_1", "sig_setDevChartColor1", 0xFF72AF46);
    colorRow("DevChart/dev_chart_color_2", "sig_setDevChartColor2", 0xFFD1CB1F);
    colorRow("DevChart/dev_chart_color_3", "sig_setDevChartColor3", 0xFFD15050);
    row("Test/show_entire_test", "sig_setShowEntireTest", true, "true");
    row("Test/test_time_window", "sig_setTestTimeWindow", typed<uint32_t>(300), "300");
    row("Test/start_test_by_cadence", "sig_setStartTestByCadence", false, "false");
    row("Test/stop_test_by_cadence", "sig_setStopTestByCadence", false, "false");
    row("Test/recording_intervall", "sig_setRecordingIntervall", 0, "0");
    row("Test/ext_key_ctrl_enabled", "sig_setExtKeyCtrlEnabled", false, "false");
    row("Test/save_data_at_test_end", "sig_setSaveDataAtTestEnd", false, "false");
    // Both columns use the marker, because the default folder is only known once the test runs.
    row("Path/database_path", "sig_setDatabasePath", kDefaultFolderMarker, kDefaultFolderMarker);
}

// init left the store empty, so a single load must announce each default once and write it back.
void TstAppSettings::defaultsAreAnnouncedAndStored()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, announced);
    QFETCH(QString, stored);

    settings->loadSettings();

    QCOMPARE(log->count(signal), 1);
    QCOMPARE(log->lastArgument(signal), resolved(announced));
    // On failure the message prints the text actually stored.
    QVERIFY2(storedAs(storedValue(key), resolved(stored)), qPrintable(storedValue(key).toString()));
}

// Each row stores one key, loads, and checks the announcement and what is written back. For
// example, 70000 keeps its low 16 bits, 70000 - 65536 = 4464, which is above 4096, so it is
// ignored. 65636 - 65536 = 100, which is within range, so 100 is announced. Power low 5000 is cut
// to 4096 rather than ignored.
void TstAppSettings::storedValueIsLimited_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("announced"); // invalid: not announced
    QTest::addColumn<QString>("stored");

    // An invalid QVariant marks rows where the signal is expected not to fire.
    const QVariant none;
    auto row = [](const char *name, const char *key, const QVariant &value, const char *signal,
                  const QVariant &announced, const QString &stored) {
        QTest::newRow(name) << QString(key) << value << QByteArray(signal) << announced << stored;
    };
    // Above 4096 the held value (0 before any load) stays and is written back.
    row("power high 5000 ignored", "Chart/power_high_value", 5000, "sig_setPowerHighValue",
        none, "0");
    row("power high 70000 is 4464, ignored", "Chart/power_high_value", 70000,
        "sig_setPowerHighValue", none, "0");
    row("power high 65636 is 100", "Chart/power_high_value", 65636, "sig_setPowerHighValue",
        typed<uint16_t>(100), "100");
    row("power low 5000 limited", "Chart/power_low_value", 5000, "sig_setPowerLowValue",
        typed<uint16_t>(4096), "4096");
    // 300 keeps its low 8 bits, 300 - 256 = 44, which is under the limit of 250, so 44 is
    // announced and stored.
    row("cadence high 300 keeps low bits", "Chart/cadence_high_value", 300,
        "sig_setCadenceHighValue", typed<uint8_t>(44), "44");
    row("cadence high 251 limited", "Chart/cadence_high_value", 251, "sig_setCadenceHighValue",
        typed<uint8_t>(250), "250");
    // 255 fits in 8 bits, so no truncation happens and the limit of 250 applies.
    row("heart rate low 255 limited", "Chart/heartrate_low_value", 255,
        "sig_setHeartrateLowValue", typed<uint8_t>(250), "250");
    row("speed high 250.5 limited", "Chart/speed_high_value", 250.5, "sig_setSpeedHighValue",
        typed<float>(199.9f), "199.9");
    row("speed high negative passes", "Chart/speed_high_value", -5.5, "sig_setSpeedHighValue",
        typed<float>(-5.5f), "-5.5");
    // No number is refused as a value beyond the limit is: the held 0 stays.
    row("speed high not a number ignored", "Chart/speed_high_value", "nan",
        "sig_setSpeedHighValue", none, "0");
    row("torque high infinite ignored", "Chart/torque_high_value", "inf", "sig_setTorqueHighValue",
        none, "0");
    row("speed high minus infinity ignored", "Chart/speed_high_value", "-inf",
        "sig_setSpeedHighValue", none, "0");
    row("torque low not a number ignored", "Chart/torque_low_value", "nan",
        "sig_setTorqueLowValue", none, "0");
    row("torque low text as float", "Chart/torque_low_value", "12.25", "sig_setTorqueLowValue",
        typed<float>(12.25f), "12.25");
    row("deviation percent 300 keeps low bits", "DevChart/dev_chart_percent", 300,
        "sig_setDevChartPercent", typed<uint8_t>(44), "44");
    // Text that is no number gives colour 0, which is announced and stored as "0".
    row("colour that is no number", "Chart/torque_color", "blue", "sig_setTorqueColor",
        color(0), "0");
    row("port text", "Network/ip_port", "8080", "sig_setNetPort", typed<uint32_t>(8080), "8080");
    // A port that is no number, 0, or above 65535 each leave the default 10002 in place, and 10002
    // is announced.
    row("port that is no number", "Network/ip_port", "abc", "sig_setNetPort",
        typed<uint32_t>(10002), "10002");
    row("port 0", "Network/ip_port", "0", "sig_setNetPort", typed<uint32_t>(10002), "10002");
    row("port 70000", "Network/ip_port", "70000", "sig_setNetPort", typed<uint32_t>(10002),
        "10002");
    // Smoothing is kept between 1 and 20, and the recording interval between 0 and 9; "4294967295"
    // gives interval 0.
    row("smoothing 0", "Chart/smoothing_factor", 0, "sig_setSmoothingFactor",
        typed<uint32_t>(1), "1");
    row("smoothing 25", "Chart/smoothing_factor", 25, "sig_setSmoothingFactor",
        typed<uint32_t>(20), "20");
    row("interval 12", "Test/recording_intervall", 12, "sig_setRecordingIntervall", 9, "9");
    row("interval negative", "Test/recording_intervall", -1, "sig_setRecordingIntervall", 0,
        "0");
    row("interval huge", "Test/recording_intervall", "4294967295", "sig_setRecordingIntervall",
        0, "0");
    row("time window 0", "Test/test_time_window", 0, "sig_setTestTimeWindow",
        typed<uint32_t>(1), "1");
    row("address", "Network/ip_adress", "127.0.0.1", "sig_setNetIp", QString("127.0.0.1"),
        "127.0.0.1");
    // An empty folder text falls back to the default folder, which is announced and stored.
    row("empty database folder", "Path/database_path", "", "sig_setDatabasePath",
        kDefaultFolderMarker, kDefaultFolderMarker);
}

void TstAppSettings::storedValueIsLimited()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, announced);
    QFETCH(QString, stored);
    // Only this one key is in the store, so every other setting loads its default.
    writeStore({{key, value}});

    settings->loadSettings();

    // Zero or one emission; with zero, lastArgument is invalid and so is the expected value, so
    // the next comparison still holds.
    QCOMPARE(log->count(signal), announced.isValid() ? 1 : 0);
    QCOMPARE(log->lastArgument(signal), resolved(announced));
    QVERIFY2(storedAs(storedValue(key), resolved(stored)), qPrintable(storedValue(key).toString()));
}

// Each row calls one setter after a load of defaults. Rows named "held" pass the value already
// loaded and expect no signal. Power high 4097 is ignored while 4096 passes. Deviation percent 255
// is announced unchanged, unlike a stored 300, which became 44 on load.
void TstAppSettings::setterLimitsAndAnnounces_data()
{
    QTest::addColumn<QString>("setter");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariant>("announced"); // invalid: not announced

    const QVariant none;
    auto row = [](const char *name, const char *setter, const QVariant &argument,
                  const char *signal, const QVariant &announced) {
        QTest::newRow(name) << QString(setter) << argument << QByteArray(signal) << announced;
    };
    row("held address", "setNetIp", "192.168.0.92", "sig_setNetIp", none);
    row("new address", "setNetIp", "127.0.0.1", "sig_setNetIp", QString("127.0.0.1"));
    row("held port", "setNetPort", 10002, "sig_setNetPort", none);
    row("new port", "setNetPort", 8080, "sig_setNetPort", typed<uint32_t>(8080));
    row("port 0 refused", "setNetPort", 0, "sig_setNetPort", none);
    row("port 65536 refused", "setNetPort", 65536, "sig_setNetPort", none);
    row("power high 4097 ignored", "setPowerHighValue", 4097, "sig_setPowerHighValue", none);
    row("power high 4096", "setPowerHighValue", 4096, "sig_setPowerHighValue",
        typed<uint16_t>(4096));
    row("cadence low 255 limited", "setCadenceLowValue", 255, "sig_setCadenceLowValue",
        typed<uint8_t>(250));
    row("speed high 300 limited", "setSpeedHighValue", 300.0, "sig_setSpeedHighValue",
        typed<float>(199.9f));
    row("torque low 12.5", "setTorqueLowValue", 12.5, "sig_setTorqueLowValue",
        typed<float>(12.5f));
    row("speed high not a number ignored", "setSpeedHighValue", qQNaN(), "sig_setSpeedHighValue",
        none);
    row("speed high infinite ignored", "setSpeedHighValue", qInf(), "sig_setSpeedHighValue", none);
    row("smoothing 0 raised", "setSmoothingFactor", 0, "sig_setSmoothingFactor",
        typed<uint32_t>(1));
    row("smoothing 21 limited", "setSmoothingFactor", 21, "sig_setSmoothingFactor",
        typed<uint32_t>(20));
    row("interval -1 raised", "setRecordingIntervall", -1, "sig_setRecordingIntervall", 0);
    row("interval 10 limited", "setRecordingIntervall", 10, "sig_setRecordingIntervall", 9);
    row("time window 0 raised", "setTestTimeWindow", 0, "sig_setTestTimeWindow",
        typed<uint32_t>(1));
    row("deviation percent unlimited", "setDevChartPercent", 255, "sig_setDevChartPercent",
        typed<uint8_t>(255));
}

void TstAppSettings::setterLimitsAndAnnounces()
{
    QFETCH(QString, setter);
    QFETCH(QVariant, argument);
    QFETCH(QByteArray, signal);
    QFETCH(QVariant, announced);
    // Loading first makes the held values the defaults, and clearing the log means only the
    // setter's own emission is counted.
    settings->loadSettings();
    const uint32_t heldPort = settings->netPort();
    const QString heldIp = settings->netIp();
    log->clear();

    kSetters.at(setter)(*settings, argument);

    QCOMPARE(log->count(signal), announced.isValid() ? 1 : 0);
    QCOMPARE(log->lastArgument(signal), announced);
    // This signal carries a second argument, which these rows expect to be 1.
    if (signal == "sig_setTestTimeWindow")
        QCOMPARE(log->lastArgument(signal, 1), typed<uint32_t>(1));
    // With no announcement, address and port must still equal what was loaded, so a refused port
    // changes nothing.
    if (!announced.isValid()) {
        QCOMPARE(settings->netPort(), heldPort);
        QCOMPARE(settings->netIp(), heldIp);
    }
}

void TstAppSettings::settersWaitForSaveWhichReachesTheFile()
{
    settings->loadSettings();

    settings->setSmoothingFactor(9);
    settings->setRecordingIntervall(4);
    // The setter changes the value held in memory at once, while the file still holds the default
    // "3".
    QCOMPARE(settings->smoothingFactor(), uint32_t(9));
    QCOMPARE(storedValue("Chart/smoothing_factor").toString(), QString("3"));

    settings->saveSettings();
    // On disk at once, not at the store's next flush.
    const QByteArray file = storeBytes();
    QVERIFY2(file.contains("smoothing_factor=9"), file.constData());
    QVERIFY(file.contains("recording_intervall=4"));
    // A save writes every one of the 46 keys, not just the two that changed.
    QCOMPARE(storedKeys().size(), kKeyCount);
}

void TstAppSettings::secondLoadAnnouncesAddressAndPortOnlyWhenChanged()
{
    settings->loadSettings();
    log->clear();

    // With the store unchanged, a repeat load announces everything except the first two names,
    // address and port.
    settings->loadSettings();
    QStringList withoutLink = kAnnounceOrder.mid(2);
    QCOMPARE(log->order, withoutLink);

    {
        QSettings store(storePath(), QSettings::IniFormat);
        // Only the port changes on disk, so the next load announces the port alone, with 8080, and
        // not the address.
        store.setValue("Network/ip_port", "8080");
        store.sync();
    }
    log->clear();
    settings->loadSettings();
    QCOMPARE(log->count("sig_setNetIp"), 0);
    QCOMPARE(log->count("sig_setNetPort"), 1);
    QCOMPARE(log->lastArgument("sig_setNetPort"), typed<uint32_t>(8080));
}

void TstAppSettings::saveDuringLoadWritesNothing()
{
    // The last-file value contains a non-ASCII character, to check that it comes back out of the
    // file unchanged.
    writeStore({{"Chart/smoothing_factor", 15},
                {"DevChart/dev_chart_percent", 77},
                {"Test/last_open_test_file", "C:/Rides/Stufentest ä.erg"}});
    const QByteArray before = storeBytes();
    QByteArray duringLoad;
    // Like the settings page: an echo runs a handler that sets and saves.
    connect(settings.get(), &AppSettings::sig_setSmoothingFactor, this, [&](uint32_t value) {
        // The setter's own emission of 20 re-enters this handler, which returns at once. This
        // stops the handler from recursing, and it is why the log holds exactly two smoothing
        // emissions: 15 from the load and 20 from the setter.
        if (value == 20)
            return;
        settings->setSmoothingFactor(20);
        settings->saveSettings();
        duringLoad = storeBytes();
    });

    settings->loadSettings();

    // The save made inside the load left the file byte for byte as it was before.
    QCOMPARE(duringLoad, before);
    QCOMPARE(log->order.count("sig_setSmoothingFactor"), 2);
    // After the load finishes, the store holds 20 from the handler, and the other stored values
    // and the full key set are kept.
    QCOMPARE(storedValue("Chart/smoothing_factor").toString(), QString("20"));
    QCOMPARE(storedValue("DevChart/dev_chart_percent").toString(), QString("77"));
    QCOMPARE(storedValue("Test/last_open_test_file").toString(),
             QString("C:/Rides/Stufentest ä.erg"));
    QCOMPARE(storedKeys().size(), kKeyCount);
    QCOMPARE(storedGroups(), kGroups);

    // Nothing but the store ever changes the last test file.
    settings->setSmoothingFactor(5);
    settings->saveSettings();
    settings->loadSettings();
    QCOMPARE(storedValue("Test/last_open_test_file").toString(),
             QString("C:/Rides/Stufentest ä.erg"));
}

void TstAppSettings::resetToDefaultsClearsAndReloads()
{
    // The address equals its default and the port is absent. Because both already match the
    // defaults, the reset announces neither of them.
    writeStore({{"Network/ip_adress", "192.168.0.92"},
                {"Chart/smoothing_factor", 9},
                {"Test/last_open_test_file", "x.erg"},
                {"Other/stray", 1}});
    settings->loadSettings();
    QCOMPARE(settings->smoothingFactor(), uint32_t(9));
    log->clear();

    // Expected to clear the store and load again: the non-default smoothing goes back to 3, the
    // stray group disappears, and settingsLoaded comes last.
    settings->resetToDefaults();

    QCOMPARE(log->count("sig_setNetIp"), 0);
    QCOMPARE(log->count("sig_setNetPort"), 0);
    QCOMPARE(log->lastArgument("sig_setSmoothingFactor"), typed<uint32_t>(3));
    QCOMPARE(log->lastArgument("sig_setDatabasePath"), QVariant(defaultFolder()));
    QCOMPARE(log->order.last(), QString("sig_settingsLoaded"));
    // The stray key is gone: exactly 46 keys in the five known groups remain, and the last file is
    // empty again.
    QCOMPARE(storedKeys().size(), kKeyCount);
    QCOMPARE(storedGroups(), kGroups);
    QCOMPARE(storedValue("Test/last_open_test_file").toString(), QString());
    QCOMPARE(storedValue("Chart/smoothing_factor").toString(), QString("3"));
}

ZAV_TEST_MAIN(TstAppSettings)
#include "tst_appsettings.moc"
