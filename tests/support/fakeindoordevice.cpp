/*
 * Simulates the trainer's command sets as a module. Frames under four message ids are routed by
 * set id to handlers that read or write one shared State and answer through the device's reply. In
 * most sets an empty payload reads the current values, while a payload of the exact write size
 * stores new values and answers with the stored result; other sizes are claimed but get no answer.
 * The test-control sets drive a small Idle, Running and Suspended state machine through
 * testCommand. Separate send methods push unsolicited key, status and text frames to every client.
 */
#include "tests/support/fakeindoordevice.h"

namespace {
// Result bytes answered to test commands.
constexpr uint8_t kAccepted = 2;
constexpr uint8_t kRefused = 1;

void put16(QByteArray &bytes, uint16_t value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value));
}

void put32(QByteArray &bytes, uint32_t value)
{
    put16(bytes, uint16_t(value >> 16));
    put16(bytes, uint16_t(value));
}

uint16_t get16(const QByteArray &bytes, int offset)
{
    return uint16_t(uint8_t(bytes.at(offset)) << 8 | uint8_t(bytes.at(offset + 1)));
}

uint32_t get32(const QByteArray &bytes, int offset)
{
    return uint32_t(get16(bytes, offset)) << 16 | get16(bytes, offset + 2);
}

// Year in 2 bytes, then month and day, so 4 bytes per date. storeStart reads a date in the
// opposite order, day first.
void putDate(QByteArray &bytes, const QDate &date)
{
    put16(bytes, uint16_t(date.year()));
    bytes.append(char(date.month()));
    bytes.append(char(date.day()));
}

// Names are fixed 30-byte fields cut at the first zero byte. A field with no zero keeps all 30
// bytes, and a short payload yields fewer.
QByteArray nameAt(const QByteArray &payload, int offset)
{
    const QByteArray field = payload.mid(offset, 30);
    const int zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}
} // namespace

// Registers on construction. The QPointer lets the destructor skip removal if the ergometer is
// already gone.
FakeIndoorDevice::FakeIndoorDevice(FakeErgometer *fake) : device(fake)
{
    if (device)
        device->addModule(this);
}

FakeIndoorDevice::~FakeIndoorDevice()
{
    if (device)
        device->removeModule(this);
}

// Unsolicited sends bypass the answer knobs and reach every client. Nothing is sent once the
// ergometer is gone.
void FakeIndoorDevice::sendKey(uint8_t key)
{
    if (device)
        device->sendUnsolicited(0x22, 3, QByteArray(1, char(key)));
}

// The status byte is followed by the parameter as 2 big-endian bytes.
void FakeIndoorDevice::sendSystemStatus(uint8_t status, uint16_t param)
{
    QByteArray payload(1, char(status));
    put16(payload, param);
    if (device)
        device->sendUnsolicited(0xFD, 0xFF, payload);
}

void FakeIndoorDevice::sendText(const QByteArray &text, uint8_t setId)
{
    if (device)
        device->sendUnsolicited(0xFC, setId, text);
}

// Unknown message ids return false, so another module can answer.
bool FakeIndoorDevice::handleFrame(FakeErgometer &fake, uint8_t msgId, uint8_t setId,
                                   const QByteArray &payload)
{
    switch (msgId) {
    case 0x20:
        return handlePowerMeter(fake, setId, payload);
    case 0x21:
        return handleErgoTest(fake, setId, payload);
    case 0x22:
        return handleOnline(fake, setId, payload);
    case 0xFE:
        return handleDevInfo(fake, setId, payload);
    default:
        return false;
    }
}

bool FakeIndoorDevice::handlePowerMeter(FakeErgometer &fake, uint8_t setId,
                                        const QByteArray &payload)
{
    State &s = deviceState;
    QByteArray answer;
    // Unknown set ids return false. Known ones are claimed even when the payload size is wrong and
    // nothing is answered.
    switch (setId) {
    case 1:
        if (payload.isEmpty())
            answer = zeroOffsetAnswer();
        break;
    case 2:
        if (payload.size() == 3) {
            // Only bit 0 of the first byte holds the auto flag; the slope follows in 2 big-endian
            // bytes.
            s.autoSlope = (uint8_t(payload.at(0)) & 1) != 0;
            s.slopeTenths = get16(payload, 1);
        }
        if (payload.isEmpty() || payload.size() == 3)
            answer = slopeAnswer();
        break;
    case 3:
        if (payload.size() == 2)
            s.circumference = get16(payload, 0);
        // A write is answered with the value just stored, so the reply echoes it.
        if (payload.isEmpty() || payload.size() == 2)
            put16(answer, s.circumference);
        break;
    case 4:
        if (payload.isEmpty())
            put16(answer, s.gearRatio);
        break;
    case 5:
        if (payload.isEmpty())
            put16(answer, s.powerStep);
        break;
    case 6:
        if (payload.size() == 3) {
            s.gearBoxChainRing = uint8_t(payload.at(0));
            s.pmChainring = uint8_t(payload.at(1));
            s.gear = uint8_t(payload.at(2));
        }
        if (payload.isEmpty() || payload.size() == 3)
            answer = isoRatioAnswer();
        break;
    default:
        return false;
    }
    if (!answer.isEmpty())
        fake.reply(0x20, setId, answer);
    return true;
}

uint8_t FakeIndoorDevice::testCommand(TestState from, TestState to)
{
    // Refused when the knob is set or the test is not in state from. The state changes only on
    // acceptance.
    if (deviceState.refuseTestCommands || deviceState.test != from)
        return kRefused;
    deviceState.test = to;
    return kAccepted;
}

void FakeIndoorDevice::storeStart(const QByteArray &payload)
{
    State &s = deviceState;
    // Layout: day, month, 2-byte year, hour, minute and second, then the workout name at 7 and the
    // athlete name at 37, 30 bytes each. Byte 67 is not read.
    const QDate date(get16(payload, 2), uint8_t(payload.at(1)), uint8_t(payload.at(0)));
    const QTime time(uint8_t(payload.at(4)), uint8_t(payload.at(5)), uint8_t(payload.at(6)));
    s.startedAt = QDateTime(date, time);
    s.startWorkoutName = nameAt(payload, 7);
    s.startAthleteName = nameAt(payload, 37);
}

bool FakeIndoorDevice::handleErgoTest(FakeErgometer &fake, uint8_t setId,
                                      const QByteArray &payload)
{
    State &s = deviceState;
    const bool empty = payload.isEmpty();
    QByteArray answer;
    switch (setId) {
    case 1:
        // While the knob is off, start requests are claimed but left unanswered.
        if (!s.takesStartRequests)
            break;
        if (payload.size() == 68) {
            // A start is accepted only from Idle, and the start data is stored only then.
            const uint8_t result = testCommand(Idle, Running);
            if (result == kAccepted)
                storeStart(payload);
            answer = QByteArray(1, char(result));
        }
        break;
    case 2:
        if (empty) {
            // Stop returns to Idle from any state unless commands are refused.
            const uint8_t result = s.refuseTestCommands ? kRefused : kAccepted;
            if (result == kAccepted)
                s.test = Idle;
            answer = QByteArray(1, char(result));
        }
        break;
    case 3:
        if (payload.size() == 3) {
            // Bit 7 of the first byte is the workout-mode flag and the low seven bits are the
            // control code, followed by a 2-byte value.
            s.wkoMode = (uint8_t(payload.at(0)) & 0x80) != 0;
            s.controlBy = uint8_t(payload.at(0)) & 0x7F;
            s.controlValue = get16(payload, 1);
        }
        if (empty || payload.size() == 3)
            answer = controlParamAnswer();
        break;
    case 4:
        if (empty)
            answer = QByteArray(1, char(testCommand(Running, Suspended)));
        break;
    case 5:
        if (empty)
            answer = QByteArray(1, char(testCommand(Suspended, Running)));
        break;
    case 6:
        // Running to Running is accepted only while running and leaves the state unchanged.
        if (empty)
            answer = QByteArray(1, char(testCommand(Running, Running)));
        break;
    case 7:
        // Four big-endian 32-bit values and a mode byte. The answer adds speedIdx, powerIdx and
        // gain, which no request can set, for 20 bytes in all.
        if (payload.size() == 17) {
            s.kb = get32(payload, 0);
            s.kc = get32(payload, 4);
            s.ka = get32(payload, 8);
            s.sf = get32(payload, 12);
            s.ctrlMode = uint8_t(payload.at(16));
        }
        if (empty || payload.size() == 17)
            answer = controlLoopAnswer();
        break;
    default:
        return false;
    }
    if (!answer.isEmpty())
        fake.reply(0x21, setId, answer);
    return true;
}

bool FakeIndoorDevice::handleOnline(FakeErgometer &fake, uint8_t setId, const QByteArray &payload)
{
    // A payload on set 1, 4 or 5 is claimed without an answer. On any other set it returns false,
    // as an unknown set does.
    if (!payload.isEmpty())
        return setId == 1 || setId == 4 || setId == 5;
    QByteArray answer;
    switch (setId) {
    case 1:
        // With live values switched off, the request is claimed but not answered.
        if (!deviceState.answersLiveValues)
            return true;
        answer = onlineAnswer();
        break;
    case 4:
        answer = QByteArray(1, char(deviceState.gearCount));
        break;
    case 5:
        answer = QByteArray(1, char(deviceState.offsetGear));
        put16(answer, deviceState.gearOffset);
        break;
    default:
        return false;
    }
    fake.reply(0x22, setId, answer);
    return true;
}

bool FakeIndoorDevice::handleDevInfo(FakeErgometer &fake, uint8_t setId, const QByteArray &payload)
{
    // Sets 1 to 4 are claimed; a payload on any of them is ignored without an answer.
    if (setId < 1 || setId > 4)
        return false;
    if (!payload.isEmpty())
        return true;
    QByteArray answer;
    if (setId == 1)
        answer = hwInfoAnswer();
    else if (setId == 2)
        answer = firmwareAnswer(deviceState.mainFw);
    else if (setId == 3)
        answer = firmwareAnswer(deviceState.subFw);
    else
        put32(answer, deviceState.operationTime);
    fake.reply(0xFE, setId, answer);
    return true;
}

QByteArray FakeIndoorDevice::zeroOffsetAnswer() const
{
    // 3 bytes: the auto flag, then the zero offset in 2 bytes.
    QByteArray answer(1, char(deviceState.autoOffset ? 1 : 0));
    put16(answer, deviceState.zeroOffset);
    return answer;
}

QByteArray FakeIndoorDevice::slopeAnswer() const
{
    QByteArray answer(1, char(deviceState.autoSlope ? 1 : 0));
    put16(answer, deviceState.slopeTenths);
    return answer;
}

QByteArray FakeIndoorDevice::isoRatioAnswer() const
{
    QByteArray answer;
    answer.append(char(deviceState.gearBoxChainRing));
    answer.append(char(deviceState.pmChainring));
    answer.append(char(deviceState.gear));
    return answer;
}

QByteArray FakeIndoorDevice::controlParamAnswer() const
{
    // A non-negative reportedControlBy overrides the value that was set, so the answer can
    // disagree with the last write. Only the low seven bits of the code are sent.
    const int code =
        deviceState.reportedControlBy >= 0 ? deviceState.reportedControlBy : deviceState.controlBy;
    QByteArray answer(1, char((deviceState.wkoMode ? 0x80 : 0) | (code & 0x7F)));
    put16(answer, deviceState.controlValue);
    return answer;
}

QByteArray FakeIndoorDevice::controlLoopAnswer() const
{
    const State &s = deviceState;
    QByteArray answer;
    put32(answer, s.kb);
    put32(answer, s.kc);
    put32(answer, s.ka);
    put32(answer, s.sf);
    answer.append(char(s.speedIdx));
    answer.append(char(s.powerIdx));
    answer.append(char(s.gain));
    answer.append(char(s.ctrlMode));
    return answer;
}

// 17 bytes: power, cadence, speed, heart rate, temperature, aux byte, two aux words, status byte,
// torque and cadence events. The status byte carries statusFlag in bit 7 and deviceStatus in the
// low seven bits.
QByteArray FakeIndoorDevice::onlineAnswer() const
{
    const State &s = deviceState;
    QByteArray answer;
    put16(answer, s.power);
    answer.append(char(s.cadence));
    put16(answer, s.speedTenths);
    answer.append(char(s.heartRate));
    put16(answer, s.temperatureTenths);
    answer.append(char(s.auxByte));
    put16(answer, s.auxWord1);
    put16(answer, s.auxWord2);
    answer.append(char((s.statusFlag ? 0x80 : 0) | (s.deviceStatus & 0x7F)));
    put16(answer, s.torque);
    answer.append(char(s.cadenceEvents));
    return answer;
}

// 10 bytes, with two zero bytes between the hardware version and the serial.
QByteArray FakeIndoorDevice::hwInfoAnswer() const
{
    const State &s = deviceState;
    QByteArray answer;
    put16(answer, s.manufacturer);
    put16(answer, s.product);
    answer.append(char(s.hwMajor));
    answer.append(char(s.hwMinor));
    put16(answer, 0);
    put16(answer, s.serial);
    return answer;
}

// Static, since it uses only its argument: three version bytes, build and expiry dates of 4 bytes
// each and a beta flag, 12 bytes in all.
QByteArray FakeIndoorDevice::firmwareAnswer(const Firmware &firmware)
{
    QByteArray answer;
    answer.append(char(firmware.verGrand));
    answer.append(char(firmware.verMajor));
    answer.append(char(firmware.verMinor));
    putDate(answer, firmware.buildDate);
    putDate(answer, firmware.expDate);
    answer.append(char(firmware.isBeta ? 1 : 0));
    return answer;
}
