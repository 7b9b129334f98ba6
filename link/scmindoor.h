#pragma once

#include "link/onlinedata.h"
#include "link/pendinganswers.h"
#include "link/unaskedanswers.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>

// The ergometer's indoor-control messages (0x20 power meter and wheel, 0x21
// test and brake, 0x22 live values and keys). A request is a plain call; its
// answer leaves as one signal. When no valid answer arrives within the
// response time of its kind, the same signal carries reqTimeout true and
// zeroed values. There is no retry. An answer is taken only for a request of
// its kind that is still open (also one whose window ran out: its late
// answer still belongs to it); one beyond the requests sent is dropped and
// counted. The key message, which the device sends on its own, is no answer.
class ScmIndoor : public QObject
{
    Q_OBJECT

public:
    // How the brake is controlled; 7 bits on the wire.
    enum ControlBy : uint8_t {
        Idle = 0,
        Power = 1,
        Cadence = 2,
        HeartRate = 3, // only from imported FIT workouts
        Offset = 6
    };
    Q_ENUM(ControlBy)

    static constexpr uint8_t kMsgPowerMeter = 0x20;
    static constexpr uint8_t kMsgErgoTest = 0x21;
    static constexpr uint8_t kMsgOnline = 0x22;
    static constexpr int kResponseTimeoutMs = 500;
    static constexpr int kNameFieldSize = 30;
    static constexpr int kStartPayloadSize = 68;

    explicit ScmIndoor(QObject *parent = nullptr);

    // Tests shorten the response time; the program keeps the default.
    void setResponseTimeout(int ms);

    void zeroOffsetGetReq();
    void slopeGetReq();
    void slopeSetReq(uint8_t autoSlope, float slope);
    void circumferenceGetReq();
    void circumferenceSetReq(uint16_t circ);
    void isoRatioGetReq();
    void isoRatioSetReq(uint8_t gearBoxChainRing, uint8_t pmChainring, uint8_t gear);
    void startErgoTestReq(QDateTime when, QString workoutName, QString athleteName);
    void stopErgoTestReq();
    void controlParamSetReq(bool wkoMode, ScmIndoor::ControlBy controlBy, uint16_t value);
    void suspendErgoTestReq();
    void resumeErgoTestReq();
    void slowdownErgoTestReq();
    void controlLoopParamGetReq();
    // Coefficients travel as fixed point × 10000; doubles carry every value
    // the device can report, so one read and sent back arrives unchanged.
    void controlLoopParamSetReq(double ka, double kb, double kc, double sf, uint8_t ctrlMode);
    void ergoOnlineDataReq();

    // The name field of the start request: the name's local 8-bit bytes up
    // to its first zero, cut at a character boundary to leave room for the
    // terminating zero, padded with zeros.
    static QByteArray nameField(const QString &name);

    // Answers still owed over every kind; bounded however long the device stays silent.
    int owedAnswerCount() const;
    // Answers dropped because no request of their kind was open.
    quint64 unaskedAnswerCount() const { return unasked.count(); }

public slots:
    void on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);

signals:
    void sig_encodeFrame(uint8_t msgId, uint8_t setId, QByteArray data);

    void sig_zeroOffsetResp(bool reqTimeout, bool autoOffset, uint16_t offset);
    void sig_slopeResp(bool reqTimeout, bool autoSlope, float slope);
    void sig_circResp(bool reqTimeout, uint16_t circ);
    void sig_isoRatioResp(bool reqTimeout, uint8_t gearBoxChainRing, uint8_t pmChainring,
                          uint8_t gear);
    void sig_gearRatioResp(bool reqTimeout, uint16_t gearRatio);
    void sig_powerStepResp(bool reqTimeout, uint16_t powerStep);
    void sig_startErgoTestResp(bool reqTimeout, bool success);
    void sig_stopErgoTestResp(bool reqTimeout, bool success);
    void sig_controlParamResp(bool reqTimeout, bool wkoMode, ScmIndoor::ControlBy controlBy,
                              uint16_t controlValue);
    void sig_suspendErgoTestResp(bool reqTimeout, bool success);
    void sig_resumeErgoTestResp(bool reqTimeout, bool success);
    void sig_slowdownErgoTestResp(bool reqTimeout, bool success);
    void sig_ergoOnlineDataResp(bool reqTimeout, OnlineData onlineData);
    void sig_pcKeyPressedResp(bool reqTimeout, uint8_t key);
    void sig_gearCountResp(bool reqTimeout, uint8_t gearCount);
    void sig_gearOffsetResp(bool reqTimeout, uint8_t gear, uint16_t gearOffset);
    void sig_controlLoopParamResp(bool reqTimeout, double ka, double kb, double kc, double sf,
                                  uint8_t speedIdx, uint8_t powerIdx, uint8_t gain,
                                  uint8_t ctrlMode);

private slots:
    void on_zeroOffsetRespTimer();
    void on_slopeRespTimer();
    void on_circRespTimer();
    void on_isoRatioRespTimer();
    void on_gearRatioRespTimer();
    void on_powerStepRespTimer();
    void on_startErgoTestRespTimer();
    void on_stopErgoTestRespTimer();
    void on_controlParamRespTimer();
    void on_suspendErgoTestRespTimer();
    void on_resumeErgoTestRespTimer();
    void on_slowdownErgoTestRespTimer();
    void on_ergoOnlineDataRespTimer();
    void on_gearCountRespTimer();
    void on_gearOffsetRespTimer();
    void on_controlLoopParamRespTimer();

private:
    // Index into respTimers, one per request kind.
    enum RespTimer {
        ZeroOffsetTimer,
        SlopeTimer,
        CircTimer,
        IsoRatioTimer,
        GearRatioTimer,
        PowerStepTimer,
        StartErgoTestTimer,
        StopErgoTestTimer,
        ControlParamTimer,
        SuspendErgoTestTimer,
        ResumeErgoTestTimer,
        SlowdownErgoTestTimer,
        OnlineDataTimer,
        GearCountTimer,
        GearOffsetTimer,
        ControlLoopParamTimer,
        RespTimerCount,
        NoTimer = -1
    };

    // One answer the device sends: where it is, how long it must be, which
    // timer it ends and how it is announced.
    struct Answer {
        uint8_t msgId;
        uint8_t setId;
        int length;
        RespTimer timer;
        const char *name;
        const char *invalidLengthText;
        void (ScmIndoor::*announce)(const QByteArray &data);
    };

    static const Answer *findAnswer(uint8_t msgId, uint8_t setId);

    void sendRequest(uint8_t msgId, uint8_t setId, const QByteArray &payload, RespTimer timer);
    void stopTimer(RespTimer timer);
    void closeWindow(RespTimer timer);

    void announceZeroOffset(const QByteArray &data);
    void announceSlope(const QByteArray &data);
    void announceCirc(const QByteArray &data);
    void announceIsoRatio(const QByteArray &data);
    void announceGearRatio(const QByteArray &data);
    void announcePowerStep(const QByteArray &data);
    void announceStartErgoTest(const QByteArray &data);
    void announceStopErgoTest(const QByteArray &data);
    void announceControlParam(const QByteArray &data);
    void announceSuspendErgoTest(const QByteArray &data);
    void announceResumeErgoTest(const QByteArray &data);
    void announceSlowdownErgoTest(const QByteArray &data);
    void announceOnlineData(const QByteArray &data);
    void announceKeyPressed(const QByteArray &data);
    void announceGearCount(const QByteArray &data);
    void announceGearOffset(const QByteArray &data);
    void announceControlLoopParam(const QByteArray &data);

    QList<QTimer *> respTimers;
    std::array<PendingAnswers, RespTimerCount> pending;
    UnaskedAnswers unasked{QStringLiteral("SCM Indoor")};
};
