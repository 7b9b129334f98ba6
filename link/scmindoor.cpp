/*
 * Encodes the indoor ergometer's power-meter, ergo-test and online-data requests, and decodes
 * their answers into signals. Each request kind has a response timer and a PendingAnswers count,
 * both indexed by RespTimer. sendRequest raises the count and starts the timer. on_frameReceived
 * looks the answer up in a static table, checks its exact length, claims one owed answer, stops
 * the timer and calls the kind's announce method. A timer that fires first closes the window,
 * which keeps at most one late answer acceptable, and emits the kind's signal with reqTimeout true
 * and zeros.
 */
#include "link/scmindoor.h"

#include "link/bigendian.h"

#include <QDebug>
#include <QTextBoundaryFinder>
#include <cmath>

namespace {
constexpr uint8_t kTestAccepted = 2;

// value × scale rounded to the nearest integer within 0..maximum, so 2.3 sends
// 23 rather than 22, and NaN, negatives and huge values cannot overflow the cast.
uint32_t scaledForWire(double value, double scale, uint32_t maximum)
{
    // !(scaled > 0.0) is also true for NaN, so NaN, zero and negatives all send 0. A slope of 7000
    // at scale 10 gives 70000, which is clamped to 0xFFFF = 65535.
    const double scaled = value * scale;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= double(maximum))
        return maximum;
    return uint32_t(std::floor(scaled + 0.5));
}

double coefficientFromWire(const QByteArray &data, int offset)
{
    // Reverses the ×10000 of the set request: a wire value of 15000 reads as 1.5.
    return readU32(data, offset) / 10000.0;
}

// The longest prefix of text, ending on a character boundary, whose local
// 8-bit form has at most maxBytes bytes.
QByteArray fittingPrefix(const QString &text, int maxBytes)
{
    // Grapheme boundaries keep a combining mark or a surrogate pair from being split off its base
    // character.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    QByteArray fitting;
    // Every character takes at least one byte, so later boundaries cannot fit.
    for (qsizetype end = graphemes.toNextBoundary(); end > 0 && end <= maxBytes;
         end = graphemes.toNextBoundary()) {
        // Each candidate is encoded whole, since the byte length of a prefix cannot be summed from
        // its characters. With a UTF-8 locale and maxBytes 4, "abcé" encodes to 5 bytes at its
        // fourth boundary, so the loop stops and "abc" is kept.
        const QByteArray candidate = text.left(end).toLocal8Bit();
        if (candidate.size() > maxBytes)
            break;
        fitting = candidate;
    }
    return fitting;
}

// The caller passes exactly 17 bytes, the length listed for online data in the answer table. Speed
// and temperature come in tenths, so 253 reads as 25.3 km/h. Byte 13 splits in two: 0x85 gives
// status 5 with the flag set.
OnlineData decodeOnlineData(const QByteArray &data)
{
    OnlineData values;
    values.power = readU16(data, 0);
    values.cadence = uint8_t(data.at(2));
    values.speed = float(readU16(data, 3) / 10.0);
    values.heartRate = uint8_t(data.at(5));
    values.temperature = float(readU16(data, 6) / 10.0);
    values.auxByte = uint8_t(data.at(8));
    values.auxWord1 = readU16(data, 9);
    values.auxWord2 = readU16(data, 11);
    values.deviceStatus = uint8_t(data.at(13)) & 0x7F;
    values.statusFlag = (uint8_t(data.at(13)) & 0x80) != 0;
    values.torque = readU16(data, 14);
    values.cadenceEvents = uint8_t(data.at(16));
    return values;
}
} // namespace

ScmIndoor::ScmIndoor(QObject *parent) : QObject(parent)
{
    using TimeoutSlot = void (ScmIndoor::*)();
    // The k-th timer created calls the k-th slot, and respTimers.at(timer) looks timers up by
    // RespTimer value, so this order has to follow that enum.
    static const TimeoutSlot timeoutSlots[RespTimerCount] = {
        &ScmIndoor::on_zeroOffsetRespTimer,      &ScmIndoor::on_slopeRespTimer,
        &ScmIndoor::on_circRespTimer,            &ScmIndoor::on_isoRatioRespTimer,
        &ScmIndoor::on_gearRatioRespTimer,       &ScmIndoor::on_powerStepRespTimer,
        &ScmIndoor::on_startErgoTestRespTimer,   &ScmIndoor::on_stopErgoTestRespTimer,
        &ScmIndoor::on_controlParamRespTimer,    &ScmIndoor::on_suspendErgoTestRespTimer,
        &ScmIndoor::on_resumeErgoTestRespTimer,  &ScmIndoor::on_slowdownErgoTestRespTimer,
        &ScmIndoor::on_ergoOnlineDataRespTimer,  &ScmIndoor::on_gearCountRespTimer,
        &ScmIndoor::on_gearOffsetRespTimer,      &ScmIndoor::on_controlLoopParamRespTimer,
    };
    // The timers are not single-shot; each timeout slot stops its timer through closeWindow, so
    // one start gives at most one timeout.
    for (const TimeoutSlot slot : timeoutSlots) {
        auto *timer = new QTimer(this);
        timer->setInterval(kResponseTimeoutMs);
        connect(timer, &QTimer::timeout, this, slot);
        respTimers.append(timer);
    }
}

void ScmIndoor::setResponseTimeout(int ms)
{
    for (QTimer *timer : std::as_const(respTimers))
        timer->setInterval(ms);
}

// ---- Requests -------------------------------------------------------------

void ScmIndoor::sendRequest(uint8_t msgId, uint8_t setId, const QByteArray &payload,
                            RespTimer timer)
{
    // Counted before the frame is emitted, so an answer delivered during the emit already finds
    // its request open. asked() stops counting at PendingAnswers::kMaxOwed, 11.
    pending[timer].asked();
    emit sig_encodeFrame(msgId, setId, payload);
    // Restarting a running timer gives requests of one kind a single shared window, measured from
    // the latest one.
    respTimers.at(timer)->start();
}

// Sums all kinds: two unanswered online polls and one slope get give 3.
int ScmIndoor::owedAnswerCount() const
{
    int owed = 0;
    for (const PendingAnswers &kind : pending)
        owed += kind.count();
    return owed;
}

void ScmIndoor::zeroOffsetGetReq()
{
    sendRequest(kMsgPowerMeter, 1, QByteArray(), ZeroOffsetTimer);
}

void ScmIndoor::slopeGetReq()
{
    sendRequest(kMsgPowerMeter, 2, QByteArray(), SlopeTimer);
}

void ScmIndoor::slopeSetReq(uint8_t autoSlope, float slope)
{
    QByteArray payload(1, char(autoSlope));
    // The slope goes on the wire in tenths: 2.3 sends 23, and a negative slope sends 0.
    appendU16(payload, uint16_t(scaledForWire(slope, 10.0, 0xFFFF)));
    sendRequest(kMsgPowerMeter, 2, payload, SlopeTimer);
}

void ScmIndoor::circumferenceGetReq()
{
    sendRequest(kMsgPowerMeter, 3, QByteArray(), CircTimer);
}

void ScmIndoor::circumferenceSetReq(uint16_t circ)
{
    QByteArray payload;
    appendU16(payload, circ);
    sendRequest(kMsgPowerMeter, 3, payload, CircTimer);
}

void ScmIndoor::isoRatioGetReq()
{
    sendRequest(kMsgPowerMeter, 6, QByteArray(), IsoRatioTimer);
}

void ScmIndoor::isoRatioSetReq(uint8_t gearBoxChainRing, uint8_t pmChainring, uint8_t gear)
{
    QByteArray payload;
    payload.append(char(gearBoxChainRing));
    payload.append(char(pmChainring));
    payload.append(char(gear));
    sendRequest(kMsgPowerMeter, 6, payload, IsoRatioTimer);
}

// Cuts the name at its first zero character, and again at the first zero byte of its encoding. It
// shortens a too-long name on a character boundary to kNameFieldSize - 1 bytes, then pads with
// zero bytes. The field is therefore always exactly kNameFieldSize bytes and ends in at least one
// zero byte.
QByteArray ScmIndoor::nameField(const QString &name)
{
    QString text = name;
    const qsizetype zeroChar = text.indexOf(QChar(0));
    if (zeroChar >= 0)
        text.truncate(zeroChar);
    QByteArray bytes = text.toLocal8Bit();
    const qsizetype zeroByte = bytes.indexOf('\0');
    if (zeroByte >= 0)
        bytes.truncate(zeroByte);
    if (bytes.size() > kNameFieldSize - 1)
        bytes = fittingPrefix(text, kNameFieldSize - 1);
    bytes.append(QByteArray(kNameFieldSize - bytes.size(), '\0'));
    return bytes;
}

// The payload is day, month, a 2-byte year, hour, minute and second (7 bytes), then the two
// fixed-size name fields and a final zero byte: 7 + 2 × kNameFieldSize + 1 bytes.
void ScmIndoor::startErgoTestReq(QDateTime when, QString workoutName, QString athleteName)
{
    const QDate date = when.date();
    const QTime time = when.time();
    QByteArray payload;
    payload.append(char(date.day()));
    payload.append(char(date.month()));
    appendU16(payload, uint16_t(date.year()));
    payload.append(char(time.hour()));
    payload.append(char(time.minute()));
    payload.append(char(time.second()));
    payload.append(nameField(workoutName));
    payload.append(nameField(athleteName));
    payload.append('\0');
    sendRequest(kMsgErgoTest, 1, payload, StartErgoTestTimer);
}

void ScmIndoor::stopErgoTestReq()
{
    sendRequest(kMsgErgoTest, 2, QByteArray(), StopErgoTestTimer);
}

void ScmIndoor::controlParamSetReq(bool wkoMode, ScmIndoor::ControlBy controlBy, uint16_t value)
{
    // The top bit carries the workout mode and the low 7 bits the controlBy value: workout mode
    // with value 1 gives 0x81. announceControlParam splits the answer's byte the same way.
    QByteArray payload(1, char((wkoMode ? 0x80 : 0x00) | (uint8_t(controlBy) & 0x7F)));
    appendU16(payload, value);
    sendRequest(kMsgErgoTest, 3, payload, ControlParamTimer);
}

void ScmIndoor::suspendErgoTestReq()
{
    sendRequest(kMsgErgoTest, 4, QByteArray(), SuspendErgoTestTimer);
}

void ScmIndoor::resumeErgoTestReq()
{
    sendRequest(kMsgErgoTest, 5, QByteArray(), ResumeErgoTestTimer);
}

void ScmIndoor::slowdownErgoTestReq()
{
    sendRequest(kMsgErgoTest, 6, QByteArray(), SlowdownErgoTestTimer);
}

void ScmIndoor::controlLoopParamGetReq()
{
    sendRequest(kMsgErgoTest, 7, QByteArray(), ControlLoopParamTimer);
}

void ScmIndoor::controlLoopParamSetReq(double ka, double kb, double kc, double sf,
                                       uint8_t ctrlMode)
{
    // The device keeps the coefficients as fixed-point numbers scaled by 10000.
    QByteArray payload;
    // The wire order is kb, kc, ka, sf, so ka goes third. Each value is scaled by 10000 and
    // clamped to 32 bits: 1.25 sends 12500, and a negative value sends 0. With the mode byte the
    // payload is 17 bytes.
    for (const double coefficient : {kb, kc, ka, sf})
        appendU32(payload, scaledForWire(coefficient, 10000.0, 0xFFFFFFFFu));
    payload.append(char(ctrlMode));
    sendRequest(kMsgErgoTest, 7, payload, ControlLoopParamTimer);
}

void ScmIndoor::ergoOnlineDataReq()
{
    sendRequest(kMsgOnline, 1, QByteArray(), OnlineDataTimer);
}

// ---- Answers --------------------------------------------------------------

const ScmIndoor::Answer *ScmIndoor::findAnswer(uint8_t msgId, uint8_t setId)
{
    // Each entry holds message id, set id, the exact payload length, the timer kind, a name for
    // unasked answers, the log text for a wrong length, and the announce method. The table is
    // built once, and searched front to back on every frame.
    static const Answer answers[] = {
        {0x20, 1, 3, ZeroOffsetTimer, "PowerMeter Offset response",
         "SCM Indoor: PowerMeter Offset response has invalid payload length!",
         &ScmIndoor::announceZeroOffset},
        {0x20, 2, 3, SlopeTimer, "PowerMeter Slope response",
         "SCM Indoor: PowerMeter Slope response has invalid payload length!",
         &ScmIndoor::announceSlope},
        {0x20, 3, 2, CircTimer, "Circumference response",
         "SCM Indoor: Circumference response has invalid payload length!",
         &ScmIndoor::announceCirc},
        {0x20, 6, 3, IsoRatioTimer, "Iso ratio response",
         "SCM Indoor: Iso ratio response has invalid payload length!",
         &ScmIndoor::announceIsoRatio},
        {0x20, 4, 2, GearRatioTimer, "Gear ratio response",
         "SCM Indoor: Gear ratio response has invalid payload length!",
         &ScmIndoor::announceGearRatio},
        {0x20, 5, 2, PowerStepTimer, "Power step response",
         "SCM Indoor: Power step response has invalid payload length!",
         &ScmIndoor::announcePowerStep},
        {0x21, 1, 1, StartErgoTestTimer, "Start Ergo test response",
         "SCM Indoor: Start Ergo test response has invalid payload length!",
         &ScmIndoor::announceStartErgoTest},
        {0x21, 2, 1, StopErgoTestTimer, "Stop Ergo test response",
         "SCM Indoor: Stop Ergo test response has invalid payload length!",
         &ScmIndoor::announceStopErgoTest},
        {0x21, 3, 3, ControlParamTimer, "Control Parameter response",
         "SCM Indoor: Control Parameter response has invalid payload length!",
         &ScmIndoor::announceControlParam},
        {0x21, 4, 1, SuspendErgoTestTimer, "Suspend Ergo test response",
         "SCM Indoor: Suspend Ergo test response has invalid payload length!",
         &ScmIndoor::announceSuspendErgoTest},
        {0x21, 5, 1, ResumeErgoTestTimer, "Resume Ergo test response",
         "SCM Indoor: Resume Ergo test response has invalid payload length!",
         &ScmIndoor::announceResumeErgoTest},
        {0x21, 6, 1, SlowdownErgoTestTimer, "Slowdown Ergo response",
         "SCM Indoor: Slowdown Ergo response has invalid payload length!",
         &ScmIndoor::announceSlowdownErgoTest},
        {0x21, 7, 20, ControlLoopParamTimer, "Control loop parameter response",
         "SCM Indoor: Control loop parameter response has invalid payload length!",
         &ScmIndoor::announceControlLoopParam},
        {0x22, 1, 17, OnlineDataTimer, "Online data response",
         "SCM Indoor: Online data response has invalid payload length!",
         &ScmIndoor::announceOnlineData},
        {0x22, 3, 1, NoTimer, "Key pressed event",
         "SCM Indoor: KEy pressed event has invalid payload length!",
         &ScmIndoor::announceKeyPressed},
        {0x22, 4, 1, GearCountTimer, "Gear count response",
         "SCM Indoor: Gear count response has invalid payload length!",
         &ScmIndoor::announceGearCount},
        {0x22, 5, 3, GearOffsetTimer, "Gear offset response",
         "SCM Indoor: Gear offset response has invalid payload length!",
         &ScmIndoor::announceGearOffset},
    };
    for (const Answer &answer : answers)
        if (answer.msgId == msgId && answer.setId == setId)
            return &answer;
    // Unknown pairs, such as frames meant for other message handlers on the same input, are
    // ignored without a log line.
    return nullptr;
}

void ScmIndoor::on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data)
{
    // Trace: two online polls leave a count of 2. The first answer claims one and stops the timer.
    // The second claims the last, and a third stray answer finds nothing to claim and goes to
    // unasked.
    const Answer *answer = findAnswer(msgId, setId);
    if (!answer)
        return;
    // The decoders read fixed offsets, so nothing of another length gets past here.
    if (data.size() != answer->length) {
        // The frame is dropped without claiming, so its request stays open until its timer closes
        // the window.
        qDebug() << answer->invalidLengthText;
        return;
    }
    // The device answers in order, so an answer no open request of its kind
    // waits for was asked by nobody: passed on, it would stand for one.
    if (answer->timer != NoTimer && !pending[answer->timer].claim()) {
        // The stray answer is handed on with its kind's name, and no signal is emitted for it.
        unasked.drop(answer->name);
        return;
    }
    // Stopped before the signal, so a listener that asks again keeps its new window.
    stopTimer(answer->timer);
    (this->*answer->announce)(data);
}

// NoTimer marks the key-press event, which the device sends on its own and which has no timer or
// owed count.
void ScmIndoor::stopTimer(RespTimer timer)
{
    if (timer != NoTimer)
        respTimers.at(timer)->stop();
}

// windowRanOut leaves at most one owed answer: three unanswered polls drop from 3 to 1, so one
// late answer is still announced and any more go to unasked.
void ScmIndoor::closeWindow(RespTimer timer)
{
    stopTimer(timer);
    pending[timer].windowRanOut();
}

void ScmIndoor::announceZeroOffset(const QByteArray &data)
{
    // Bit 0 of the first byte is the flag, and bytes 1 and 2 hold the offset.
    emit sig_zeroOffsetResp(false, (uint8_t(data.at(0)) & 0x01) != 0, readU16(data, 1));
}

void ScmIndoor::announceSlope(const QByteArray &data)
{
    // Tenths on the wire, as in slopeSetReq: 23 reads as 2.3.
    emit sig_slopeResp(false, (uint8_t(data.at(0)) & 0x01) != 0, float(readU16(data, 1) / 10.0));
}

void ScmIndoor::announceCirc(const QByteArray &data)
{
    emit sig_circResp(false, readU16(data, 0));
}

void ScmIndoor::announceIsoRatio(const QByteArray &data)
{
    emit sig_isoRatioResp(false, uint8_t(data.at(0)), uint8_t(data.at(1)), uint8_t(data.at(2)));
}

void ScmIndoor::announceGearRatio(const QByteArray &data)
{
    emit sig_gearRatioResp(false, readU16(data, 0));
}

void ScmIndoor::announcePowerStep(const QByteArray &data)
{
    emit sig_powerStepResp(false, readU16(data, 0));
}

void ScmIndoor::announceStartErgoTest(const QByteArray &data)
{
    // Only status byte 2 counts as accepted; any other value is announced as refused.
    emit sig_startErgoTestResp(false, uint8_t(data.at(0)) == kTestAccepted);
}

void ScmIndoor::announceStopErgoTest(const QByteArray &data)
{
    emit sig_stopErgoTestResp(false, uint8_t(data.at(0)) == kTestAccepted);
}

void ScmIndoor::announceControlParam(const QByteArray &data)
{
    const uint8_t mode = uint8_t(data.at(0));
    emit sig_controlParamResp(false, (mode & 0x80) != 0, ControlBy(mode & 0x7F), readU16(data, 1));
}

void ScmIndoor::announceSuspendErgoTest(const QByteArray &data)
{
    emit sig_suspendErgoTestResp(false, uint8_t(data.at(0)) == kTestAccepted);
}

void ScmIndoor::announceResumeErgoTest(const QByteArray &data)
{
    emit sig_resumeErgoTestResp(false, uint8_t(data.at(0)) == kTestAccepted);
}

void ScmIndoor::announceSlowdownErgoTest(const QByteArray &data)
{
    emit sig_slowdownErgoTestResp(false, uint8_t(data.at(0)) == kTestAccepted);
}

void ScmIndoor::announceOnlineData(const QByteArray &data)
{
    emit sig_ergoOnlineDataResp(false, decodeOnlineData(data));
}

void ScmIndoor::announceKeyPressed(const QByteArray &data)
{
    // Key presses are claimed against no request, so each one of the right length is announced.
    emit sig_pcKeyPressedResp(false, uint8_t(data.at(0)));
}

void ScmIndoor::announceGearCount(const QByteArray &data)
{
    emit sig_gearCountResp(false, uint8_t(data.at(0)));
}

void ScmIndoor::announceGearOffset(const QByteArray &data)
{
    emit sig_gearOffsetResp(false, uint8_t(data.at(0)), readU16(data, 1));
}

// Coefficients sit at offsets 0 (kb), 4 (kc), 8 (ka) and 12 (sf), and bytes 16 to 19 are passed on
// as four single values. A wire value of 12500 at offset 8 announces ka as 1.25.
void ScmIndoor::announceControlLoopParam(const QByteArray &data)
{
    // kb, kc, ka, sf on the wire; announced as ka, kb, kc, sf.
    emit sig_controlLoopParamResp(false, coefficientFromWire(data, 8), coefficientFromWire(data, 0),
                                  coefficientFromWire(data, 4), coefficientFromWire(data, 12),
                                  uint8_t(data.at(16)), uint8_t(data.at(17)), uint8_t(data.at(18)),
                                  uint8_t(data.at(19)));
}

// ---- Time-outs ------------------------------------------------------------

void ScmIndoor::on_zeroOffsetRespTimer()
{
    // The window is closed before the signal, so a listener that asks again from it gets a fresh
    // window and a fresh count.
    closeWindow(ZeroOffsetTimer);
    emit sig_zeroOffsetResp(true, false, 0);
}

void ScmIndoor::on_slopeRespTimer()
{
    closeWindow(SlopeTimer);
    emit sig_slopeResp(true, false, 0.0f);
}

void ScmIndoor::on_circRespTimer()
{
    closeWindow(CircTimer);
    emit sig_circResp(true, 0);
}

void ScmIndoor::on_isoRatioRespTimer()
{
    closeWindow(IsoRatioTimer);
    emit sig_isoRatioResp(true, 0, 0, 0);
}

void ScmIndoor::on_gearRatioRespTimer()
{
    closeWindow(GearRatioTimer);
    emit sig_gearRatioResp(true, 0);
}

void ScmIndoor::on_powerStepRespTimer()
{
    closeWindow(PowerStepTimer);
    emit sig_powerStepResp(true, 0);
}

void ScmIndoor::on_startErgoTestRespTimer()
{
    closeWindow(StartErgoTestTimer);
    emit sig_startErgoTestResp(true, false);
}

void ScmIndoor::on_stopErgoTestRespTimer()
{
    closeWindow(StopErgoTestTimer);
    emit sig_stopErgoTestResp(true, false);
}

void ScmIndoor::on_controlParamRespTimer()
{
    closeWindow(ControlParamTimer);
    // The timeout reports mode Idle, value 0 and workout mode off.
    emit sig_controlParamResp(true, false, Idle, 0);
}

void ScmIndoor::on_suspendErgoTestRespTimer()
{
    closeWindow(SuspendErgoTestTimer);
    emit sig_suspendErgoTestResp(true, false);
}

void ScmIndoor::on_resumeErgoTestRespTimer()
{
    closeWindow(ResumeErgoTestTimer);
    emit sig_resumeErgoTestResp(true, false);
}

void ScmIndoor::on_slowdownErgoTestRespTimer()
{
    closeWindow(SlowdownErgoTestTimer);
    emit sig_slowdownErgoTestResp(true, false);
}

void ScmIndoor::on_ergoOnlineDataRespTimer()
{
    closeWindow(OnlineDataTimer);
    // A default OnlineData has every field zero, so a listener that ignores reqTimeout sees all
    // readings at zero.
    emit sig_ergoOnlineDataResp(true, OnlineData());
}

void ScmIndoor::on_gearCountRespTimer()
{
    closeWindow(GearCountTimer);
    emit sig_gearCountResp(true, 0);
}

void ScmIndoor::on_gearOffsetRespTimer()
{
    closeWindow(GearOffsetTimer);
    emit sig_gearOffsetResp(true, 0, 0);
}

void ScmIndoor::on_controlLoopParamRespTimer()
{
    closeWindow(ControlLoopParamTimer);
    // All four coefficients and the four single values are announced as zero.
    emit sig_controlLoopParamResp(true, 0.0, 0.0, 0.0, 0.0, 0, 0, 0, 0);
}
