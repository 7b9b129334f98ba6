/*
 * Builds the device-information get requests and turns their answers into signals. Each of the
 * four request kinds owns a QTimer, started when its request is emitted through sig_encodeFrame.
 * An answer of the right set and exact length stops that timer and announces the decoded values
 * with reqTimeout false. A timer that fires first announces the same signal with reqTimeout true
 * and zeros. Answers are not matched against a count of open requests, so an answer arriving after
 * its timeout is still announced.
 */
#include "link/scmdevinfo.h"

#include "link/bigendian.h"

namespace {
constexpr uint8_t kSetHwInfo = 1;
constexpr uint8_t kSetMainFw = 2;
constexpr uint8_t kSetSubFw = 3;
constexpr uint8_t kSetMainSysInfo = 4;
constexpr int kHwInfoLength = 10;
constexpr int kFirmwareLength = 12;
constexpr int kMainSysInfoLength = 4;

// setDate leaves the date invalid when the device sends nonsense.
QDate dateAt(const QByteArray &data, int offset)
{
    QDate date;
    // A date takes four bytes: a 16-bit year, then month, then day, so the caller must hold offset
    // + 4 bytes.
    date.setDate(readU16(data, offset), uint8_t(data.at(offset + 2)), uint8_t(data.at(offset + 3)));
    return date;
}
} // namespace

ScmDevInfo::ScmDevInfo(QObject *parent) : QObject(parent)
{
    using TimeoutSlot = void (ScmDevInfo::*)();
    // The k-th timer appended calls the k-th slot, and respTimers.at(timer) finds timers by
    // RespTimer value, so this order has to follow that enum.
    static const TimeoutSlot timeoutSlots[RespTimerCount] = {
        &ScmDevInfo::on_hwInfoRespTimer,
        &ScmDevInfo::on_mainFwRespTimer,
        &ScmDevInfo::on_subFwRespTimer,
        &ScmDevInfo::on_mainSysInfoRespTimer,
    };
    // The timers are not single-shot; each timeout slot stops its own timer, so one start gives at
    // most one timeout.
    for (const TimeoutSlot slot : timeoutSlots) {
        auto *timer = new QTimer(this);
        timer->setInterval(kResponseTimeoutMs);
        connect(timer, &QTimer::timeout, this, slot);
        respTimers.append(timer);
    }
}

void ScmDevInfo::setResponseTimeout(int ms)
{
    for (QTimer *timer : std::as_const(respTimers))
        timer->setInterval(ms);
}

void ScmDevInfo::sendRequest(uint8_t setId, RespTimer timer)
{
    // start() on a running timer restarts it, so two quick requests of one kind share one window
    // and one timeout.
    respTimers.at(timer)->start();
    emit sig_encodeFrame(kMsgDevInfo, setId, QByteArray());
}

void ScmDevInfo::hwInfoGetReq()
{
    sendRequest(kSetHwInfo, HwInfoTimer);
}

void ScmDevInfo::mainFwInfoGetReq()
{
    sendRequest(kSetMainFw, MainFwTimer);
}

void ScmDevInfo::subFwInfoGetReq()
{
    sendRequest(kSetSubFw, SubFwTimer);
}

void ScmDevInfo::mainSysInfoGetReq()
{
    sendRequest(kSetMainSysInfo, MainSysInfoTimer);
}

void ScmDevInfo::on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data)
{
    if (msgId != kMsgDevInfo)
        return;
    // Each decoder reads fixed offsets; only an answer of exactly its length reaches it.
    if (setId == kSetHwInfo && data.size() == kHwInfoLength)
        announceHwInfo(data);
    else if (setId == kSetMainFw && data.size() == kFirmwareLength)
        announceMainFw(data);
    else if (setId == kSetSubFw && data.size() == kFirmwareLength)
        announceSubFw(data);
    else if (setId == kSetMainSysInfo && data.size() == kMainSysInfoLength)
        announceMainSysInfo(data);
}

// Bytes 0 to 2 hold the version, 3 to 6 the build date, 7 to 10 the expiry date and byte 11 the
// beta bit: 12 bytes in all, which is kFirmwareLength, so the caller's length check keeps every
// read in range.
ScmDevInfo::FirmwareInfo ScmDevInfo::decodeFirmware(const QByteArray &data)
{
    FirmwareInfo info;
    info.verGrand = uint8_t(data.at(0));
    info.verMajor = uint8_t(data.at(1));
    info.verMinor = uint8_t(data.at(2));
    info.buildDate = dateAt(data, 3);
    info.expDate = dateAt(data, 7);
    info.isBeta = (uint8_t(data.at(11)) & 0x01) != 0;
    return info;
}

void ScmDevInfo::announceHwInfo(const QByteArray &data)
{
    // Stopping the window first means a listener that asks again from the signal gets a fresh
    // window.
    respTimers.at(HwInfoTimer)->stop();
    // Bytes 6 and 7 are not used.
    emit sig_hwInfoGetResp(false, readU16(data, 0), readU16(data, 2), uint8_t(data.at(4)),
                           uint8_t(data.at(5)), readU16(data, 8));
}

void ScmDevInfo::announceMainFw(const QByteArray &data)
{
    respTimers.at(MainFwTimer)->stop();
    const FirmwareInfo fw = decodeFirmware(data);
    emit sig_mainFwInfoGetResp(false, fw.verGrand, fw.verMajor, fw.verMinor, fw.buildDate,
                               fw.expDate, fw.isBeta);
}

void ScmDevInfo::announceSubFw(const QByteArray &data)
{
    respTimers.at(SubFwTimer)->stop();
    const FirmwareInfo fw = decodeFirmware(data);
    emit sig_subFwInfoGetResp(false, fw.verGrand, fw.verMajor, fw.verMinor, fw.buildDate,
                              fw.expDate, fw.isBeta);
}

void ScmDevInfo::announceMainSysInfo(const QByteArray &data)
{
    respTimers.at(MainSysInfoTimer)->stop();
    // The whole 4-byte answer is the operating time.
    emit sig_mainSysInfoResp(false, readU32(data, 0));
}

// Stopping here keeps the repeating timer from announcing the same timeout again at every
// interval.
void ScmDevInfo::on_hwInfoRespTimer()
{
    respTimers.at(HwInfoTimer)->stop();
    emit sig_hwInfoGetResp(true, 0, 0, 0, 0, 0);
}

void ScmDevInfo::on_mainFwRespTimer()
{
    respTimers.at(MainFwTimer)->stop();
    // Month and day 0 give an invalid QDate, so listeners can tell these dates from decoded ones
    // with isValid().
    emit sig_mainFwInfoGetResp(true, 0, 0, 0, QDate(0, 0, 0), QDate(0, 0, 0), false);
}

void ScmDevInfo::on_subFwRespTimer()
{
    respTimers.at(SubFwTimer)->stop();
    emit sig_subFwInfoGetResp(true, 0, 0, 0, QDate(0, 0, 0), QDate(0, 0, 0), false);
}

void ScmDevInfo::on_mainSysInfoRespTimer()
{
    respTimers.at(MainSysInfoTimer)->stop();
    emit sig_mainSysInfoResp(true, 0);
}
