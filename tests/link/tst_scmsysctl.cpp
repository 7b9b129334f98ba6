/*
 * Checks that ScmSysCtl announces sig_sysStatusResp only for message id 0xFD, set id 0xFF and a
 * payload of exactly three bytes, and stays silent for any other frame.
 */
#include "link/scmsysctl.h"
#include "tests/support/signalrecorder.h"
#include "tests/support/testmain.h"

namespace {
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

class TstScmSysCtl : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
};

void TstScmSysCtl::frames_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("announced"); // empty: nothing

    // The first byte is the status and the next two form the parameter high byte first: 01 2C
    // gives 0x012C = 300, and FF FF gives 65535.
    QTest::newRow("status with parameter") << 0xFD << 0xFF << hex("07 01 2C") << "7 300";
    QTest::newRow("largest") << 0xFD << 0xFF << hex("FF FF FF") << "255 65535";
    QTest::newRow("set 0xFE") << 0xFD << 0xFE << hex("07 01 2C") << QString();
    QTest::newRow("4 bytes") << 0xFD << 0xFF << hex("07 01 2C 00") << QString();
    QTest::newRow("2 bytes") << 0xFD << 0xFF << hex("07 01") << QString();
    QTest::newRow("other message id") << 0xFE << 0xFF << hex("07 01 2C") << QString();
}

void TstScmSysCtl::frames()
{
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(QString, announced);

    ScmSysCtl sysCtl;
    SignalRecorder recorder(&sysCtl);
    sysCtl.on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    // The recorder counts every signal of ScmSysCtl, so a rejected frame must emit nothing at all.
    QCOMPARE(recorder.total(), announced.isEmpty() ? 0 : 1);
    QCOMPARE(recorder.arguments("sig_sysStatusResp"), announced);
}

ZAV_TEST_MAIN(TstScmSysCtl)
#include "tst_scmsysctl.moc"
