/*
 * Only 0xFD/0xFF frames of exactly three bytes become a status signal: byte 0 as status, readU16
 * from offset 1 as parameter.
 */
#include "link/scmsysctl.h"

#include "link/bigendian.h"

namespace {
constexpr int kSysStatusLength = 3;
}

ScmSysCtl::ScmSysCtl(QObject *parent) : QObject(parent)
{
}

void ScmSysCtl::on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data)
{
    if (msgId != kMsgSysCtl || setId != kSetSysStatus || data.size() != kSysStatusLength)
        return;
    emit sig_sysStatusResp(uint8_t(data.at(0)), readU16(data, 1));
}
