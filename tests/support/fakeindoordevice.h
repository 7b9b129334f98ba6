#pragma once

#include "tests/support/fakeergometer.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <cstdint>

// The ergometer's indoor-control (0x20 to 0x22) and device-information
// (0xFE) behaviour for FakeErgometer. It answers from a state table that
// tests read and change; a set request changes the table and is answered
// like a get, so a set followed by a get returns what was set. Requests of a
// length the device does not know go unanswered. Values are encoded here
// on their own, not with the program's code, so the tests check one against
// the other.
class FakeIndoorDevice : public FakeDeviceModule
{
public:
    enum TestState { Idle, Running, Suspended };

    struct Firmware {
        uint8_t verGrand = 0;
        uint8_t verMajor = 0;
        uint8_t verMinor = 0;
        QDate buildDate;
        QDate expDate;
        bool isBeta = false;
    };

    struct State {
        // Power meter and wheel.
        bool autoOffset = false;
        uint16_t zeroOffset = 512;
        bool autoSlope = false;
        uint16_t slopeTenths = 230;
        uint16_t circumference = 2096;
        uint8_t gearBoxChainRing = 42;
        uint8_t pmChainring = 50;
        uint8_t gear = 5;
        uint16_t gearRatio = 238;
        uint16_t powerStep = 10;
        uint8_t gearCount = 11;
        uint8_t offsetGear = 0;
        uint16_t gearOffset = 0;

        // Test and brake. Refused test commands answer 1 instead of 2.
        TestState test = Idle;
        bool refuseTestCommands = false;
        // Start requests are lost on their way while false: neither carried
        // out nor answered, while every other request is.
        bool takesStartRequests = true;
        bool wkoMode = false;
        uint8_t controlBy = 0;
        uint16_t controlValue = 0;
        // Control-parameter answers report this code instead of the stored
        // one, as a device may after a mode of its own (-1: the stored one).
        int reportedControlBy = -1;

        // Control loop, as on the wire (coefficients × 10000).
        uint32_t kb = 20000;
        uint32_t kc = 2500;
        uint32_t ka = 15000;
        uint32_t sf = 10000;
        uint8_t speedIdx = 3;
        uint8_t powerIdx = 7;
        uint8_t gain = 12;
        uint8_t ctrlMode = 1;

        // Live-value requests go unanswered while false, as over a link
        // that loses every such frame.
        bool answersLiveValues = true;
        // Live values, as on the wire (speed and temperature in tenths).
        uint16_t power = 0;
        uint8_t cadence = 0;
        uint16_t speedTenths = 0;
        uint8_t heartRate = 0;
        uint16_t temperatureTenths = 250;
        uint8_t auxByte = 0;
        uint16_t auxWord1 = 0;
        uint16_t auxWord2 = 0;
        uint8_t deviceStatus = 1;
        bool statusFlag = false;
        uint16_t torque = 0;
        uint8_t cadenceEvents = 0;

        // Device information.
        uint16_t manufacturer = 6;
        uint16_t product = 300;
        uint8_t hwMajor = 2;
        uint8_t hwMinor = 5;
        uint16_t serial = 12345;
        Firmware mainFw{1, 3, 0, QDate(2024, 2, 19), QDate(2034, 2, 19), false};
        Firmware subFw{1, 0, 7, QDate(2023, 11, 2), QDate(2033, 11, 2), true};
        uint32_t operationTime = 360000;

        // What the last start request carried.
        QDateTime startedAt;
        QByteArray startWorkoutName;
        QByteArray startAthleteName;
    };

    // Adds itself to the device and removes itself again when destroyed.
    explicit FakeIndoorDevice(FakeErgometer *device);
    ~FakeIndoorDevice() override;

    State &state() { return deviceState; }
    const State &state() const { return deviceState; }

    // Frames the device sends on its own.
    void sendKey(uint8_t key);
    void sendSystemStatus(uint8_t status, uint16_t param);
    void sendText(const QByteArray &text, uint8_t setId = 0);

    bool handleFrame(FakeErgometer &device, uint8_t msgId, uint8_t setId,
                     const QByteArray &payload) override;

private:
    bool handlePowerMeter(FakeErgometer &device, uint8_t setId, const QByteArray &payload);
    bool handleErgoTest(FakeErgometer &device, uint8_t setId, const QByteArray &payload);
    bool handleOnline(FakeErgometer &device, uint8_t setId, const QByteArray &payload);
    bool handleDevInfo(FakeErgometer &device, uint8_t setId, const QByteArray &payload);
    uint8_t testCommand(TestState from, TestState to);
    void storeStart(const QByteArray &payload);

    QByteArray zeroOffsetAnswer() const;
    QByteArray slopeAnswer() const;
    QByteArray isoRatioAnswer() const;
    QByteArray controlParamAnswer() const;
    QByteArray controlLoopAnswer() const;
    QByteArray onlineAnswer() const;
    QByteArray hwInfoAnswer() const;
    static QByteArray firmwareAnswer(const Firmware &firmware);

    QPointer<FakeErgometer> device;
    State deviceState;
};
