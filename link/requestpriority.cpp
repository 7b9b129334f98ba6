#include "link/requestpriority.h"

#include "link/scmdevinfo.h"
#include "link/scmindoor.h"

namespace {
// Both frame kinds carry the message and set id right after the start bytes
// and the length.
constexpr int kMsgIdOffset = 4;
constexpr int kSetIdOffset = 5;
// A get carries no payload: 7 bytes in a plain frame, 8 in an addressed one.
// Every set request of these messages carries at least two bytes.
constexpr int kLongestGetFrame = 8;

constexpr uint8_t kStopSet = 2;
constexpr uint8_t kControlParamSet = 3;
constexpr uint8_t kSuspendSet = 4;
constexpr uint8_t kResumeSet = 5;
constexpr uint8_t kControlLoopSet = 7;
constexpr uint8_t kOnlineDataSet = 1;

bool isTestCommand(uint8_t msgId, uint8_t setId)
{
    return msgId == ScmIndoor::kMsgErgoTest
           && (setId == kStopSet || setId == kControlParamSet || setId == kSuspendSet
               || setId == kResumeSet);
}

bool isPollOrRead(uint8_t msgId, uint8_t setId, bool isGet)
{
    switch (msgId) {
    case ScmIndoor::kMsgOnline:
        return setId == kOnlineDataSet;
    case ScmIndoor::kMsgPowerMeter:
        return isGet;
    case ScmIndoor::kMsgErgoTest:
        return setId == kControlLoopSet && isGet;
    case ScmDevInfo::kMsgDevInfo:
        return true;
    default:
        return false;
    }
}
} // namespace

RequestPriority requestPriority(const QByteArray &frame)
{
    if (frame.size() <= kSetIdOffset)
        return RequestPriority::Normal;
    const uint8_t msgId = uint8_t(frame.at(kMsgIdOffset));
    const uint8_t setId = uint8_t(frame.at(kSetIdOffset));
    if (isTestCommand(msgId, setId))
        return RequestPriority::Urgent;
    if (isPollOrRead(msgId, setId, frame.size() <= kLongestGetFrame))
        return RequestPriority::Replaceable;
    return RequestPriority::Normal;
}

QString requestIdText(const QByteArray &frame)
{
    if (frame.size() <= kSetIdOffset)
        return QStringLiteral("of %1 bytes").arg(frame.size());
    return QStringLiteral("0x%1 set %2")
        .arg(uint(uint8_t(frame.at(kMsgIdOffset))), 2, 16, QLatin1Char('0'))
        .arg(uint(uint8_t(frame.at(kSetIdOffset))));
}
