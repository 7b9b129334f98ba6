/*
 * Drives ScmIndoor the way a device link would. Request methods are called and the frame they emit
 * through sig_encodeFrame is checked byte for byte. Answers are then fed to on_frameReceived, and
 * the announced signal arguments are compared as text from SignalRecorder. Each request opens a
 * response window for its kind: an answer in time closes it, silence ends it with the kind's own
 * signal carrying true and zeroed values, and answers nobody is owed are counted and dropped. init
 * gives every test a fresh module with a 30 ms window and an attached recorder, and cleanup
 * deletes both, so timers never cross between tests.
 */
#include "link/scmindoor.h"
#include "tests/storage/debugcapture.h"
#include "tests/support/signalrecorder.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <cmath>
#include <limits>

using Request = void (*)(ScmIndoor &);
// Registers the function-pointer type so that a row can carry the request to make as a column.
// Non-capturing lambdas convert to it.
Q_DECLARE_METATYPE(Request)

namespace {
// Short enough to keep the suite fast, long enough for a loaded machine.
constexpr int kTestTimeoutMs = 30;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A 30-byte name field as the device expects it.
QByteArray field(const QByteArray &bytes)
{
    // Pads to the 30-byte name field with zero bytes. Callers pass at most 30 bytes.
    return bytes + QByteArray(30 - bytes.size(), '\0');
}

QString zeroOnlineData()
{
    // The text of a default OnlineData is what a timed-out poll announces after its leading
    // "true".
    return SignalRecorder::format(QVariant::fromValue(OnlineData()));
}

struct Sent {
    uint8_t msgId = 0;
    uint8_t setId = 0;
    QByteArray payload;
};

Sent lastSent(const SignalRecorder &recorder)
{
    // Splits the recorded sig_encodeFrame arguments into id, set and payload. Any argument count
    // other than three, such as when no frame was sent, gives an all-zero Sent, so later
    // comparisons fail instead of indexing past the list.
    const QList<QVariant> args = recorder.rawArguments("sig_encodeFrame");
    if (args.size() != 3)
        return {};
    return {uint8_t(args.at(0).toUInt()), uint8_t(args.at(1).toUInt()), args.at(2).toByteArray()};
}
} // namespace

class TstScmIndoor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requests_data();
    void requests();
    void startRequestNames_data();
    void startRequestNames();
    void answers_data();
    void answers();
    void wrongLengthAnswers_data();
    void wrongLengthAnswers();
    void othersFramesIgnored_data();
    void othersFramesIgnored();
    void timeoutCountsFromLastRequest();
    void defaultTimeoutIs500ms();
    void kindsTimeOutIndependently();
    void lateAnswersBelongToTheirRequests_data();
    void lateAnswersBelongToTheirRequests();
    void unaskedAnswersDropped_data();
    void unaskedAnswersDropped();
    void owedAnswersStayBounded();
    void unaskedAnswersLoggedOnceASecond();
    void listenerAskingAgainKeepsItsWindow();

private:
    ScmIndoor *indoor = nullptr;
    SignalRecorder *recorder = nullptr;
};

void TstScmIndoor::init()
{
    indoor = new ScmIndoor;
    // A 30 ms window keeps time-out checks short. defaultTimeoutIs500ms and
    // timeoutCountsFromLastRequest use their own values.
    indoor->setResponseTimeout(kTestTimeoutMs);
    recorder = new SignalRecorder(indoor);
}

void TstScmIndoor::cleanup()
{
    // The recorder was built on indoor, so it goes first and never watches a deleted module.
    delete recorder;
    delete indoor;
}

void TstScmIndoor::requests_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");
    // This is the text the kind's signal must carry when the request goes unanswered. It starts
    // with true for the time-out, followed by that signal's zeroed values.
    QTest::addColumn<QString>("timeoutArgs");

    QTest::newRow("zero offset get") << Request([](ScmIndoor &m) { m.zeroOffsetGetReq(); })
                                     << 0x20 << 1 << QByteArray() << QByteArray("sig_zeroOffsetResp")
                                     << "true false 0";
    QTest::newRow("slope get") << Request([](ScmIndoor &m) { m.slopeGetReq(); }) << 0x20 << 2
                               << QByteArray() << QByteArray("sig_slopeResp") << "true false 0";
    // Slope goes out as the auto byte as given, then tenths in two bytes. 2.3 becomes 23 = 0x17,
    // and 12.96 becomes 129.6, which rounds up to 130 = 0x82.
    QTest::newRow("slope set rounds 2.3 to 23")
        << Request([](ScmIndoor &m) { m.slopeSetReq(0, 2.3f); }) << 0x20 << 2 << hex("00 00 17")
        << QByteArray("sig_slopeResp") << "true false 0";
    QTest::newRow("slope set rounds 12.96 up, auto byte as given")
        << Request([](ScmIndoor &m) { m.slopeSetReq(5, 12.96f); }) << 0x20 << 2 << hex("05 00 82")
        << QByteArray("sig_slopeResp") << "true false 0";
    QTest::newRow("slope set largest") << Request([](ScmIndoor &m) { m.slopeSetReq(1, 6553.5f); })
                                       << 0x20 << 2 << hex("01 FF FF") << QByteArray("sig_slopeResp")
                                       << "true false 0";
    // Values above 6553.5 saturate at 0xFFFF. Negative values and NaN both go out as 0.
    QTest::newRow("slope set too large is clamped")
        << Request([](ScmIndoor &m) { m.slopeSetReq(0, 1e9f); }) << 0x20 << 2 << hex("00 FF FF")
        << QByteArray("sig_slopeResp") << "true false 0";
    QTest::newRow("slope set negative is 0")
        << Request([](ScmIndoor &m) { m.slopeSetReq(0, -2.0f); }) << 0x20 << 2 << hex("00 00 00")
        << QByteArray("sig_slopeResp") << "true false 0";
    QTest::newRow("slope set NaN is 0") << Request([](ScmIndoor &m) {
        m.slopeSetReq(0, std::numeric_limits<float>::quiet_NaN());
    }) << 0x20 << 2 << hex("00 00 00") << QByteArray("sig_slopeResp") << "true false 0";
    QTest::newRow("circumference get") << Request([](ScmIndoor &m) { m.circumferenceGetReq(); })
                                       << 0x20 << 3 << QByteArray() << QByteArray("sig_circResp")
                                       << "true 0";
    // 2096 goes out big-endian as 0x0830.
    QTest::newRow("circumference set")
        << Request([](ScmIndoor &m) { m.circumferenceSetReq(2096); }) << 0x20 << 3 << hex("08 30")
        << QByteArray("sig_circResp") << "true 0";
    QTest::newRow("iso ratio get") << Request([](ScmIndoor &m) { m.isoRatioGetReq(); }) << 0x20
                                   << 6 << QByteArray() << QByteArray("sig_isoRatioResp")
                                   << "true 0 0 0";
    QTest::newRow("iso ratio set") << Request([](ScmIndoor &m) { m.isoRatioSetReq(42, 50, 5); })
                                   << 0x20 << 6 << hex("2A 32 05")
                                   << QByteArray("sig_isoRatioResp") << "true 0 0 0";
    // The start payload is the day 0x13 (19), month 02, year 0x07E8 (2024) in two bytes, hour
    // 0x0D, minute 0x2D and second 07. Two 30-byte name fields and one trailing zero byte follow,
    // 68 bytes in all.
    QTest::newRow("start") << Request([](ScmIndoor &m) {
        m.startErgoTestReq(QDateTime(QDate(2024, 2, 19), QTime(13, 45, 7)), "Ramp", "Anna Berg");
    }) << 0x21 << 1
                           << hex("13 02 07 E8 0D 2D 07") + field("Ramp") + field("Anna Berg") + hex("00")
                           << QByteArray("sig_startErgoTestResp") << "true false";
    QTest::newRow("stop") << Request([](ScmIndoor &m) { m.stopErgoTestReq(); }) << 0x21 << 2
                          << QByteArray() << QByteArray("sig_stopErgoTestResp") << "true false";
    // The first control byte holds the control-by code in its low seven bits and sets bit 7 in
    // workout mode, and a two-byte value follows. Power is 01 with 250 = 0xFA, while Cadence in
    // workout mode gives 0x82 with 90 = 0x5A.
    QTest::newRow("control by power")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::Power, 250); })
        << 0x21 << 3 << hex("01 00 FA") << QByteArray("sig_controlParamResp") << "true false 0 0";
    QTest::newRow("control by cadence in workout mode")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(true, ScmIndoor::Cadence, 90); })
        << 0x21 << 3 << hex("82 00 5A") << QByteArray("sig_controlParamResp") << "true false 0 0";
    QTest::newRow("control by offset, largest value")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::Offset, 65535); })
        << 0x21 << 3 << hex("06 FF FF") << QByteArray("sig_controlParamResp") << "true false 0 0";
    // ControlBy(255) is masked to 0x7F, so an out-of-range code cannot set the workout bit.
    QTest::newRow("control-by code keeps 7 bits")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::ControlBy(255), 0); })
        << 0x21 << 3 << hex("7F 00 00") << QByteArray("sig_controlParamResp") << "true false 0 0";
    QTest::newRow("suspend") << Request([](ScmIndoor &m) { m.suspendErgoTestReq(); }) << 0x21 << 4
                             << QByteArray() << QByteArray("sig_suspendErgoTestResp") << "true false";
    QTest::newRow("resume") << Request([](ScmIndoor &m) { m.resumeErgoTestReq(); }) << 0x21 << 5
                            << QByteArray() << QByteArray("sig_resumeErgoTestResp") << "true false";
    QTest::newRow("slowdown") << Request([](ScmIndoor &m) { m.slowdownErgoTestReq(); }) << 0x21
                              << 6 << QByteArray() << QByteArray("sig_slowdownErgoTestResp")
                              << "true false";
    QTest::newRow("control loop get")
        << Request([](ScmIndoor &m) { m.controlLoopParamGetReq(); }) << 0x21 << 7 << QByteArray()
        << QByteArray("sig_controlLoopParamResp") << "true 0 0 0 0 0 0 0 0";
    // Gains go out as four-byte values scaled by 10000, in the order second, third, first, fourth
    // argument. 2.0 gives 20000 = 0x4E20, 0.25 gives 0x09C4, 1.5 gives 0x3A98 and 1.0 gives
    // 0x2710, and the last argument goes out as one byte.
    QTest::newRow("control loop set, kb kc ka sf on the wire")
        << Request([](ScmIndoor &m) { m.controlLoopParamSetReq(1.5f, 2.0f, 0.25f, 1.0f, 3); })
        << 0x21 << 7 << hex("00 00 4E 20 00 00 09 C4 00 00 3A 98 00 00 27 10 03")
        << QByteArray("sig_controlLoopParamResp") << "true 0 0 0 0 0 0 0 0";
    // 1234.5678 must arrive as exactly 12345678 = 0x00BC614E, so four decimals survive even for
    // values above 1024.
    QTest::newRow("control loop set keeps four decimals past 1024")
        << Request([](ScmIndoor &m) { m.controlLoopParamSetReq(12.4999, 0.0001, 1234.5678, 9999.9999, 2); })
        << 0x21 << 7 << hex("00000001 00BC614E 0001E847 05F5E0FF 02")
        << QByteArray("sig_controlLoopParamResp") << "true 0 0 0 0 0 0 0 0";
    // 0.0007 gives 7, which shows the scaling rounds to nearest instead of truncating.
    QTest::newRow("control loop set rounds 0.0007 to 7")
        << Request([](ScmIndoor &m) { m.controlLoopParamSetReq(0.0007f, 0.0007f, 0.0007f, 0.0007f, 0); })
        << 0x21 << 7 << hex("00000007 00000007 00000007 00000007 00")
        << QByteArray("sig_controlLoopParamResp") << "true 0 0 0 0 0 0 0 0";
    // Each slot clamps on its own. 1e12 and infinity saturate at 0xFFFFFFFF, while -1 and NaN
    // become 0, placed by the same argument order as above.
    QTest::newRow("control loop set clamps negative, NaN, huge and infinite")
        << Request([](ScmIndoor &m) {
               m.controlLoopParamSetReq(-1.0f, 1e12f, std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(), 1);
           })
        << 0x21 << 7 << hex("FFFFFFFF 00000000 00000000 FFFFFFFF 01")
        << QByteArray("sig_controlLoopParamResp") << "true 0 0 0 0 0 0 0 0";
    QTest::newRow("online data") << Request([](ScmIndoor &m) { m.ergoOnlineDataReq(); }) << 0x22
                                 << 1 << QByteArray() << QByteArray("sig_ergoOnlineDataResp")
                                 << "true " + zeroOnlineData();
}

void TstScmIndoor::requests()
{
    QFETCH(Request, request);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);
    QFETCH(QString, timeoutArgs);

    request(*indoor);
    QCOMPARE(recorder->count("sig_encodeFrame"), 1);
    const Sent sent = lastSent(*recorder);
    QCOMPARE(int(sent.msgId), msgId);
    QCOMPARE(int(sent.setId), setId);
    QCOMPARE(sent.payload.toHex(' '), payload.toHex(' '));
    // With only the frame emitted this reads 0, so total counts signals other than
    // sig_encodeFrame, and no answer has been announced yet.
    QCOMPARE(recorder->total("sig_encodeFrame"), 0);

    // Unanswered, the kind's own signal announces the time-out with zeroed values.
    QVERIFY(recorder->wait(answer, 2000));
    QCOMPARE(recorder->arguments(answer), timeoutArgs);
    // Waiting one more window and still finding a single other signal proves the time-out fires
    // once, not once per elapsed window.
    QTest::qWait(kTestTimeoutMs);
    QCOMPARE(recorder->total("sig_encodeFrame"), 1);
}

// Names are cut to at most 29 UTF-8 bytes so that the 30th byte of each field stays zero. Cuts
// fall only between whole characters.
void TstScmIndoor::startRequestNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("sent");

    const QByteArray ascii29(29, 'a');
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("29 bytes fit with their zero") << QString(ascii29) << ascii29;
    QTest::newRow("30 bytes are cut to 29") << QString(ascii29 + "b") << ascii29;
    QTest::newRow("45 bytes are cut to 29") << QString(QByteArray(45, 'c')) << QByteArray(29, 'c');
    QTest::newRow("two-byte letter that fits")
        << QString(QByteArray(27, 'd')) + QChar(0xFC) << QByteArray(27, 'd') + "\xC3\xBC";
    QTest::newRow("two-byte letter is not split")
        << QString(QByteArray(28, 'd')) + QChar(0xFC) << QByteArray(28, 'd');
    // "e" plus a combining accent takes three bytes, and after 27 letters that would need 30. The
    // whole accented letter is dropped, leaving 27 e's rather than 28 with a bare "e".
    QTest::newRow("letter with combining accent stays whole")
        << QString(QByteArray(27, 'e')) + "e" + QChar(0x0301) << QByteArray(27, 'e');
    // The cyclist emoji takes four UTF-8 bytes, so 26 + 4 = 30 does not fit and it is left out
    // entirely.
    QTest::newRow("four-byte character is not split")
        << QString(QByteArray(26, 'f')) + QString::fromUcs4(U"\U0001F6B4") << QByteArray(26, 'f');
    QTest::newRow("stops at a zero character")
        << QString("Ann") + QChar(0) + "a" << QByteArray("Ann");
}

void TstScmIndoor::startRequestNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, sent);

    // The second name is "X " plus the first, so its field is cut by the same rules with a
    // two-byte head start.
    indoor->startErgoTestReq(QDateTime(QDate(2024, 2, 19), QTime(8, 0)), name, "X " + name);
    const QByteArray payload = lastSent(*recorder).payload;
    QCOMPARE(payload.size(), ScmIndoor::kStartPayloadSize);
    QCOMPARE(payload.mid(7, 30).toHex(' '), field(sent).toHex(' '));
    // Byte 36 is the last of the first field (7 + 29), byte 66 the last of the second (37 + 29),
    // and byte 67 the trailing byte. All three must stay zero.
    QCOMPARE(payload.at(36), '\0');
    QCOMPARE(payload.at(66), '\0');
    QCOMPARE(payload.at(67), '\0');
}

void TstScmIndoor::answers_data()
{
    QTest::addColumn<Request>("request"); // nullptr: the device sends it on its own
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("args");

    const Request none = nullptr;
    const Request zero = [](ScmIndoor &m) { m.zeroOffsetGetReq(); };
    const Request slope = [](ScmIndoor &m) { m.slopeGetReq(); };
    const Request start = [](ScmIndoor &m) { m.startErgoTestReq(QDateTime(), "W", "A"); };
    const Request stop = [](ScmIndoor &m) { m.stopErgoTestReq(); };
    const Request control = [](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::Power, 1); };
    const Request loop = [](ScmIndoor &m) { m.controlLoopParamGetReq(); };
    const Request poll = [](ScmIndoor &m) { m.ergoOnlineDataReq(); };

    // Bit 0 of the first byte is the auto flag and a two-byte value follows, so 0x0200 gives 512.
    // In "FE 00 01" every bit but bit 0 is set, which yields false and 1.
    QTest::newRow("zero offset, auto") << zero << 0x20 << 1 << hex("01 02 00")
                                       << QByteArray("sig_zeroOffsetResp") << "false true 512";
    QTest::newRow("zero offset reads bit 0 only") << zero << 0x20 << 1 << hex("FE 00 01")
                                                  << QByteArray("sig_zeroOffsetResp") << "false false 1";
    // The slope answer is read back in tenths: 0x0017 gives 2.3 and 0xFFFF gives 6553.5.
    QTest::newRow("slope 2.3") << slope << 0x20 << 2 << hex("01 00 17")
                               << QByteArray("sig_slopeResp") << "false true 2.3";
    QTest::newRow("slope largest") << slope << 0x20 << 2 << hex("00 FF FF")
                                   << QByteArray("sig_slopeResp") << "false false 6553.5";
    QTest::newRow("circumference") << Request([](ScmIndoor &m) { m.circumferenceGetReq(); }) << 0x20
                                   << 3 << hex("08 30") << QByteArray("sig_circResp") << "false 2096";
    QTest::newRow("iso ratio") << Request([](ScmIndoor &m) { m.isoRatioGetReq(); }) << 0x20 << 6
                               << hex("2A 32 05") << QByteArray("sig_isoRatioResp") << "false 42 50 5";
    // Only 02 counts as accepted. 01 and 0x82 both report false.
    QTest::newRow("start accepted") << start << 0x21 << 1 << hex("02")
                                    << QByteArray("sig_startErgoTestResp") << "false true";
    QTest::newRow("start refused") << start << 0x21 << 1 << hex("01")
                                   << QByteArray("sig_startErgoTestResp") << "false false";
    QTest::newRow("start answer 0x82") << start << 0x21 << 1 << hex("82")
                                       << QByteArray("sig_startErgoTestResp") << "false false";
    QTest::newRow("stop accepted") << stop << 0x21 << 2 << hex("02")
                                   << QByteArray("sig_stopErgoTestResp") << "false true";
    QTest::newRow("stop refused") << stop << 0x21 << 2 << hex("00")
                                  << QByteArray("sig_stopErgoTestResp") << "false false";
    // In 0x81, bit 7 sets workout mode and the low bits give code 1 (Power). 0x00C8 is 200.
    QTest::newRow("control 0x81: workout mode, by power")
        << control << 0x21 << 3 << hex("81 00 C8") << QByteArray("sig_controlParamResp")
        << "false true 1 200";
    QTest::newRow("control by offset") << control << 0x21 << 3 << hex("06 01 00")
                                       << QByteArray("sig_controlParamResp") << "false false 6 256";
    QTest::newRow("suspend") << Request([](ScmIndoor &m) { m.suspendErgoTestReq(); }) << 0x21 << 4
                             << hex("02") << QByteArray("sig_suspendErgoTestResp") << "false true";
    QTest::newRow("resume") << Request([](ScmIndoor &m) { m.resumeErgoTestReq(); }) << 0x21 << 5
                            << hex("01") << QByteArray("sig_resumeErgoTestResp") << "false false";
    QTest::newRow("slowdown") << Request([](ScmIndoor &m) { m.slowdownErgoTestReq(); }) << 0x21
                              << 6 << hex("02") << QByteArray("sig_slowdownErgoTestResp")
                              << "false true";
    // The four words return in the set request's argument order: third word 15000 gives 1.5, first
    // 20000 gives 2, second 2500 gives 0.25 and fourth 10000 gives 1. Four single bytes follow,
    // and 0xFFFFFFFF reads as 429496.7295.
    QTest::newRow("control loop")
        << loop << 0x21 << 7 << hex("00004E20 000009C4 00003A98 00002710 03 07 0C 01")
        << QByteArray("sig_controlLoopParamResp") << "false 1.5 2 0.25 1 3 7 12 1";
    QTest::newRow("control loop, four decimals past 1024")
        << loop << 0x21 << 7 << hex("0001E847 00000001 00BC614E 05F5E0FF 03 07 0C 01")
        << QByteArray("sig_controlLoopParamResp") << "false 1234.5678 12.4999 0.0001 9999.9999 3 7 12 1";
    QTest::newRow("control loop largest")
        << loop << 0x21 << 7 << hex("FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF FF FF FF FF")
        << QByteArray("sig_controlLoopParamResp")
        << "false 429496.7295 429496.7295 429496.7295 429496.7295 255 255 255 255";
    // Power is 0x00C8 = 200, and speed and temperature are tenths (0x01F4 gives 50, 0x00FA gives
    // 25). Byte 13 holds the status in its low seven bits and the flag in bit 7: 0x81 gives status
    // 1 with flag true, and 0x7F in the next row gives 127 with flag false.
    QTest::newRow("online data")
        << poll << 0x22 << 1 << hex("00 C8 5A 01 F4 8C 00 FA 00 00 00 00 00 81 00 32 07")
        << QByteArray("sig_ergoOnlineDataResp")
        << "false OnlineData(status 1, power 200, cadence 90, speed 50, heart rate 140, "
           "temperature 25, aux 0 0 0, flag true, torque 50, events 7)";
    QTest::newRow("online data, every field")
        << poll << 0x22 << 1 << hex("FF FE FD 03 E9 B4 01 2C AB 12 34 56 78 7F 12 34 FF")
        << QByteArray("sig_ergoOnlineDataResp")
        << "false OnlineData(status 127, power 65534, cadence 253, speed 100.1, heart rate 180, "
           "temperature 30, aux 171 4660 22136, flag false, torque 4660, events 255)";
    QTest::newRow("key pressed") << none << 0x22 << 3 << hex("05")
                                 << QByteArray("sig_pcKeyPressedResp") << "false 5";
}

void TstScmIndoor::answers()
{
    QFETCH(Request, request);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);
    QFETCH(QString, args);

    if (request)
        request(*indoor);
    indoor->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    // Exactly one announcement with the decoded text. A total of 1 means nothing else was emitted
    // besides the frame.
    QCOMPARE(recorder->count(answer), 1);
    QCOMPARE(recorder->arguments(answer), args);
    QCOMPARE(recorder->total("sig_encodeFrame"), 1);

    // The answer closed the kind's window: no time-out follows.
    QTest::qWait(2 * kTestTimeoutMs);
    QCOMPARE(recorder->total("sig_encodeFrame"), 1);
}

// Each row is empty or one byte off the length its kind accepts. The rows with no request cover
// kinds that no request method asks for.
void TstScmIndoor::wrongLengthAnswers_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("log");

    const Request none = nullptr;
    QTest::newRow("zero offset") << Request([](ScmIndoor &m) { m.zeroOffsetGetReq(); }) << 0x20 << 1
                                 << hex("01 02") << QByteArray("sig_zeroOffsetResp")
                                 << "SCM Indoor: PowerMeter Offset response has invalid payload length!";
    QTest::newRow("slope") << Request([](ScmIndoor &m) { m.slopeGetReq(); }) << 0x20 << 2
                           << QByteArray() << QByteArray("sig_slopeResp")
                           << "SCM Indoor: PowerMeter Slope response has invalid payload length!";
    QTest::newRow("circumference") << Request([](ScmIndoor &m) { m.circumferenceGetReq(); }) << 0x20
                                   << 3 << hex("08 30 00") << QByteArray("sig_circResp")
                                   << "SCM Indoor: Circumference response has invalid payload length!";
    QTest::newRow("iso ratio") << Request([](ScmIndoor &m) { m.isoRatioGetReq(); }) << 0x20 << 6
                               << hex("2A 32") << QByteArray("sig_isoRatioResp")
                               << "SCM Indoor: Iso ratio response has invalid payload length!";
    QTest::newRow("gear ratio") << none << 0x20 << 4 << hex("01") << QByteArray("sig_gearRatioResp")
                                << "SCM Indoor: Gear ratio response has invalid payload length!";
    QTest::newRow("power step") << none << 0x20 << 5 << hex("00 0A 00")
                                << QByteArray("sig_powerStepResp")
                                << "SCM Indoor: Power step response has invalid payload length!";
    QTest::newRow("start, two bytes")
        << Request([](ScmIndoor &m) { m.startErgoTestReq(QDateTime(), "W", "A"); }) << 0x21 << 1
        << hex("02 02") << QByteArray("sig_startErgoTestResp")
        << "SCM Indoor: Start Ergo test response has invalid payload length!";
    QTest::newRow("stop") << Request([](ScmIndoor &m) { m.stopErgoTestReq(); }) << 0x21 << 2
                          << QByteArray() << QByteArray("sig_stopErgoTestResp")
                          << "SCM Indoor: Stop Ergo test response has invalid payload length!";
    QTest::newRow("control parameter")
        << Request([](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::Idle, 0); }) << 0x21
        << 3 << hex("81 00") << QByteArray("sig_controlParamResp")
        << "SCM Indoor: Control Parameter response has invalid payload length!";
    QTest::newRow("suspend") << Request([](ScmIndoor &m) { m.suspendErgoTestReq(); }) << 0x21 << 4
                             << hex("02 00") << QByteArray("sig_suspendErgoTestResp")
                             << "SCM Indoor: Suspend Ergo test response has invalid payload length!";
    QTest::newRow("resume") << Request([](ScmIndoor &m) { m.resumeErgoTestReq(); }) << 0x21 << 5
                            << QByteArray() << QByteArray("sig_resumeErgoTestResp")
                            << "SCM Indoor: Resume Ergo test response has invalid payload length!";
    QTest::newRow("slowdown") << Request([](ScmIndoor &m) { m.slowdownErgoTestReq(); }) << 0x21 << 6
                              << hex("02 02") << QByteArray("sig_slowdownErgoTestResp")
                              << "SCM Indoor: Slowdown Ergo response has invalid payload length!";
    // The set request sends 17 bytes, but an answer must be 20 (four words and four bytes), so a
    // 17-byte answer is dropped.
    QTest::newRow("control loop, 17 bytes like the set request")
        << Request([](ScmIndoor &m) { m.controlLoopParamGetReq(); }) << 0x21 << 7
        << QByteArray(17, '\x01') << QByteArray("sig_controlLoopParamResp")
        << "SCM Indoor: Control loop parameter response has invalid payload length!";
    QTest::newRow("online data, 16 bytes")
        << Request([](ScmIndoor &m) { m.ergoOnlineDataReq(); }) << 0x22 << 1
        << QByteArray(16, '\x01') << QByteArray("sig_ergoOnlineDataResp")
        << "SCM Indoor: Online data response has invalid payload length!";
    QTest::newRow("online data, 18 bytes")
        << Request([](ScmIndoor &m) { m.ergoOnlineDataReq(); }) << 0x22 << 1
        << QByteArray(18, '\x01') << QByteArray("sig_ergoOnlineDataResp")
        << "SCM Indoor: Online data response has invalid payload length!";
    QTest::newRow("key") << none << 0x22 << 3 << QByteArray() << QByteArray("sig_pcKeyPressedResp")
                         << "SCM Indoor: KEy pressed event has invalid payload length!";
    QTest::newRow("gear count") << none << 0x22 << 4 << hex("0B 00")
                                << QByteArray("sig_gearCountResp")
                                << "SCM Indoor: Gear count response has invalid payload length!";
    QTest::newRow("gear offset") << none << 0x22 << 5 << hex("03 01")
                                 << QByteArray("sig_gearOffsetResp")
                                 << "SCM Indoor: Gear offset response has invalid payload length!";
}

void TstScmIndoor::wrongLengthAnswers()
{
    QFETCH(Request, request);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answer);
    QFETCH(QString, log);

    if (request)
        request(*indoor);
    QTest::ignoreMessage(QtDebugMsg, log.toUtf8().constData());
    // Because the ignored message must arrive, this proves that the drop is logged. The following
    // check proves that no signal was announced.
    indoor->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    QCOMPARE(recorder->total("sig_encodeFrame"), 0);
    // Without a request no window is open, so no time-out can follow.
    if (!request)
        return;
    // The dropped answer left the request open, so its time-out follows.
    QVERIFY(recorder->wait(answer, 2000));
    QVERIFY(recorder->arguments(answer).startsWith("true "));
}

void TstScmIndoor::othersFramesIgnored_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");

    // These rows are set ids a message does not use, message ids of other modules and an
    // unassigned id. None may produce any signal.
    QTest::newRow("0x20 set 0") << 0x20 << 0 << QByteArray();
    QTest::newRow("0x20 set 7") << 0x20 << 7 << hex("00 00 00");
    QTest::newRow("0x21 set 8") << 0x21 << 8 << hex("02");
    QTest::newRow("0x22 set 2") << 0x22 << 2 << QByteArray(17, '\0');
    QTest::newRow("0x22 set 6") << 0x22 << 6 << hex("01");
    QTest::newRow("0x23") << 0x23 << 1 << hex("02");
    QTest::newRow("device information") << 0xFE << 1 << QByteArray(10, '\0');
    QTest::newRow("system status") << 0xFD << 0xFF << hex("01 00 00");
    QTest::newRow("file transfer") << 0xE0 << 1 << hex("02");
}

void TstScmIndoor::othersFramesIgnored()
{
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);

    indoor->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    QCOMPARE(recorder->summary(), QString("nothing"));
}

void TstScmIndoor::timeoutCountsFromLastRequest()
{
    // A 300 ms window makes the 150 ms gap before the second request fall well inside the first
    // window.
    indoor->setResponseTimeout(300);
    QElapsedTimer clock;
    qint64 secondRequestAt = 0;
    qint64 timedOutAt = 0;
    connect(indoor, &ScmIndoor::sig_slopeResp, this, [&](bool reqTimeout) {
        if (reqTimeout)
            timedOutAt = clock.elapsed();
    });
    clock.start();
    indoor->slopeGetReq();
    QTest::qWait(150);
    secondRequestAt = clock.elapsed();
    // The second request of the same kind restarts the open window instead of adding another. The
    // check below expects one time-out counted from here.
    indoor->slopeGetReq();

    QVERIFY(recorder->wait("sig_slopeResp", 3000));
    QTest::qWait(200);
    QCOMPARE(recorder->count("sig_slopeResp"), 1);
    // Coarse timers may fire up to 5 % early, never earlier.
    QVERIFY2(timedOutAt - secondRequestAt >= 280,
             qPrintable(QString("timed out %1 ms after the second request")
                            .arg(timedOutAt - secondRequestAt)));
}

void TstScmIndoor::defaultTimeoutIs500ms()
{
    // This module gets no setResponseTimeout, so it runs on its default. 475 ms is 95 % of 500 ms.
    ScmIndoor module;
    SignalRecorder moduleSignals(&module);
    QElapsedTimer clock;
    clock.start();
    module.ergoOnlineDataReq();
    QVERIFY(moduleSignals.wait("sig_ergoOnlineDataResp", 3000));
    QVERIFY2(clock.elapsed() >= 475, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(moduleSignals.arguments("sig_ergoOnlineDataResp"), "true " + zeroOnlineData());
}

void TstScmIndoor::kindsTimeOutIndependently()
{
    indoor->slopeGetReq();
    indoor->circumferenceGetReq();
    // The circumference answer closes only its own window. The slope request stays open and times
    // out alone.
    indoor->on_frameReceived(0x20, 3, hex("08 30"));

    QVERIFY(recorder->wait("sig_slopeResp", 2000));
    QTest::qWait(2 * kTestTimeoutMs);
    QCOMPARE(recorder->arguments("sig_slopeResp"), QString("true false 0"));
    QCOMPARE(recorder->count("sig_circResp"), 1);
    QCOMPARE(recorder->arguments("sig_circResp"), QString("false 2096"));
}

void TstScmIndoor::lateAnswersBelongToTheirRequests_data()
{
    // Each row sets how many start requests are made, whether their window runs out before answers
    // arrive, and the expected announcements in order.
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("windowRunsOut");
    QTest::addColumn<QStringList>("announced"); // after the time-out, if any

    QTest::newRow("one request, answered in time, then again")
        << 1 << false << QStringList{"false true"};
    QTest::newRow("one request, answered late, then again")
        << 1 << true << QStringList{"true false", "false true"};
    QTest::newRow("three requests, all answered in time")
        << 3 << false << QStringList{"false true", "false false", "false true"};
    QTest::newRow("three requests, window ran out: one late answer")
        << 3 << true << QStringList{"true false", "false true"};
}

// The device answers a start 02, then 01, then 02 again, more often than asked.
void TstScmIndoor::lateAnswersBelongToTheirRequests()
{
    QFETCH(int, requests);
    QFETCH(bool, windowRunsOut);
    QFETCH(QStringList, announced);

    // Requests of one kind share a window but each is owed its own answer. After a time-out, only
    // one answer is still owed.
    for (int i = 0; i < requests; ++i)
        indoor->startErgoTestReq(QDateTime(), "W", "A");
    if (windowRunsOut)
        QVERIFY(recorder->wait("sig_startErgoTestResp", 2000));
    // With three requests in time, the first three answers (02, 01, 02) are taken and the fourth
    // is unasked. With a time-out, only the first 02 is taken late and the other three are
    // dropped.
    for (const char *answer : {"02", "01", "02", "01"})
        indoor->on_frameReceived(0x21, 1, hex(answer));

    QStringList got;
    for (int i = 0; i < recorder->count("sig_startErgoTestResp"); ++i)
        got << recorder->arguments("sig_startErgoTestResp", i);
    QCOMPARE(got, announced);
    // Unasked answers are the four sent minus those taken: 4 - 3 = 1 in time, and 4 - 1 = 3 after
    // a time-out.
    QCOMPARE(indoor->unaskedAnswerCount(), quint64(4 - (windowRunsOut ? 1 : requests)));
    QCOMPARE(indoor->owedAnswerCount(), 0);
}

void TstScmIndoor::unaskedAnswersDropped_data()
{
    QTest::addColumn<Request>("request"); // asked and answered once before
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");

    const Request none = nullptr;
    const struct {
        const char *kind;
        Request request;
        int msgId;
        int setId;
        QByteArray payload;
    } kinds[] = {
        {"zero offset", [](ScmIndoor &m) { m.zeroOffsetGetReq(); }, 0x20, 1, hex("01 02 00")},
        {"slope", [](ScmIndoor &m) { m.slopeSetReq(0, 2.3f); }, 0x20, 2, hex("01 00 17")},
        {"circumference", [](ScmIndoor &m) { m.circumferenceSetReq(2096); }, 0x20, 3, hex("08 30")},
        {"iso ratio", [](ScmIndoor &m) { m.isoRatioGetReq(); }, 0x20, 6, hex("2A 32 05")},
        {"start", [](ScmIndoor &m) { m.startErgoTestReq(QDateTime(), "W", "A"); }, 0x21, 1,
         hex("02")},
        {"stop", [](ScmIndoor &m) { m.stopErgoTestReq(); }, 0x21, 2, hex("02")},
        {"control parameter",
         [](ScmIndoor &m) { m.controlParamSetReq(false, ScmIndoor::Power, 1); }, 0x21, 3,
         hex("01 00 C8")},
        {"suspend", [](ScmIndoor &m) { m.suspendErgoTestReq(); }, 0x21, 4, hex("02")},
        {"resume", [](ScmIndoor &m) { m.resumeErgoTestReq(); }, 0x21, 5, hex("02")},
        {"slowdown", [](ScmIndoor &m) { m.slowdownErgoTestReq(); }, 0x21, 6, hex("02")},
        {"control loop", [](ScmIndoor &m) { m.controlLoopParamGetReq(); }, 0x21, 7,
         QByteArray(20, '\x01')},
        {"online data", [](ScmIndoor &m) { m.ergoOnlineDataReq(); }, 0x22, 1,
         hex("03 84 5A 01 F4 8C 00 FA 00 00 00 00 00 81 00 32 07")},
    };
    // Each kind gets two rows: never asked, and asked once with its single answer already taken,
    // after which three further answers must be dropped.
    for (const auto &kind : kinds) {
        QTest::addRow("%s, never asked", kind.kind)
            << none << kind.msgId << kind.setId << kind.payload;
        QTest::addRow("%s, answered already", kind.kind)
            << kind.request << kind.msgId << kind.setId << kind.payload;
    }
    // The program has no request for these, so no answer of theirs is one.
    QTest::newRow("gear ratio") << none << 0x20 << 4 << hex("01 2C");
    QTest::newRow("power step") << none << 0x20 << 5 << hex("00 0A");
    QTest::newRow("gear count") << none << 0x22 << 4 << hex("0B");
    QTest::newRow("gear offset") << none << 0x22 << 5 << hex("03 01 F4");
}

void TstScmIndoor::unaskedAnswersDropped()
{
    QFETCH(Request, request);
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);

    int announced = 0;
    if (request) {
        request(*indoor);
        indoor->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
        announced = recorder->total("sig_encodeFrame");
        // The one answer announced is the only signal besides the frame, and this count carries
        // into the later checks.
        QCOMPARE(announced, 1);
    }
    for (int i = 0; i < 3; ++i)
        indoor->on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    QCOMPARE(recorder->total("sig_encodeFrame"), announced);
    // All three later frames count as unasked, whether or not the kind was ever requested.
    QCOMPARE(indoor->unaskedAnswerCount(), quint64(3));
    // Dropped, not owed: no time-out follows either.
    QTest::qWait(2 * kTestTimeoutMs);
    QCOMPARE(recorder->total("sig_encodeFrame"), announced);
}

// A device that never answers while the page polls, then one that floods:
// what is owed stays below what the link can hold on its way, and only the
// one answer that may still come late is taken.
void TstScmIndoor::owedAnswersStayBounded()
{
    for (int i = 0; i < 100000; ++i)
        indoor->ergoOnlineDataReq();
    // However often the poll is repeated without answers, the owed count stays within
    // PendingAnswers::kMaxOwed.
    QVERIFY(indoor->owedAnswerCount() <= PendingAnswers::kMaxOwed);
    QVERIFY(recorder->wait("sig_ergoOnlineDataResp", 2000));
    // After the time-out, only the one answer that may still arrive late remains owed.
    QCOMPARE(indoor->owedAnswerCount(), 1);

    const QByteArray live = hex("03 84 5A 01 F4 8C 00 FA 00 00 00 00 00 81 00 32 07");
    for (int i = 0; i < 100000; ++i)
        indoor->on_frameReceived(0x22, 1, live);
    // The two announcements are the time-out and the single late answer. The other 99999 frames
    // are counted as unasked.
    QCOMPARE(recorder->count("sig_ergoOnlineDataResp"), 2);
    QCOMPARE(indoor->unaskedAnswerCount(), quint64(99999));
    QCOMPARE(indoor->owedAnswerCount(), 0);
}

void TstScmIndoor::unaskedAnswersLoggedOnceASecond()
{
    const QByteArray live(17, '\0');
    QElapsedTimer clock;
    DebugCapture log;
    clock.start();
    for (int i = 0; i < 5000; ++i)
        indoor->on_frameReceived(0x22, 1, live);
    // A stop answer nobody asked for is also dropped. It arrives inside the same interval and
    // writes no line of its own.
    indoor->on_frameReceived(0x21, 2, hex("02"));
    // If dropping took a full interval, a second line could already be due and the single-line
    // check would not hold.
    if (clock.elapsed() >= UnaskedAnswers::kLogIntervalMs)
        QSKIP("dropping took a second on this machine");
    // The first drop is logged at once. The following drops are only counted until the interval
    // has passed.
    QCOMPARE(log.messages(),
             QStringList{"SCM Indoor: Online data response nobody asked for, dropped "
                         "(1 since the last line, 1 in all)"});
    // After the interval, one new drop writes a line summing everything since the last one: 4999
    // online frames, the stop answer and this frame give 5001, and 5002 in all. The counts
    // therefore span kinds.
    QTest::qWait(int(UnaskedAnswers::kLogIntervalMs) + 100);
    indoor->on_frameReceived(0x22, 1, live);
    QCOMPARE(log.messages().size(), 2);
    QCOMPARE(log.messages().last(),
             QString("SCM Indoor: Online data response nobody asked for, dropped "
                     "(5001 since the last line, 5002 in all)"));
}

void TstScmIndoor::listenerAskingAgainKeepsItsWindow()
{
    bool askedAgain = false;
    connect(indoor, &ScmIndoor::sig_ergoOnlineDataResp, this, [&](bool reqTimeout) {
        if (!reqTimeout && !askedAgain) {
            askedAgain = true;
            // This request is made from inside the slot that announces the previous answer. It
            // must open a new window rather than being closed by the answer being delivered.
            indoor->ergoOnlineDataReq();
        }
    });
    indoor->ergoOnlineDataReq();
    indoor->on_frameReceived(0x22, 1, QByteArray(17, '\0'));

    // The request made inside the answer is still open and times out.
    QVERIFY(recorder->wait("sig_ergoOnlineDataResp", 2000));
    // The request made inside the slot was never answered, so it times out with zeroed online
    // data.
    QCOMPARE(recorder->arguments("sig_ergoOnlineDataResp"), "true " + zeroOnlineData());
}

ZAV_TEST_MAIN(TstScmIndoor)
#include "tst_scmindoor.moc"
