// The settings page's Ergometer tab and service view, through the real link
// against the fake ergometer on 127.0.0.1.
#include "screens/device/settingsform.h"
#include "storage/appsettings.h"
#include "tests/support/childwidget.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakeindoordevice.h"
#include "tests/support/programlink.h"
#include "tests/support/testmain.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Upper bound for each wait on a device answer or a change of link state.
constexpr int kAnswerWaitMs = 3000;
// Module timeout handed to ProgramLink; silentDeviceFails needs the link to give up within
// kAnswerWaitMs.
constexpr int kModuleTimeoutMs = 200;

bool isSet(const FakeFrame &frame)
{
    // Set requests carry a payload; gets are empty.
    return !frame.payload.isEmpty() && (frame.msgId == 0x20 || frame.msgId == 0x21);
}
} // namespace

// init builds a new fake ergometer, link, settings and settings page for each test, and cleanup
// deletes them; the private helpers click the page's buttons and wait on the link's answer
// signals.
class TstDeviceParameters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readFillsTab();
    void writeNeedsAnswersSinceAddressChange();
    void writeAsksFirst_data();
    void writeAsksFirst();
    void answersForgottenWhenTheLinkGoes_data();
    void answersForgottenWhenTheLinkGoes();
    void automaticSlopeFollowsTheSlopeSent_data();
    void automaticSlopeFollowsTheSlopeSent();
    void outOfRangeBlocksWrite_data();
    void outOfRangeBlocksWrite();
    void silentDeviceFails();
    void operatingTimeInTotalHours_data();
    void operatingTimeInTotalHours();
    void getThenSetKeepsCoefficients();
    void untouchedSetSendsWhatWasRead_data();
    void untouchedSetSendsWhatWasRead();
    void setAsksFirst_data();
    void setAsksFirst();
    void setBlockedUntilSafe_data();
    void setBlockedUntilSafe();
    void modeLabels();
    void gainCell_data();
    void gainCell();
    void serviceViewKeys_data();
    void serviceViewKeys();

private:
    // Named widget inside the settings page, looked up through childWidget.
    template <typename T> T *child(const char *name) const { return childWidget<T>(form, name); }
    bool readAll();
    bool getControlLoop();
    QList<FakeFrame> setsReceived() const;
    static QList<FakeFrame> setsIn(const QList<FakeFrame> &frames);
    bool setControlLoop();

    // Owned by the test: created in init, deleted in cleanup.
    FakeErgometer *device = nullptr;
    FakeIndoorDevice *indoorDevice = nullptr;
    ProgramLink *link = nullptr;
    ScmIndoor *indoor = nullptr;
    ScmDevInfo *devInfo = nullptr;
    AppSettings *settings = nullptr;
    SettingsForm *form = nullptr;
};

void TstDeviceParameters::init()
{
    device = new FakeErgometer;
    // The device must listen before the link is pointed at its port.
    QVERIFY(device->start());
    indoorDevice = new FakeIndoorDevice(device);

    link = new ProgramLink(kModuleTimeoutMs);
    indoor = &link->indoor;
    devInfo = &link->devInfo;
    link->startConnecting(device->port());
    // The form is made only after the link is up.
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kAnswerWaitMs);

    settings = new AppSettings;
    form = new SettingsForm(nullptr, settings, indoor, devInfo);
    // As the main window wires it.
    connect(&link->network, &NetworkInterface::sig_netConnected, form,
            &SettingsForm::on_netConnected);
    connect(&link->network, &NetworkInterface::sig_netDisconnected, form,
            &SettingsForm::on_netDisconnected);
}

void TstDeviceParameters::cleanup()
{
    // Reverse order of creation: the form goes before the settings and link it points at, and the
    // indoor wrapper before the device it wraps.
    delete form;
    delete settings;
    delete link;
    delete indoorDevice;
    delete device;
}

// Read, then wait for the last of the shown answers.
bool TstDeviceParameters::readAll()
{
    // Spy made before the click so the answer is caught whenever it arrives; returns false after
    // kAnswerWaitMs without it.
    QSignalSpy operatingTime(devInfo, &ScmDevInfo::sig_mainSysInfoResp);
    child<QPushButton>("readPushButton")->click();
    return operatingTime.wait(kAnswerWaitMs);
}

bool TstDeviceParameters::getControlLoop()
{
    // Returns once the control-loop answer arrives, or false after kAnswerWaitMs.
    QSignalSpy answer(indoor, &ScmIndoor::sig_controlLoopParamResp);
    child<QPushButton>("ControlGetPushButton")->click();
    return answer.wait(kAnswerWaitMs);
}

QList<FakeFrame> TstDeviceParameters::setsReceived() const
{
    return setsIn(device->received());
}

// Static so that it can also filter the frames of a second device, as in the swap case.
QList<FakeFrame> TstDeviceParameters::setsIn(const QList<FakeFrame> &frames)
{
    QList<FakeFrame> sets;
    for (const FakeFrame &frame : frames) {
        if (isSet(frame))
            sets << frame;
    }
    return sets;
}

// Set, answered Yes, then wait for the device's answer.
bool TstDeviceParameters::setControlLoop()
{
    // Yes is queued before the click; true only if exactly one question was shown and the
    // control-loop answer then arrived.
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    QSignalSpy answer(indoor, &ScmIndoor::sig_controlLoopParamResp);
    child<QPushButton>("ControlSetPushButton")->click();
    return answerer.seen().size() == 1 && answer.wait(kAnswerWaitMs);
}

void TstDeviceParameters::readFillsTab()
{
    // Before any read the values are unknown and stay locked.
    QVERIFY(!child<QDoubleSpinBox>("slopeDoubleSpinBox")->isEnabled());
    QVERIFY(readAll());
    device->clearReceived();
    QCOMPARE(child<QDoubleSpinBox>("slopeDoubleSpinBox")->value(), 23.0);
    QCOMPARE(child<QLabel>("zeroOffsetLabel")->text(), QString("512"));
    QCOMPARE(child<QSpinBox>("circSpinBox")->value(), 2096);
    QCOMPARE(child<QSpinBox>("pmChainringSpinBox")->value(), 50);
    QCOMPARE(child<QSpinBox>("gearBoxChainringSpinBox")->value(), 42);
    QCOMPARE(child<QSpinBox>("gearSpinBox")->value(), 5);
    QCOMPARE(child<QLabel>("firmwareLabel")->text(), QString("V 1.3.0"));
    QCOMPARE(child<QLabel>("buildDateLabel")->text(), QString("19.02.2024"));
    QCOMPARE(child<QLabel>("hardwareLabel")->text(), QString("V 2.5"));
    QCOMPARE(child<QLabel>("productLabel")->text(), QString("300"));
    QCOMPARE(child<QLabel>("serialLabel")->text(), QString("12345"));
    QCOMPARE(child<QLabel>("opTimeLabel")->text(), QString("100:00:00"));
    QCOMPARE(child<QLabel>("statusLabel")->text(), QString("Action success!"));
    // Success is shown in white; silentDeviceFails checks red for failure.
    QCOMPARE(child<QLabel>("statusLabel")->styleSheet(), QString("QLabel { color: white; }"));
    for (const char *name : {"slopeDoubleSpinBox", "circSpinBox", "pmChainringSpinBox",
                             "gearBoxChainringSpinBox", "gearSpinBox"})
        QVERIFY2(child<QAbstractSpinBox>(name)->isEnabled(), name);
    QVERIFY(child<QPushButton>("writePushButton")->isEnabled());
    // Reading sends nothing that changes the device.
    QVERIFY(setsReceived().isEmpty());
}

void TstDeviceParameters::writeNeedsAnswersSinceAddressChange()
{
    auto *write = child<QPushButton>("writePushButton");
    // Write stays disabled until values have been read.
    QVERIFY(!write->isEnabled());
    QVERIFY(readAll());
    QVERIFY(write->isEnabled());

    // Another address may be another device: its values are not known.
    settings->setNetIp("127.0.0.2");
    QVERIFY(!write->isEnabled());
    QVERIFY(readAll());
    QVERIFY(write->isEnabled());
    // Picks a port other than the device's own, so the setting really changes: 10003 becomes
    // 10004, anything else becomes 10003.
    settings->setNetPort(device->port() == 10003 ? 10004 : 10003);
    QVERIFY(!write->isEnabled());
    // A disabled button emits no click, so no set frame may reach the device.
    write->click();
    QVERIFY(setsReceived().isEmpty());
}

void TstDeviceParameters::writeAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("changeSlope");
    QTest::addColumn<bool>("deviceAutoSlope");
    QTest::newRow("yes, slope changed") << true << true << true;
    QTest::newRow("yes, slope as read keeps auto") << true << false << true;
    QTest::newRow("yes, slope as read without auto") << true << false << false;
    QTest::newRow("no") << false << true << false;
}

void TstDeviceParameters::writeAsksFirst()
{
    QFETCH(bool, yes);
    QFETCH(bool, changeSlope);
    QFETCH(bool, deviceAutoSlope);
    // A reference into the fake device, so later checks see what writes did to it.
    FakeIndoorDevice::State &state = indoorDevice->state();
    state.autoSlope = deviceAutoSlope;
    QVERIFY(readAll());
    // A copy, to compare fields that Write must leave alone.
    const FakeIndoorDevice::State before = state;

    if (changeSlope)
        child<QDoubleSpinBox>("slopeDoubleSpinBox")->setValue(24.5);
    child<QSpinBox>("circSpinBox")->setValue(2100);
    child<QSpinBox>("gearSpinBox")->setValue(7);
    device->clearReceived();
    DialogAnswerer answerer;
    answerer.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    child<QPushButton>("writePushButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    const QString question = answerer.seen().first().informativeText;
    // The slope is quoted with one decimal: the edited 24.5, or the 23.0 read.
    QVERIFY2(question.contains(changeSlope ? "Slope: 24.5 Hz/Nm" : "Slope: 23.0 Hz/Nm"),
             qPrintable(question));
    QVERIFY(question.contains("Circumference: 2100 mm"));
    QVERIFY(question.contains("PM chainring: 50"));
    QVERIFY(question.contains("Gearbox chainring: 42"));
    QVERIFY(question.contains("Current gear: 7"));

    if (!yes) {
        // Gives any frame sent by mistake 300 ms to arrive before checking that none did.
        QTest::qWait(300);
        QVERIFY(setsReceived().isEmpty());
        QCOMPARE(state.circumference, before.circumference);
        return;
    }
    QSignalSpy isoRatio(indoor, &ScmIndoor::sig_isoRatioResp);
    // The iso-ratio answer is taken as the last of Write's answers, after which all three sets are
    // counted.
    QVERIFY(isoRatio.wait(kAnswerWaitMs));
    QCOMPARE(setsReceived().size(), 3);
    // Slope travels in tenths: 24.5 becomes 245, 23.0 becomes 230.
    QCOMPARE(state.slopeTenths, uint16_t(changeSlope ? 245 : 230));
    // Automatic slope survives only when the slope was left as read and the device had it on.
    QCOMPARE(state.autoSlope, !changeSlope && deviceAutoSlope);
    QCOMPARE(state.circumference, uint16_t(2100));
    QCOMPARE(state.pmChainring, before.pmChainring);
    QCOMPARE(state.gearBoxChainRing, before.gearBoxChainRing);
    QCOMPARE(state.gear, uint8_t(7));
    QCOMPARE(state.zeroOffset, before.zeroOffset);
}

void TstDeviceParameters::answersForgottenWhenTheLinkGoes_data()
{
    QTest::addColumn<bool>("swap");
    QTest::newRow("link lost") << false;
    QTest::newRow("another device on the same address") << true;
}

// Every ergometer ships with the same address: a unit swapped on it is
// another device, whose values the page has not read.
void TstDeviceParameters::answersForgottenWhenTheLinkGoes()
{
    QFETCH(bool, swap);
    auto *write = child<QPushButton>("writePushButton");
    auto *set = child<QPushButton>("ControlSetPushButton");
    QVERIFY(readAll());
    QVERIFY(getControlLoop());
    QVERIFY(write->isEnabled());
    QVERIFY(set->isEnabled());
    // Supervision ticks that find the link up forget nothing.
    QTest::qWait(200);
    QVERIFY(write->isEnabled());

    const quint16 port = device->port();
    // Stopping the fake device drops the socket, which the link must notice.
    device->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!link->isConnected(), kAnswerWaitMs);
    QVERIFY(!write->isEnabled());
    QVERIFY(!set->isEnabled());
    if (!swap)
        return;

    FakeErgometer other;
    FakeIndoorDevice otherIndoor(&other);
    otherIndoor.state().circumference = 1800;
    // A new unit on the same port; the link reconnects to it without help.
    QVERIFY(other.start(port));
    QTRY_VERIFY_WITH_TIMEOUT(link->isConnected(), kAnswerWaitMs);
    QTest::qWait(200);
    QVERIFY(!write->isEnabled());
    QVERIFY(!set->isEnabled());
    DialogAnswerer answerer;
    // One Yes each for Write and Set, should either still ask.
    answerer.answer(QMessageBox::Yes);
    answerer.answer(QMessageBox::Yes);
    write->click();
    set->click();
    QTest::qWait(300);
    // setsIn on the new unit's own frames: nothing from the earlier read may reach it.
    QVERIFY(setsIn(other.received()).isEmpty());
    QCOMPARE(otherIndoor.state().circumference, uint16_t(1800));

    // Read from this device, Write sends its own values back.
    QSignalSpy operatingTime(devInfo, &ScmDevInfo::sig_mainSysInfoResp);
    // A fresh read from this unit enables Write again with its own circumference.
    child<QPushButton>("readPushButton")->click();
    QVERIFY(operatingTime.wait(kAnswerWaitMs));
    QCOMPARE(child<QSpinBox>("circSpinBox")->value(), 1800);
    QVERIFY(write->isEnabled());
}

void TstDeviceParameters::automaticSlopeFollowsTheSlopeSent_data()
{
    QTest::addColumn<bool>("deviceAutoSlope");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("sentAuto");
    QTest::addColumn<bool>("questionSaysOff");
    QTest::newRow("automatic, untouched") << true << "none" << true << false;
    QTest::newRow("automatic, edited and undone") << true << "undone" << true << false;
    QTest::newRow("automatic, changed") << true << "changed" << false << true;
    // 12.0 lies below the box: the 15.0 the user then sets differs from it.
    QTest::newRow("automatic, read below the range, set to its bound")
        << true << "bound" << false << true;
    QTest::newRow("manual, changed") << false << "changed" << false << false;
    QTest::newRow("manual, untouched") << false << "none" << false << false;
}

void TstDeviceParameters::automaticSlopeFollowsTheSlopeSent()
{
    QFETCH(bool, deviceAutoSlope);
    QFETCH(QString, edit);
    QFETCH(bool, sentAuto);
    QFETCH(bool, questionSaysOff);
    indoorDevice->state().autoSlope = deviceAutoSlope;
    // 120 tenths is a read slope of 12.0, below the box.
    if (edit == "bound")
        indoorDevice->state().slopeTenths = 120;
    QVERIFY(readAll());
    auto *slope = child<QDoubleSpinBox>("slopeDoubleSpinBox");
    if (edit == "undone" || edit == "bound") {
        // Stepping up and back leaves a read value in the box; for "bound" the box already shows
        // 15.0, so the round trip lands on 15.0, not on the 12.0 read.
        slope->stepBy(5);
        slope->stepBy(-5);
    } else if (edit == "changed") {
        slope->stepBy(1);
    }
    device->clearReceived();
    DialogAnswerer answerer;
    answerer.answer(QMessageBox::Yes);
    QSignalSpy isoRatio(indoor, &ScmIndoor::sig_isoRatioResp);
    child<QPushButton>("writePushButton")->click();
    QVERIFY(isoRatio.wait(kAnswerWaitMs));
    QCOMPARE(answerer.seen().size(), 1);
    const QString question = answerer.seen().first().informativeText;
    QCOMPARE(question.contains("automatic slope off"), questionSaysOff);
    QCOMPARE(indoorDevice->state().autoSlope, sentAuto);
    // One step is 0.1, so "changed" sends 231; "bound" sends 150; untouched or undone sends the
    // 230 read.
    const int sent = edit == "changed" ? 231 : edit == "bound" ? 150 : 230;
    QCOMPARE(indoorDevice->state().slopeTenths, uint16_t(sent));
}

void TstDeviceParameters::outOfRangeBlocksWrite_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("shown");
    // Each read value lies outside its box, which shows its bound: slope 12.0 as 15, gear 20 as
    // 14, circumference 6000 as 5000.
    QTest::newRow("slope 12.0") << "slopeDoubleSpinBox" << 15;
    QTest::newRow("gear 20") << "gearSpinBox" << 14;
    QTest::newRow("circumference 6000") << "circSpinBox" << 5000;
}

void TstDeviceParameters::outOfRangeBlocksWrite()
{
    QFETCH(QString, box);
    QFETCH(int, shown);
    FakeIndoorDevice::State &state = indoorDevice->state();
    if (box == "slopeDoubleSpinBox")
        state.slopeTenths = 120;
    else if (box == "gearSpinBox")
        state.gear = 20;
    else
        state.circumference = 6000;
    QVERIFY(readAll());
    auto *marked = form->findChild<QAbstractSpinBox *>(box);
    // Only the part before '.' is compared, so a double box's "15.0" counts as 15.
    QCOMPARE(marked->text().section('.', 0, 0).toInt(), shown);
    QVERIFY(!marked->styleSheet().isEmpty());
    QVERIFY(!marked->toolTip().isEmpty());
    auto *write = child<QPushButton>("writePushButton");
    QVERIFY(!write->isEnabled());
    device->clearReceived();
    write->click();
    QVERIFY(setsReceived().isEmpty());

    // The user sets the box: the mark goes and Write may send it.
    marked->stepBy(shown == 15 ? 1 : -1);
    QVERIFY(marked->styleSheet().isEmpty());
    QVERIFY(write->isEnabled());
}

void TstDeviceParameters::silentDeviceFails()
{
    // No answers come back, yet readAll succeeds: the operating-time signal still arrives within
    // the wait once the link gives up.
    device->setSilent(true);
    QVERIFY(readAll());
    QTRY_COMPARE(child<QLabel>("statusLabel")->text(), QString("Action failed!"));
    QCOMPARE(child<QLabel>("statusLabel")->styleSheet(), QString("QLabel { color: red; }"));
    // What the page shows after a failed read, with every info label at "---" and Write disabled.
    QCOMPARE(child<QDoubleSpinBox>("slopeDoubleSpinBox")->value(), 15.0);
    QVERIFY(!child<QDoubleSpinBox>("slopeDoubleSpinBox")->isEnabled());
    QCOMPARE(child<QSpinBox>("circSpinBox")->value(), 500);
    QCOMPARE(child<QSpinBox>("gearSpinBox")->value(), 9);
    QCOMPARE(child<QLabel>("zeroOffsetLabel")->text(), QString("0"));
    for (const char *name : {"firmwareLabel", "buildDateLabel", "hardwareLabel", "productLabel",
                             "serialLabel", "opTimeLabel"})
        QCOMPARE(child<QLabel>(name)->text(), QString("---"));
    QVERIFY(!child<QPushButton>("writePushButton")->isEnabled());
}

void TstDeviceParameters::operatingTimeInTotalHours_data()
{
    QTest::addColumn<uint>("seconds");
    QTest::addColumn<QString>("shown");
    // Seconds become hh:mm:ss; 3725 is 1 h, 2 min and 5 s.
    QTest::newRow("hour, minutes, seconds") << 3725u << "01:02:05";
    // Hours do not wrap at a day: 90061 = 25 × 3600 + 61 gives 25:01:01.
    QTest::newRow("a day and more") << 90061u << "25:01:01";
    QTest::newRow("100 hours") << 360000u << "100:00:00";
}

void TstDeviceParameters::operatingTimeInTotalHours()
{
    QFETCH(uint, seconds);
    QFETCH(QString, shown);
    // Emitted straight from the test, without the link.
    emit devInfo->sig_mainSysInfoResp(false, seconds);
    QCOMPARE(child<QLabel>("opTimeLabel")->text(), shown);
}

void TstDeviceParameters::getThenSetKeepsCoefficients()
{
    auto *set = child<QPushButton>("ControlSetPushButton");
    QVERIFY(!set->isEnabled());
    QVERIFY(getControlLoop());
    // kc 2500 on the wire divided by 10000 is shown as 0.2500.
    QCOMPARE(child<QDoubleSpinBox>("kcDoubleSpinBox")->text(), QString("0.2500"));
    QCOMPARE(child<QComboBox>("cmbCtrlMode")->currentIndex(), 1);
    QVERIFY(set->isEnabled());

    const FakeIndoorDevice::State before = indoorDevice->state();
    device->clearReceived();
    QVERIFY(setControlLoop());
    QCOMPARE(setsReceived().size(), 1);
    const FakeIndoorDevice::State &after = indoorDevice->state();
    // Set sends the read coefficients back unchanged, kc included.
    QCOMPARE(after.kc, 2500u);
    QCOMPARE(after.ka, before.ka);
    QCOMPARE(after.kb, before.kb);
    QCOMPARE(after.sf, before.sf);
    QCOMPARE(after.ctrlMode, before.ctrlMode);
}

void TstDeviceParameters::untouchedSetSendsWhatWasRead_data()
{
    // Coefficients as on the wire (× 10000), over each box's whole range.
    QTest::addColumn<uint>("ka");
    QTest::addColumn<uint>("kb");
    QTest::addColumn<uint>("kc");
    QTest::addColumn<uint>("sf");
    QTest::addColumn<QString>("sfShown");
    // Wire value over 10000 with four decimals: 12345678 becomes 1234.5678.
    QTest::newRow("sF 1234.5678") << 15000u << 20000u << 2500u << 12345678u << "1234.5678";
    QTest::newRow("sF 9999.9999") << 15000u << 20000u << 2500u << 99999999u << "9999.9999";
    // 100000000 is the box's top, shown as 10000.0000.
    QTest::newRow("sF at its maximum") << 15000u << 20000u << 2500u << 100000000u << "10000.0000";
    QTest::newRow("sF just past 1024") << 15000u << 20000u << 2500u << 10240001u << "1024.0001";
    QTest::newRow("coefficients at their maximum")
        << 1990000u << 1990000u << 1990000u << 99990001u << "9999.0001";
    QTest::newRow("coefficients with four decimals")
        << 1234567u << 1989999u << 7u << 76543210u << "7654.3210";
    // One wire unit is the smallest step, 0.0001.
    QTest::newRow("smallest steps") << 1u << 1u << 1u << 1u << "0.0001";
    QTest::newRow("zero") << 0u << 0u << 0u << 0u << "0.0000";
}

void TstDeviceParameters::untouchedSetSendsWhatWasRead()
{
    QFETCH(uint, ka);
    QFETCH(uint, kb);
    QFETCH(uint, kc);
    QFETCH(uint, sf);
    QFETCH(QString, sfShown);
    FakeIndoorDevice::State &state = indoorDevice->state();
    state.ka = ka;
    state.kb = kb;
    state.kc = kc;
    state.sf = sf;
    QVERIFY(getControlLoop());
    // The box's text must show every digit, or a set without edits would send a rounded value.
    QCOMPARE(child<QDoubleSpinBox>("sfDoubleSpinBox")->text(), sfShown);
    QVERIFY(child<QPushButton>("ControlSetPushButton")->isEnabled());

    device->clearReceived();
    QVERIFY(setControlLoop());
    QCOMPARE(setsReceived().size(), 1);
    QCOMPARE(state.ka, ka);
    QCOMPARE(state.kb, kb);
    QCOMPARE(state.kc, kc);
    QCOMPARE(state.sf, sf);
}

void TstDeviceParameters::setAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TstDeviceParameters::setAsksFirst()
{
    QFETCH(bool, yes);
    QVERIFY(getControlLoop());
    // 12.5 goes out as 125000, and 1000.0 as 10000000.
    child<QDoubleSpinBox>("kaDoubleSpinBox")->setValue(12.5);
    child<QDoubleSpinBox>("sfDoubleSpinBox")->setValue(1000.0);
    // Index 2 appears in the question as "Mode: Train".
    child<QComboBox>("cmbCtrlMode")->setCurrentIndex(2);
    device->clearReceived();
    DialogAnswerer answerer;
    answerer.answer(yes ? QMessageBox::Yes : QMessageBox::No);
    QSignalSpy answer(indoor, &ScmIndoor::sig_controlLoopParamResp);
    child<QPushButton>("ControlSetPushButton")->click();
    QCOMPARE(answerer.seen().size(), 1);
    const QString question = answerer.seen().first().informativeText;
    // I-Gain and D-Gain are the untouched kb 20000 and kc 2500, divided by 10000.
    for (const char *line : {"Mode: Train", "P-Gain: 12.5000", "I-Gain: 2.0000",
                             "D-Gain: 0.2500", "sF: 1000.0000"})
        QVERIFY2(question.contains(line), qPrintable(question));
    if (!yes) {
        QTest::qWait(300);
        QVERIFY(setsReceived().isEmpty());
        // ka keeps the 15000 read, that is 1.5.
        QCOMPARE(indoorDevice->state().ka, 15000u);
        return;
    }
    QVERIFY(answer.wait(kAnswerWaitMs));
    QCOMPARE(setsReceived().size(), 1);
    QCOMPARE(indoorDevice->state().ka, 125000u);
    QCOMPARE(indoorDevice->state().sf, 10000000u);
    QCOMPARE(indoorDevice->state().ctrlMode, uint8_t(2));
}

void TstDeviceParameters::setBlockedUntilSafe_data()
{
    QTest::addColumn<QString>("reported");
    QTest::newRow("mode 3") << "mode";
    QTest::newRow("sF 20000") << "sf";
}

void TstDeviceParameters::setBlockedUntilSafe()
{
    QFETCH(QString, reported);
    if (reported == "mode")
        indoorDevice->state().ctrlMode = 3;
    else
        indoorDevice->state().sf = 200000000;
    QVERIFY(getControlLoop());
    auto *mode = child<QComboBox>("cmbCtrlMode");
    auto *sf = child<QDoubleSpinBox>("sfDoubleSpinBox");
    if (reported == "mode") {
        QCOMPARE(mode->currentIndex(), -1);
        // With no mode selected, the labels stay on the gain names.
        QCOMPARE(child<QLabel>("labKA_P")->text(), QString("P-Gain:"));
    } else {
        QCOMPARE(sf->value(), 10000.0);
        QVERIFY(!sf->styleSheet().isEmpty());
    }
    auto *set = child<QPushButton>("ControlSetPushButton");
    // Set stays blocked until the user picks the value.
    QVERIFY(!set->isEnabled());
    device->clearReceived();
    set->click();
    QTest::qWait(200);
    QVERIFY(setsReceived().isEmpty());

    // The user's own choice makes it sendable.
    if (reported == "mode")
        mode->setCurrentIndex(2);
    else
        sf->stepBy(-1);
    QVERIFY(set->isEnabled());
}

void TstDeviceParameters::modeLabels()
{
    auto *mode = child<QComboBox>("cmbCtrlMode");
    // Reads the four coefficient labels in box order.
    const auto labels = [this] {
        return QStringList{child<QLabel>("labKA_P")->text(), child<QLabel>("labKB_I")->text(),
                           child<QLabel>("labKC_D")->text(), child<QLabel>("label_29")->text()};
    };
    // Index 0 uses kA/kB/kC; indexes 1 and 2 use the gain names; sF keeps its name.
    QCOMPARE(labels(), (QStringList{"kA:", "kB:", "kC:", "sF:"}));
    mode->setCurrentIndex(1);
    QCOMPARE(labels(), (QStringList{"P-Gain:", "I-Gain:", "D-Gain:", "sF:"}));
    mode->setCurrentIndex(2);
    QCOMPARE(labels(), (QStringList{"P-Gain:", "I-Gain:", "D-Gain:", "sF:"}));
    mode->setCurrentIndex(0);
    QCOMPARE(labels(), (QStringList{"kA:", "kB:", "kC:", "sF:"}));
}

void TstDeviceParameters::gainCell_data()
{
    QTest::addColumn<int>("powerIdx");
    QTest::addColumn<int>("speedIdx");
    QTest::addColumn<QString>("rowHeader"); // empty: no cell
    QTest::addColumn<QString>("columnHeader");
    // powerIdx 7 lands on row "800W" and speedIdx 3 on column "1500"; 10 and 14 are the last row
    // and column.
    QTest::newRow("800 W at 1500") << 7 << 3 << "800W" << "1500";
    QTest::newRow("last cell") << 10 << 14 << "1200W" << "5100";
    // One past the last row or column fills no cell at all.
    QTest::newRow("power index past the rows") << 11 << 3 << "" << "";
    QTest::newRow("speed index past the columns") << 7 << 15 << "" << "";
}

void TstDeviceParameters::gainCell()
{
    QFETCH(int, powerIdx);
    QFETCH(int, speedIdx);
    QFETCH(QString, rowHeader);
    QFETCH(QString, columnHeader);
    indoorDevice->state().powerIdx = uint8_t(powerIdx);
    indoorDevice->state().speedIdx = uint8_t(speedIdx);
    QVERIFY(getControlLoop());
    auto *table = child<QTableWidget>("tblGain");
    QList<QTableWidgetItem *> filled;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->item(row, column))
                filled << table->item(row, column);
        }
    }
    if (rowHeader.isEmpty()) {
        QVERIFY(filled.isEmpty());
        return;
    }
    QCOMPARE(filled.size(), 1);
    QCOMPARE(filled.first()->text(), QString("12"));
    QCOMPARE(table->verticalHeaderItem(filled.first()->row())->text(), rowHeader);
    QCOMPARE(table->horizontalHeaderItem(filled.first()->column())->text(), columnHeader);
}

void TstDeviceParameters::serviceViewKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("shows");
    // Kept as ints so they fit the int data columns.
    const int shift = Qt::ShiftModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("Shift+Alt+A") << int(Qt::Key_A) << (shift | alt) << true;
    QTest::newRow("A") << int(Qt::Key_A) << 0 << false;
    QTest::newRow("Shift+A") << int(Qt::Key_A) << shift << false;
    QTest::newRow("Alt+A") << int(Qt::Key_A) << alt << false;
    QTest::newRow("Ctrl+Shift+Alt+A") << int(Qt::Key_A) << (shift | alt | int(Qt::ControlModifier))
                                      << false;
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << false;
}

void TstDeviceParameters::serviceViewKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, shows);
    auto *tabs = child<QTabWidget>("settingsTabWidget");
    auto *frame = child<QFrame>("controlLoopParamFrame");
    auto *table = child<QTableWidget>("tblGain");
    // Tab index 3 holds the frame and the gain table, both hidden until the key combination is
    // pressed.
    tabs->setCurrentIndex(3);
    QVERIFY(frame->isHidden());
    QVERIFY(table->isHidden());
    // Expected in every row: the page swallows each key it sees and logs its code, so a row whose
    // key is not eaten fails.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("Ate key press %1").arg(key)));
    QTest::keyClick(tabs, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(!frame->isHidden(), shows);
    QCOMPARE(!table->isHidden(), shows);
    // The tab widget never sees the key, so Ctrl+Tab changes no tab.
    QCOMPARE(tabs->currentIndex(), 3);
}

ZAV_TEST_MAIN(TstDeviceParameters)
#include "tst_deviceparameters.moc"
