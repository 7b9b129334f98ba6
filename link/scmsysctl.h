#pragma once

#include <QByteArray>
#include <QObject>
#include <cstdint>

// Listens for the device's system status (0xFD), which the bootloader
// reports step by step during a firmware update. Sends nothing.
class ScmSysCtl : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kMsgSysCtl = 0xFD;
    static constexpr uint8_t kSetSysStatus = 0xFF;

    explicit ScmSysCtl(QObject *parent = nullptr);

public slots:
    void on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);

signals:
    void sig_sysStatusResp(uint16_t sysStatus, uint16_t param);
};
