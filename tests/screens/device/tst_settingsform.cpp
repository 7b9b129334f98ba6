// The settings tabs against the real settings store (an INI file in the
// test's private folder).
#include "link/networkinterface.h"
#include "link/scmdevinfo.h"
#include "link/scmindoor.h"
#include "screens/device/settingsform.h"
#include "storage/appsettings.h"
#include "tests/support/childwidget.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/signalrecorder.h"
#include "tests/support/testmain.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>

namespace {
// Opens a separate QSettings on the test's settings file for each read, so the checks go through
// the file's keys and not through AppSettings' own getters.
QVariant stored(const QString &key)
{
    QSettings ini(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
    return ini.value(key);
}

// Writes a key ahead of loadSettings so the load sees it; the value is written back when the
// QSettings object is destroyed at the end of the function.
void store(const QString &key, const QVariant &value)
{
    QSettings ini(TestEnvironment::settingsFilePath(), QSettings::IniFormat);
    ini.setValue(key, value);
}
} // namespace

// Each test gets a new AppSettings, ScmIndoor, ScmDevInfo and SettingsForm, built in init on a
// settings file that was just removed.
class TstSettingsForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstLoadShowsDefaults();
    void announcedValueBoundedByWidgetIsWrittenBack();
    void widgetsStoreTheirKeys_data();
    void widgetsStoreTheirKeys();
    void autoDisablesHighValue();
    void radioPairs_data();
    void radioPairs();
    void deviationCaptions_data();
    void deviationCaptions();
    void timeWindowBothWays();
    void colourDialogs_data();
    void colourDialogs();
    void addressTakenWhenEditingEnds_data();
    void addressTakenWhenEditingEnds();
    void storedAddressCheckedAtLoad_data();
    void storedAddressCheckedAtLoad();
    void portTypedAnnouncedOnce();
    void statusLineClearsAfterFiveSeconds();
    void descriptionWithoutLink();

private:
    // Finds a named child widget of the form through the shared test helper.
    template <typename T> T *child(const char *name) const { return childWidget<T>(form, name); }

    AppSettings *settings = nullptr;
    ScmIndoor *indoor = nullptr;
    ScmDevInfo *devInfo = nullptr;
    SettingsForm *form = nullptr;
};

// Removing the file means every test starts from the built-in defaults. The form is built last
// because its constructor takes the other three objects.
void TstSettingsForm::init()
{
    QFile::remove(TestEnvironment::settingsFilePath());
    TestEnvironment::seedNetwork(TestEnvironment::kDefaultLoopbackPort);
    settings = new AppSettings;
    indoor = new ScmIndoor;
    devInfo = new ScmDevInfo;
    form = new SettingsForm(nullptr, settings, indoor, devInfo);
}

// The form goes first, before the objects it was given, and the store it reads from is deleted
// last.
void TstSettingsForm::cleanup()
{
    delete form;
    delete devInfo;
    delete indoor;
    delete settings;
}

// Before loadSettings the port box shows 1 and the second tab is current; after the load the boxes
// show the defaults. The high-value boxes are disabled because their auto buttons start checked,
// which autoDisablesHighValue shows.
void TstSettingsForm::firstLoadShowsDefaults()
{
    QCOMPARE(form->findChild<QTabWidget *>("settingsTabWidget")->currentIndex(), 1);
    QCOMPARE(child<QSpinBox>("portSpinBox")->value(), 1);
    // The recorder is attached before the load so it counts every signal the load and the widget
    // handlers send.
    SignalRecorder announced(settings);
    settings->loadSettings();

    QCOMPARE(child<QLineEdit>("ipLineEdit")->text(), QString("127.0.0.1"));
    QCOMPARE(child<QSpinBox>("portSpinBox")->value(), 10002);
    QCOMPARE(child<QSpinBox>("smoothingFactorSpinBox")->value(), 3);
    QCOMPARE(child<QSpinBox>("devChartPercentSpinBox")->value(), 30);
    QCOMPARE(child<QPushButton>("devColorPushButton_1")->text(), QString("Color 10%"));
    QCOMPARE(child<QPushButton>("devColorPushButton_2")->text(), QString("Color 20%"));
    QCOMPARE(child<QPushButton>("devColorPushButton_3")->text(), QString("Color 30%"));
    QCOMPARE(child<QSpinBox>("powerHighValueSpinBox")->value(), 400);
    QCOMPARE(child<QSpinBox>("cadenceHighValueSpinBox")->value(), 250);
    QCOMPARE(child<QDoubleSpinBox>("speedHighValueDoubleSpinBox")->text(), QString("100.00"));
    QCOMPARE(child<QSpinBox>("heartrateHighValueSpinBox")->value(), 250);
    QCOMPARE(child<QDoubleSpinBox>("torqueHighValueDoubleSpinBox")->text(), QString("99.00"));
    for (const char *name : {"powerHighValueSpinBox", "cadenceHighValueSpinBox",
                             "speedHighValueDoubleSpinBox", "heartrateHighValueSpinBox",
                             "torqueHighValueDoubleSpinBox"})
        QVERIFY2(!child<QAbstractSpinBox>(name)->isEnabled(), name);
    QVERIFY(child<QRadioButton>("showEntireTestRadioButton")->isChecked());
    QVERIFY(!child<QRadioButton>("showTimeWindowRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>("startTestStartButtonRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>("stopTestEndButtonRadioButton")->isChecked());
    QVERIFY(!child<QRadioButton>("cadence30sVisibleRadioButton")->isChecked());
    QVERIFY(child<QRadioButton>("heartrate30sVisibleRadioButton")->isChecked());
    QCOMPARE(child<QTimeEdit>("testTimeWindowTimeEdit")->time(), QTime(0, 5, 0));
    QCOMPARE(child<QPushButton>("powerColorPushButton")->styleSheet(),
             QString("QPushButton { background-color: rgb(154, 205, 50);}"));
    QCOMPARE(child<QPushButton>("hrColorPushButton")->styleSheet(),
             QString("QPushButton { background-color: rgb(209, 80, 80);}"));
    QVERIFY(child<QRadioButton>("automaticMarkersRadioButton")->isHidden());

    // A box the load changed runs its handler once more (announced twice);
    // one it left as it was does not.
    QCOMPARE(announced.count("sig_setSmoothingFactor"), 2);
    QCOMPARE(announced.count("sig_setDevChartPercent"), 2);
    QCOMPARE(announced.count("sig_setPowerHighValue"), 2);
    QCOMPARE(announced.count("sig_setSpeedHighValue"), 2);
    QCOMPARE(announced.count("sig_setTestTimeWindow"), 2);
    // The port box announces only when editing ends (see portTypedAnnouncedOnce), so the load
    // changing it from 1 to 10002 adds no second signal.
    QCOMPARE(announced.count("sig_setNetPort"), 1);
    QCOMPARE(announced.count("sig_setPowerLowValue"), 1);
    QCOMPARE(announced.count("sig_setRecordingIntervall"), 1);
    // A value the load announced is also written to the file.
    QCOMPARE(stored("Chart/smoothing_factor").toInt(), 3);
}

// 199.5 is larger than the speed box accepts, so the box holds 199.00, and that bounded value
// replaces the 199.5 in the file.
void TstSettingsForm::announcedValueBoundedByWidgetIsWrittenBack()
{
    store("Chart/speed_high_value", 199.5);
    settings->loadSettings();
    QCOMPARE(child<QDoubleSpinBox>("speedHighValueDoubleSpinBox")->text(), QString("199.00"));
    QCOMPARE(stored("Chart/speed_high_value").toDouble(), 199.0);
}

// Flag rows click a button once from its default state, and expected is the stored bool
// afterwards, for example cadence 30 s starts unchecked and becomes true. Number rows set the
// value and expect the same number in the file; for the recording-interval combo box the value is
// the index set.
void TstSettingsForm::widgetsStoreTheirKeys_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<double>("value"); // for boxes; buttons are clicked
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    struct Flag {
        const char *widget;
        const char *key;
        bool expected;
    };
    const Flag flags[] = {
        {"powerVisibleRadioButton", "Chart/power_enabled", false},
        {"heartrateVisibleRadioButton", "Chart/heartrate_enabled", false},
        {"cadenceVisibleRadioButton", "Chart/cadence_enabled", false},
        {"speedVisibleRadioButton", "Chart/speed_enabled", false},
        {"torqueVisibleRadioButton", "Chart/torque_enabled", false},
        {"power30sVisibleRadioButton", "Chart/power_30s_enabled", false},
        {"heartrate30sVisibleRadioButton", "Chart/heartrate_30s_enabled", false},
        {"cadence30sVisibleRadioButton", "Chart/cadence_30s_enabled", true},
        {"speed30sVisibleRadioButton", "Chart/speed_30s_enabled", true},
        {"torque30sVisibleRadioButton", "Chart/torque_30s_enabled", true},
        {"autoPowerHighValueRadioButton", "Chart/auto_power_high_value", false},
        {"autoCadenceHighValueRadioButton", "Chart/auto_cadence_high_value", false},
        {"autoHeartrateHighValueRadioButton", "Chart/auto_heartrate_high_value", false},
        {"autoSpeedHighValueRadioButton", "Chart/auto_speed_high_value", false},
        {"autoTorqueHighValueRadioButton", "Chart/auto_torque_high_value", false},
        {"extKeysRadioButton", "Test/ext_key_ctrl_enabled", true},
        {"saveDataRadioButton", "Test/save_data_at_test_end", true},
    };
    for (const Flag &flag : flags)
        QTest::newRow(flag.widget) << flag.widget << 0.0 << flag.key << QVariant(flag.expected);

    struct Number {
        const char *widget;
        double value;
        const char *key;
    };
    const Number numbers[] = {
        {"smoothingFactorSpinBox", 7, "Chart/smoothing_factor"},
        {"powerLowValueSpinBox", 50, "Chart/power_low_value"},
        {"heartrateLowValueSpinBox", 60, "Chart/heartrate_low_value"},
        {"cadenceLowValueSpinBox", 70, "Chart/cadence_low_value"},
        {"speedLowValueDoubleSpinBox", 12.5, "Chart/speed_low_value"},
        {"torqueLowValueDoubleSpinBox", 3.25, "Chart/torque_low_value"},
        {"powerHighValueSpinBox", 1200, "Chart/power_high_value"},
        {"heartrateHighValueSpinBox", 190, "Chart/heartrate_high_value"},
        {"cadenceHighValueSpinBox", 130, "Chart/cadence_high_value"},
        {"speedHighValueDoubleSpinBox", 60.5, "Chart/speed_high_value"},
        {"torqueHighValueDoubleSpinBox", 80.75, "Chart/torque_high_value"},
        {"cmbRecordingintervall", 9, "Test/recording_intervall"},
    };
    for (const Number &number : numbers)
        QTest::newRow(number.widget) << number.widget << number.value << number.key
                                     << QVariant(number.value);
}

// loadSettings runs first so the widgets show their defaults before the one change. Integer spin
// boxes and the combo box take the value truncated to int; the fractional values are only in rows
// for double spin boxes.
void TstSettingsForm::widgetsStoreTheirKeys()
{
    QFETCH(QString, widget);
    QFETCH(double, value);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    settings->loadSettings();
    QWidget *target = form->findChild<QWidget *>(widget);
    QVERIFY(target);
    if (auto *button = qobject_cast<QRadioButton *>(target))
        button->click();
    else if (auto *box = qobject_cast<QSpinBox *>(target))
        box->setValue(int(value));
    else if (auto *box = qobject_cast<QDoubleSpinBox *>(target))
        box->setValue(value);
    else if (auto *combo = qobject_cast<QComboBox *>(target))
        combo->setCurrentIndex(int(value));
    // The QVariant type chosen in the data decides the comparison: a bool for button rows, a
    // double for every number row.
    if (expected.typeId() == QMetaType::Bool)
        QCOMPARE(stored(key).toBool(), expected.toBool());
    else
        QCOMPARE(stored(key).toDouble(), expected.toDouble());
}

// Clicking the checked auto button unchecks it and enables the power high-value box; a second
// click checks it again and disables the box.
void TstSettingsForm::autoDisablesHighValue()
{
    settings->loadSettings();
    auto *autoPower = child<QRadioButton>("autoPowerHighValueRadioButton");
    auto *high = child<QSpinBox>("powerHighValueSpinBox");
    autoPower->click();
    QVERIFY(!autoPower->isChecked());
    QVERIFY(high->isEnabled());
    autoPower->click();
    QVERIFY(autoPower->isChecked());
    QVERIFY(!high->isEnabled());
}

// firstStored and secondStored are the file's value after the first and second click;
// checkedAfterSecond says whether the clicked button is still checked after the second click.
void TstSettingsForm::radioPairs_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("firstStored");
    QTest::addColumn<bool>("secondStored");
    QTest::addColumn<bool>("checkedAfterSecond");
    // The start and stop pairs toggle back; the show pair is exclusive.
    QTest::newRow("start by cadence") << "startTestCadenceRadioButton"
                                      << "startTestStartButtonRadioButton"
                                      << "Test/start_test_by_cadence" << true << false << false;
    QTest::newRow("start button") << "startTestStartButtonRadioButton"
                                  << "startTestCadenceRadioButton" << "Test/start_test_by_cadence"
                                  << false << true << false;
    QTest::newRow("stop by no cadence") << "stopTestNoCadenceRadioButton"
                                        << "stopTestEndButtonRadioButton"
                                        << "Test/stop_test_by_cadence" << true << false << false;
    // Choosing the time window checks it and stores false for show_entire_test; a second click
    // leaves it checked, unlike the start and stop pairs.
    QTest::newRow("show only the last") << "showTimeWindowRadioButton"
                                        << "showEntireTestRadioButton" << "Test/show_entire_test"
                                        << false << false << true;
}

void TstSettingsForm::radioPairs()
{
    QFETCH(QString, clicked);
    QFETCH(QString, other);
    QFETCH(QString, key);
    QFETCH(bool, firstStored);
    QFETCH(bool, secondStored);
    QFETCH(bool, checkedAfterSecond);
    settings->loadSettings();
    auto *button = form->findChild<QRadioButton *>(clicked);
    auto *partner = form->findChild<QRadioButton *>(other);
    QVERIFY(button && partner);
    if (button->isChecked()) {
        // Start from the unchecked side so the first click checks it.
        partner->click();
    }
    button->click();
    QVERIFY(button->isChecked());
    QVERIFY(!partner->isChecked());
    QCOMPARE(stored(key).toBool(), firstStored);

    // In the start and stop pairs the second click unchecks the button and checks its partner,
    // which stores the opposite value.
    button->click();
    QCOMPARE(button->isChecked(), checkedAfterSecond);
    QCOMPARE(partner->isChecked(), !checkedAfterSecond);
    QCOMPARE(stored(key).toBool(), secondStored);
}

// The three captions are a third, two thirds and all of the percent, cut to whole numbers: 100
// gives 33, 66 and 100; 10 gives 3, 6 and 10.
void TstSettingsForm::deviationCaptions_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("100") << 100 << QStringList{"Color 33%", "Color 66%", "Color 100%"};
    QTest::newRow("10") << 10 << QStringList{"Color 3%", "Color 6%", "Color 10%"};
}

void TstSettingsForm::deviationCaptions()
{
    QFETCH(int, percent);
    QFETCH(QStringList, captions);
    settings->loadSettings();
    child<QSpinBox>("devChartPercentSpinBox")->setValue(percent);
    QCOMPARE((QStringList{child<QPushButton>("devColorPushButton_1")->text(),
                          child<QPushButton>("devColorPushButton_2")->text(),
                          child<QPushButton>("devColorPushButton_3")->text()}),
             captions);
    QCOMPARE(stored("DevChart/dev_chart_percent").toInt(), percent);
}

// One hour thirty minutes is stored as 5400 seconds, and a stored 300 seconds is shown as 0:05:00.
void TstSettingsForm::timeWindowBothWays()
{
    settings->loadSettings();
    auto *edit = child<QTimeEdit>("testTimeWindowTimeEdit");
    edit->setTime(QTime(1, 30, 0));
    QCOMPARE(stored("Test/test_time_window").toUInt(), 5400u);

    settings->setTestTimeWindow(300);
    QCOMPARE(edit->time(), QTime(0, 5, 0));

    // A day or more is shown as the longest time of day and stays stored as it is.
    settings->setTestTimeWindow(90000);
    settings->saveSettings();
    QCOMPARE(edit->time(), edit->maximumTime());
    QCOMPARE(stored("Test/test_time_window").toUInt(), 90000u);
}

void TstSettingsForm::colourDialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");
    QTest::newRow("power") << "powerColorPushButton" << "Chart/power_color";
    QTest::newRow("cadence") << "cadenceColorPushButton" << "Chart/cadence_color";
    QTest::newRow("speed") << "speedColorPushButton" << "Chart/speed_color";
    QTest::newRow("heart rate") << "hrColorPushButton" << "Chart/heartrate_color";
    QTest::newRow("torque") << "torqueColorPushButton" << "Chart/torque_color";
    QTest::newRow("deviation 1") << "devColorPushButton_1" << "DevChart/dev_chart_color_1";
    QTest::newRow("deviation 2") << "devColorPushButton_2" << "DevChart/dev_chart_color_2";
    QTest::newRow("deviation 3") << "devColorPushButton_3" << "DevChart/dev_chart_color_3";
}

// The dialog must open preset with the stored colour. Rejecting it changes neither the button's
// style nor the stored value; accepting writes the chosen colour's rgba value and paints the
// button with it.
void TstSettingsForm::colourDialogs()
{
    QFETCH(QString, button);
    QFETCH(QString, key);
    settings->loadSettings();
    auto *colorButton = form->findChild<QPushButton *>(button);
    QVERIFY(colorButton);
    const QString styleBefore = colorButton->styleSheet();
    const uint storedBefore = stored(key).toUInt();

    // The answerer gets the dialog the button click opens and runs the given function on it; the
    // second answerWith replaces the first for the next click.
    DialogAnswerer answerer;
    QColor presetColour;
    answerer.answerWith([&](QDialog *dialog) {
        auto *colours = qobject_cast<QColorDialog *>(dialog);
        QVERIFY(colours);
        presetColour = colours->currentColor();
        colours->reject();
    });
    colorButton->click();
    QCOMPARE(presetColour.rgba(), storedBefore);
    QCOMPARE(colorButton->styleSheet(), styleBefore);
    QCOMPARE(stored(key).toUInt(), storedBefore);

    answerer.answerWith([](QDialog *dialog) {
        auto *colours = qobject_cast<QColorDialog *>(dialog);
        QVERIFY(colours);
        colours->setCurrentColor(QColor(1, 2, 3));
        colours->accept();
    });
    colorButton->click();
    QCOMPARE(colorButton->styleSheet(), QString("QPushButton { background-color: rgb(1, 2, 3);}"));
    QCOMPARE(stored(key).toUInt(), QColor(1, 2, 3).rgba());
}

void TstSettingsForm::addressTakenWhenEditingEnds_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("announced"); // empty: refused
    QTest::newRow("dotted") << "127.0.0.42" << "127.0.0.42";
    QTest::newRow("leading zeros read as decimal") << "127.000.000.042" << "127.0.0.42";
    QTest::newRow("surrounding spaces") << " 127.0.0.43 " << "127.0.0.43";
    QTest::newRow("ipv6 loopback") << "::1" << "::1";
    QTest::newRow("two parts") << "127.1" << "";
    QTest::newRow("hex part") << "0x7f.1" << "";
    QTest::newRow("one number") << "2130706433" << "";
    QTest::newRow("host name") << "localhost" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("part above 255") << "127.0.0.256" << "";
    QTest::newRow("five parts") << "127.0.0.1.5" << "";
}

// Typing alone announces nothing; Return ends the editing and decides the outcome.
void TstSettingsForm::addressTakenWhenEditingEnds()
{
    QFETCH(QString, typed);
    QFETCH(QString, announced);
    settings->loadSettings();
    QSignalSpy addresses(settings, &AppSettings::sig_setNetIp);
    auto *edit = child<QLineEdit>("ipLineEdit");
    edit->clear();
    QTest::keyClicks(edit, typed);
    QCOMPARE(addresses.count(), 0);

    QTest::keyClick(edit, Qt::Key_Return);
    if (announced.isEmpty()) {
        QCOMPARE(addresses.count(), 0);
        QCOMPARE(settings->netIp(), QString("127.0.0.1"));
        QVERIFY(edit->styleSheet().contains("red"));
        QCOMPARE(stored("Network/ip_adress").toString(), QString("127.0.0.1"));
        return;
    }
    // An accepted address is announced once in its normal form, written back into the field in
    // that form, and the red marking is cleared.
    QCOMPARE(addresses.count(), 1);
    QCOMPARE(addresses.first().first().toString(), announced);
    QCOMPARE(edit->text(), announced);
    QVERIFY(edit->styleSheet().isEmpty());
    QCOMPARE(stored("Network/ip_adress").toString(), announced);
}

// A valid stored address is shown in normal form and connects; a loose form is shown as it was
// stored, marked red, and is not passed on to the link.
void TstSettingsForm::storedAddressCheckedAtLoad_data()
{
    QTest::addColumn<QString>("storedAddress");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("connects");
    QTest::newRow("dotted") << "127.0.0.1" << "127.0.0.1" << true;
    QTest::newRow("leading zeros read as decimal") << "127.000.000.001" << "127.0.0.1" << true;
    // Older settings files hold loose forms the socket reads as another address.
    QTest::newRow("two parts") << "127.1" << "127.1" << false;
    QTest::newRow("one number") << "2130706433" << "2130706433" << false;
    QTest::newRow("hex part") << "0x7f.1" << "0x7f.1" << false;
}

// The link as the main window wires it, to the fake ergometer on 127.0.0.1.
void TstSettingsForm::storedAddressCheckedAtLoad()
{
    QFETCH(QString, storedAddress);
    QFETCH(QString, shown);
    QFETCH(bool, connects);
    FakeErgometer device;
    QVERIFY(device.start());
    store("Network/ip_adress", storedAddress);
    // The port is stored as text, in the same form portTypedAnnouncedOnce expects in the file.
    store("Network/ip_port", QString::number(device.port()));
    NetworkInterface network;
    network.setSupervisionInterval(50);
    // The connections must exist before loadSettings, since the load is what announces the address
    // and port to the link.
    connect(settings, &AppSettings::sig_setNetIp, &network, &NetworkInterface::on_setNetIp);
    connect(settings, &AppSettings::sig_setNetPort, &network, &NetworkInterface::on_setNetPort);
    settings->loadSettings();

    auto *edit = child<QLineEdit>("ipLineEdit");
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->styleSheet().contains("red"), !connects);
    if (connects) {
        // QTRY_COMPARE keeps checking until the fake device has one connection or the default wait
        // runs out.
        QTRY_COMPARE(device.connectionCount(), 1);
        QCOMPARE(stored("Network/ip_adress").toString(), shown);
        return;
    }
    // Half a second gives a wrongly announced address time to connect; none may appear and the
    // socket must stay unconnected.
    QTest::qWait(500);
    QCOMPARE(device.connectionCount(), 0);
    QCOMPARE(network.socketState(), QAbstractSocket::UnconnectedState);

    // Until a valid address is entered.
    edit->clear();
    QTest::keyClicks(edit, "127.0.0.1");
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(edit->styleSheet().isEmpty());
    QTRY_COMPARE(device.connectionCount(), 1);
    QCOMPARE(stored("Network/ip_adress").toString(), QString("127.0.0.1"));
}

// setNetPort runs before the spy is made, so its own announcement is not counted.
void TstSettingsForm::portTypedAnnouncedOnce()
{
    settings->loadSettings();
    settings->setNetPort(10001);
    QSignalSpy ports(settings, &AppSettings::sig_setNetPort);
    auto *port = child<QSpinBox>("portSpinBox");
    QCOMPARE(port->value(), 10001);
    // Selecting all makes the typed digits replace 10001 instead of adding to it.
    port->selectAll();
    QTest::keyClicks(port, "10002");
    QCOMPARE(ports.count(), 0);
    // Only Return announces the port, once, with the new value, and the file then holds it as
    // text.
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(ports.count(), 1);
    QCOMPARE(ports.first().first().toUInt(), 10002u);
    QCOMPARE(stored("Network/ip_port").toString(), QString("10002"));
}

// The label starts with "---" and the form's timer is set to 5000 ms but is not running. An error
// message is shown in red and any other message in white, and each message starts the timer.
void TstSettingsForm::statusLineClearsAfterFiveSeconds()
{
    auto *status = child<QLabel>("statusLabel");
    QCOMPARE(status->text(), QString("---"));
    auto *timer = form->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 5000);
    QVERIFY(!timer->isActive());

    emit form->sig_statusBarNotify("Action failed!", true);
    QCOMPARE(status->text(), QString("Action failed!"));
    QCOMPARE(status->styleSheet(), QString("QLabel { color: red; }"));
    QVERIFY(timer->isActive());
    // Longer than the slack of a coarse five-second timer.
    QTest::qWait(600);
    // After 600 ms the remaining time is clearly less than five seconds, so a restart shows as a
    // larger remaining time.
    const int remainingBefore = timer->remainingTime();

    // A second message starts the five seconds anew.
    emit form->sig_statusBarNotify("Action success!", false);
    QCOMPARE(status->text(), QString("Action success!"));
    QCOMPARE(status->styleSheet(), QString("QLabel { color: white; }"));
    QVERIFY(timer->remainingTime() > remainingBefore);

    // Emitting timeout by hand runs its handler without a five-second wait. Emitting the signal
    // does not stop a QTimer, so the inactive timer shows the handler stops it and clears the
    // label.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    QVERIFY(!timer->isActive());
    QVERIFY(status->text().isEmpty());
}

// The description must keep its opening and the settings-page paragraph, contain no link and no
// lead-in sentence for one, and the window must carry the settings title.
void TstSettingsForm::descriptionWithoutLink()
{
    const QString text = child<QLabel>("descriptionTextLabel")->text();
    QVERIFY(text.startsWith("Welcome to the SETTINGS. <br/><br/>"));
    QVERIFY(text.contains("settingspage. <br/><br/>"));
    // The suite is built without the maker's site: no link, no dangling lead-in.
    QVERIFY(!text.contains("href"));
    QVERIFY(!text.contains("For more information"));
    QCOMPARE(form->windowTitle(), QString("ZAV Ergometer Software - Settings"));
}

ZAV_TEST_MAIN(TstSettingsForm)
#include "tst_settingsform.moc"
