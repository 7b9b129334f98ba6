#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QTimer>
#include <cstdint>

// The device-information messages (0xFE): hardware, main and sub-system
// firmware, and operating time. Each request kind has its own response
// window; a missing answer is announced with reqTimeout true, zeros and
// invalid dates. Malformed answers are dropped without a word.
class ScmDevInfo : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kMsgDevInfo = 0xFE;
    static constexpr int kResponseTimeoutMs = 500;

    explicit ScmDevInfo(QObject *parent = nullptr);

    // Tests shorten the response time; the program keeps the default.
    void setResponseTimeout(int ms);

    void hwInfoGetReq();
    void mainFwInfoGetReq();
    void subFwInfoGetReq();
    void mainSysInfoGetReq();

public slots:
    void on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);

signals:
    void sig_encodeFrame(uint8_t msgId, uint8_t setId, QByteArray data);
    void sig_hwInfoGetResp(bool reqTimeout, uint16_t manId, uint16_t prodId, uint8_t verMajor,
                           uint8_t verMinor, uint32_t serial);
    void sig_mainFwInfoGetResp(bool reqTimeout, uint8_t verGrand, uint8_t verMajor,
                               uint8_t verMinor, QDate buildDate, QDate expDate, bool isBeta);
    void sig_subFwInfoGetResp(bool reqTimeout, uint8_t verGrand, uint8_t verMajor,
                              uint8_t verMinor, QDate buildDate, QDate expDate, bool isBeta);
    void sig_mainSysInfoResp(bool reqTimeout, uint32_t operationTime);

private slots:
    void on_hwInfoRespTimer();
    void on_mainFwRespTimer();
    void on_subFwRespTimer();
    void on_mainSysInfoRespTimer();

private:
    enum RespTimer { HwInfoTimer, MainFwTimer, SubFwTimer, MainSysInfoTimer, RespTimerCount };

    // The firmware answer's fields, shared by the main and sub-system answers.
    struct FirmwareInfo {
        uint8_t verGrand = 0;
        uint8_t verMajor = 0;
        uint8_t verMinor = 0;
        QDate buildDate;
        QDate expDate;
        bool isBeta = false;
    };

    static FirmwareInfo decodeFirmware(const QByteArray &data);

    void sendRequest(uint8_t setId, RespTimer timer);
    void announceHwInfo(const QByteArray &data);
    void announceMainFw(const QByteArray &data);
    void announceSubFw(const QByteArray &data);
    void announceMainSysInfo(const QByteArray &data);

    QList<QTimer *> respTimers;
};
