/*
 * Tests ScmDevInfo on its own, with no transport or socket. Requests are observed through the
 * recorded sig_encodeFrame arguments, and answers are injected by calling on_frameReceived
 * directly. Each case gets a fresh module whose response timeout is cut to kTestTimeoutMs, so the
 * time-out paths finish quickly. The last case builds its own untouched module to measure the
 * default timeout. The data tables reuse four shared Request pointers, one per query, so rows
 * differ only in set id, payload and expected argument string.
 */
#include "link/scmdevinfo.h"
#include "tests/support/signalrecorder.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>

using Request = void (*)(ScmDevInfo &);
Q_DECLARE_METATYPE(Request)

namespace {
// Shortened response window that init() applies to each module. The waits below are multiples of
// it, so changing it changes how long every time-out case runs.
constexpr int kTestTimeoutMs = 30;

// Removes spaces before QByteArray::fromHex so payloads can be written as spaced byte groups.
// Space is the only separator removed.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Captureless lambdas convert to the plain function-pointer type Request, which is what lets them
// sit in QTest data columns.
const Request hwInfo = [](ScmDevInfo &m) { m.hwInfoGetReq(); };
const Request mainFw = [](ScmDevInfo &m) { m.mainFwInfoGetReq(); };
const Request subFw = [](ScmDevInfo &m) { m.subFwInfoGetReq(); };
const Request sysInfo = [](ScmDevInfo &m) { m.mainSysInfoGetReq(); };
} // namespace

class TstScmDevInfo : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void answers_data();
    void answers();
    void malformedAnswersIgnored_data();
    void malformedAnswersIgnored();
    void defaultTimeoutIs500msAndLateAnswerCounts();

private:
    ScmDevInfo *devInfo = nullptr;
    SignalRecorder *recorder = nullptr;
};

void TstScmDevInfo::init()
{
    devInfo = new ScmDevInfo;
    // Must be set before any request, because the window for a request is based on the timeout in
    // force when it is sent.
    devInfo->setResponseTimeout(kTestTimeoutMs);
    recorder = new SignalRecorder(devInfo);
}

void TstScmDevInfo::cleanup()
{
    // The recorder goes first because it observes devInfo.
    delete recorder;
    delete devInfo;
}

// Each query is message 254 with set id 1 to 4. On time-out the module reports the timed-out flag
// true, and every field is zero, invalid or false.
void TstScmDevInfo::requests_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("timeoutArgs");

    QTest::newRow("hardware") << hwInfo << 1 << QByteArray("sig_hwInfoGetResp") << "true 0 0 0 0 0";
    QTest::newRow("main firmware") << mainFw << 2 << QByteArray("sig_mainFwInfoGetResp")
                                   << "true 0 0 0 invalid invalid false";
    QTest::newRow("sub-system firmware") << subFw << 3 << QByteArray("sig_subFwInfoGetResp")
                                         << "true 0 0 0 invalid invalid false";
    QTest::newRow("operating time") << sysInfo << 4 << QByteArray("sig_mainSysInfoResp") << "true 0";
}

void TstScmDevInfo::requests()
{
    QFETCH(Request, request);
    QFETCH(int, setId);
    QFETCH(QByteArray, answer);
    QFETCH(QString, timeoutArgs);

    // The frame is emitted synchronously inside the request call, so it can be checked at once.
    // Its arguments read as message id, set id and an empty payload.
    request(*devInfo);
    QCOMPARE(recorder->arguments("sig_encodeFrame"), QString("254 %1 ").arg(setId));
    QVERIFY(recorder->wait(answer, 2000));
    // Waits one more timeout period after the time-out answer; the count of exactly one encoded
    // frame then shows the module did not send the request again.
    QTest::qWait(kTestTimeoutMs);
    QCOMPARE(recorder->total("sig_encodeFrame"), 1);
    QCOMPARE(recorder->arguments(answer), timeoutArgs);
}

// The "largest" rows use all-0xFF payloads to show every field is read as unsigned, giving 65535
// or 255 and never a negative number. The "impossible dates" row expects "invalid" for both dates,
// not a wrapped or clamped date.
void TstScmDevInfo::answers_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("args");

    QTest::newRow("hardware, bytes 6 and 7 unused")
        << hwInfo << 1 << hex("00 06 01 2C 02 05 AA BB 30 39") << QByteArray("sig_hwInfoGetResp")
        << "false 6 300 2 5 12345";
    QTest::newRow("hardware, largest") << hwInfo << 1 << QByteArray(10, '\xFF')
                                       << QByteArray("sig_hwInfoGetResp")
                                       << "false 65535 65535 255 255 65535";
    QTest::newRow("main firmware, beta")
        << mainFw << 2 << hex("01 02 03 07 E8 02 13 07 E9 02 13 01")
        << QByteArray("sig_mainFwInfoGetResp") << "false 1 2 3 19.02.2024 19.02.2025 true";
    QTest::newRow("main firmware, beta is bit 0")
        << mainFw << 2 << hex("01 03 00 07 E8 02 1D 07 F2 0C 1F FE")
        << QByteArray("sig_mainFwInfoGetResp") << "false 1 3 0 29.02.2024 31.12.2034 false";
    QTest::newRow("sub-system firmware")
        << subFw << 3 << hex("02 00 07 07 E7 0B 02 07 F1 0B 02 00")
        << QByteArray("sig_subFwInfoGetResp") << "false 2 0 7 02.11.2023 02.11.2033 false";
    QTest::newRow("impossible dates are invalid")
        << subFw << 3 << hex("02 00 07 07 E7 0D 02 07 E7 02 1E 00")
        << QByteArray("sig_subFwInfoGetResp") << "false 2 0 7 invalid invalid false";
    QTest::newRow("operating time") << sysInfo << 4 << hex("00 05 7E 40")
                                    << QByteArray("sig_mainSysInfoResp") << "false 360000";
    QTest::newRow("operating time, largest") << sysInfo << 4 << hex("FF FF FF FF")
                                             << QByteArray("sig_mainSysInfoResp")
                                             << "false 4294967295";
}

void TstScmDevInfo::answers()
{
    QFETCH(Request, request);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);
    QFETCH(QString, args);

    request(*devInfo);
    // The answer is delivered straight into the slot, so count 1 right after the call shows
    // parsing and emission happen synchronously.
    devInfo->on_frameReceived(0xFE, uint8_t(setId), payload);
    QCOMPARE(recorder->count(answer), 1);
    QCOMPARE(recorder->arguments(answer), args);
    // The answer ended the kind's window.
    QTest::qWait(2 * kTestTimeoutMs);
    QCOMPARE(recorder->total("sig_encodeFrame"), 1);
}

// The length rows are one byte off the accepted size, or empty. The last two rows have a correct
// 10-byte hardware payload but an unknown set id (5) or another message id (0xFD), so matching
// needs both ids to be right.
void TstScmDevInfo::malformedAnswersIgnored_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("hardware, 9 bytes") << hwInfo << 0xFE << 1 << QByteArray(9, '\x01')
                                       << QByteArray("sig_hwInfoGetResp");
    QTest::newRow("hardware, 11 bytes") << hwInfo << 0xFE << 1 << QByteArray(11, '\x01')
                                        << QByteArray("sig_hwInfoGetResp");
    QTest::newRow("firmware, 11 bytes") << mainFw << 0xFE << 2
                                        << hex("01 02 03 07 E8 02 13 07 E9 02 13")
                                        << QByteArray("sig_mainFwInfoGetResp");
    QTest::newRow("sub firmware, empty") << subFw << 0xFE << 3 << QByteArray()
                                         << QByteArray("sig_subFwInfoGetResp");
    QTest::newRow("operating time, 5 bytes") << sysInfo << 0xFE << 4 << QByteArray(5, '\x01')
                                             << QByteArray("sig_mainSysInfoResp");
    QTest::newRow("unknown set") << hwInfo << 0xFE << 5 << QByteArray(10, '\x01')
                                 << QByteArray("sig_hwInfoGetResp");
    QTest::newRow("other message id") << hwInfo << 0xFD << 1 << QByteArray(10, '\x01')
                                      << QByteArray("sig_hwInfoGetResp");
}

void TstScmDevInfo::malformedAnswersIgnored()
{
    QFETCH(Request, request);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);

    request(*devInfo);
    devInfo->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    QCOMPARE(recorder->total("sig_encodeFrame"), 0);
    // Silently dropped; the open request then times out.
    QVERIFY(recorder->wait(answer, 2000));
    QVERIFY(recorder->arguments(answer).startsWith("true "));
}

// Uses a module without setResponseTimeout to measure the default window. The 475 ms lower bound
// leaves some slack under the nominal 500 ms for timer jitter.
void TstScmDevInfo::defaultTimeoutIs500msAndLateAnswerCounts()
{
    ScmDevInfo module;
    SignalRecorder moduleSignals(&module);
    QElapsedTimer clock;
    clock.start();
    module.mainFwInfoGetReq();
    QVERIFY(moduleSignals.wait("sig_mainFwInfoGetResp", 3000));
    QVERIFY2(clock.elapsed() >= 475, qPrintable(QString::number(clock.elapsed())));

    // A valid frame that arrives after the time-out still produces a second, successful answer, so
    // callers can get two answers for one request.
    module.on_frameReceived(0xFE, 2, hex("01 02 03 07 E8 02 13 07 E9 02 13 01"));
    QCOMPARE(moduleSignals.count("sig_mainFwInfoGetResp"), 2);
    QCOMPARE(moduleSignals.arguments("sig_mainFwInfoGetResp"),
             QString("false 1 2 3 19.02.2024 19.02.2025 true"));
}

ZAV_TEST_MAIN(TstScmDevInfo)
#include "tst_scmdevinfo.moc"
