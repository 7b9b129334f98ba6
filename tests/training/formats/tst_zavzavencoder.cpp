/*
 * Writes small activity files through ZAVZavEncoder into a temporary folder and compares the bytes
 * with ones built by hand from the ZavFixture helpers. The three helpers in the anonymous
 * namespace fill the header, marker and record messages with fixed values, and the expected-byte
 * builders repeat those values, so a change on one side must be mirrored on the other. Each
 * encoder call returns a status, 0 on success. The tests pin that status: 9 when a file version
 * cannot hold a value, 8 from close and 7 from a write when nothing is open, and 1 for a path that
 * cannot be opened. They also pin that open empties an existing file.
 */
#include "training/formats/zavzavencoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/zavfixture.h"

#include <QTemporaryDir>
#include <cstring>

using namespace ZavFixture;

namespace {
ZAV_FILE_HEADER_MSG headerMsg(char version, uint16_t blocks, uint16_t markersMinus1)
{
    ZAV_FILE_HEADER_MSG h;
    // Only the three magic letters are copied, with no terminating NUL, which matches the three
    // bytes the fixture header expects before the version character.
    std::memcpy(h.magic, "ZAV", 3);
    h.version = version;
    // The version is carried twice, as its ASCII digit and as a number: '7' minus '0' gives 7.
    h.versionNumber = int16_t(version - '0');
    h.date = 52000;
    h.intervalNumerator = 1;
    h.intervalDenominator = 10;
    h.blockCount = blocks;
    h.markerCountMinus1 = markersMinus1;
    // The length of 15 includes the embedded NUL, so memcpy is used instead of a string copy to
    // keep the bytes after it; the fixture's default comment is the same 15 bytes.
    h.commentLength = 15;
    std::memcpy(h.comment, "ERGOTEST: \0Ramp", 15);
    return h;
}

ZAV_FILE_MARKER_MSG markerMsg(const char *comment, uint8_t active, uint32_t first, uint32_t last)
{
    ZAV_FILE_MARKER_MSG m;
    // qstrncpy stops one byte short of the buffer size and always terminates, so a long comment is
    // cut instead of overrunning the field.
    qstrncpy(m.comment, comment, sizeof m.comment);
    m.active = active;
    m.firstIndex = first;
    m.lastIndex = last;
    // These five values equal the values array used for the expected markers in
    // encode_bytesPerVersion.
    m.values[ZavMarkerPower] = 200;
    m.values[ZavMarkerHeartRate] = 140;
    m.values[ZavMarkerCadence] = 90;
    m.values[ZavMarkerSpeed] = 31;
    m.values[ZavMarkerStepValue] = 25;
    return m;
}

ZAV_FILE_BLOCK_MSG recordMsg(uint32_t power, double temperature, double latitude = 0.0, double longitude = 0.0)
{
    ZAV_FILE_BLOCK_MSG r;
    r.power = power;
    // Every record gets the same cadence, heart rate, negative speed and altitude; the expected
    // records repeat them as 88, 133, -7 and 150.
    r.cadence = 88;
    r.heartRate = 133;
    r.speed = -7;
    r.altitude = 150.0;
    r.temperature = temperature;
    r.latitude = latitude;
    r.longitude = longitude;
    return r;
}
} // namespace

class TestZavZavEncoder : public QObject
{
    Q_OBJECT

private slots:
    // init runs before every slot, so each test first checks that the shared temporary folder was
    // created.
    void init() { QVERIFY(dir.isValid()); }
    void encode_bytesPerVersion_data();
    void encode_bytesPerVersion();
    void encode_roundsAndHoldsValues_data();
    void encode_roundsAndHoldsValues();
    void encode_refusesWhatVersion7CannotHold();
    void encode_statuses();
    void encode_truncatesOlderFile();

private:
    // Every file goes into the one temporary folder, which QTemporaryDir removes when the test
    // object is destroyed.
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

void TestZavZavEncoder::encode_bytesPerVersion_data()
{
    QTest::addColumn<char>("version");
    QTest::newRow("5") << '5';
    QTest::newRow("7") << '7';
    QTest::newRow("9") << '9';
}

void TestZavZavEncoder::encode_bytesPerVersion()
{
    QFETCH(char, version);
    const QString file = path("ride.zav");
    ZAVZavEncoder encoder;
    QCOMPARE(encoder.open(file), 0);
    QCOMPARE(encoder.writeHeader(headerMsg(version, 2, 1)), 0);
    QCOMPARE(encoder.writeMarker(markerMsg("Anna", 1, 0, 2)), 0);
    QCOMPARE(encoder.writeMarker(markerMsg("Step one", 2, 0, 2)), 0);
    QCOMPARE(encoder.writeBlock(45296780, 2), 0); // 12:34:56.78
    QCOMPARE(encoder.writeBlock(45306789, 1), 0); // hundredths, cut
    QCOMPARE(encoder.writeCalibration(488, 7242), 0);
    // The latitude is chosen so that scaling by 2147483647 / 180 lands exactly on 1073741824; the
    // longitude of -180 maps to -2147483647, the negative end of the same scale.
    const double latitude = 1073741824 * 180.0 / 2147483647.0;
    const QList<ZAV_FILE_BLOCK_MSG> records = {recordMsg(250, 21.0), recordMsg(251, -3.5),
                                               recordMsg(252, 0.0, latitude, -180.0)};
    // Five-byte records are only ever read.
    QCOMPARE(encoder.writeData(records), version == '5' ? 9 : 0);
    QCOMPARE(encoder.close(), 0);

    // The expected pieces are concatenated in the order of the encoder calls, because the encoder
    // writes each piece as it is given.
    QByteArray expected = header(version, 2, 1);
    const std::array<uint16_t, 5> values = {200, 140, 90, 31, 25};
    expected += marker(version, "Anna", 1, 0, 2, values) + marker(version, "Step one", 2, 0, 2, values);
    // The encoder takes milliseconds and stores hundredths by dropping the last digit: 45296780
    // becomes 4529678, and 45306789 becomes 4530678 without rounding up.
    expected += block(version, 4529678, 2) + block(version, 4530678, 1);
    expected += calibration(488, 7242);
    // Version 5 refused the records, so nothing follows the calibration values; the other versions
    // put the record count in front of the three records.
    if (version != '5') {
        expected += dataCount(version, 3);
        // Temperatures are stored in tenths of a degree: 21.0 becomes 210 and -3.5 becomes -35.
        expected += record(version, 250, 88, 133, -7, 150, 210);
        expected += record(version, 251, 88, 133, -7, 150, -35);
        expected += record(version, 252, 88, 133, -7, 150, 0, 1073741824, -2147483647);
    }
    // Comparing space-separated hex strings makes a failure show which byte differs.
    QCOMPARE(readAll(file).toHex(' '), expected.toHex(' '));
}

void TestZavZavEncoder::encode_roundsAndHoldsValues_data()
{
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<uint>("power");
    QTest::addColumn<int>("storedTemperature");
    QTest::addColumn<int>("storedAltitude");
    QTest::addColumn<uint>("storedPower");
    // Values are rounded to the nearest step: 23.46 degrees is 234.6 tenths, stored as 235, and
    // -0.06 is -0.6 tenths, stored as -1.
    QTest::newRow("rounded") << 23.46 << 149.6 << 300u << 235 << 150 << 300u;
    QTest::newRow("rounded below 0") << -0.06 << -0.6 << 0u << -1 << -1 << 0u;
    // Values out of range are held at the limit of the stored type instead of wrapping: 5000
    // degrees is 50000 tenths, held at 32767, and power 70000 is held at 65535.
    QTest::newRow("held") << 5000.0 << 1e12 << 70000u << 32767 << 2147483647 << 65535u;
    QTest::newRow("held below") << -5000.0 << -1e12 << 0u << -32768 << int(-2147483647 - 1) << 0u;
}

void TestZavZavEncoder::encode_roundsAndHoldsValues()
{
    QFETCH(double, temperature);
    QFETCH(double, altitude);
    QFETCH(uint, power);
    ZAV_FILE_BLOCK_MSG r = recordMsg(power, temperature);
    r.altitude = altitude;
    ZAVZavEncoder encoder;
    QCOMPARE(encoder.open(path("values.zav")), 0);
    // The header's status is not checked; the header only sets version 7 so that the record gets
    // its 14-byte layout.
    encoder.writeHeader(headerMsg('7', 0, 0));
    QCOMPARE(encoder.writeData({r}), 0);
    QCOMPARE(encoder.close(), 0);
    // A version 7 record is 14 bytes (2 power, 1 cadence, 1 heart rate, 4 speed, 4 altitude, 2
    // temperature), so the last 14 bytes of the file are the one record.
    const QByteArray bytes = readAll(path("values.zav")).right(14);
    QFETCH(int, storedTemperature);
    QFETCH(int, storedAltitude);
    QFETCH(uint, storedPower);
    QCOMPARE(bytes, record('7', uint16_t(storedPower), 88, 133, -7, storedAltitude, int16_t(storedTemperature)));
}

void TestZavZavEncoder::encode_refusesWhatVersion7CannotHold()
{
    ZAVZavEncoder encoder;
    QCOMPARE(encoder.open(path("long.zav")), 0);
    encoder.writeHeader(headerMsg('7', 1, 0));
    // Version 7 stores indexes and counts in 2 bytes, so a last index of 70000, a block count of
    // 70000 and 65536 records are refused with status 9, while 65535 still fits.
    QCOMPARE(encoder.writeMarker(markerMsg("all", 1, 0, 70000)), 9);
    QCOMPARE(encoder.writeBlock(0, 70000), 9);
    QCOMPARE(encoder.writeData(QList<ZAV_FILE_BLOCK_MSG>(65536)), 9);
    QCOMPARE(encoder.writeMarker(markerMsg("all", 1, 0, 65535)), 0);
    // A second header switches the encoder to version 9, whose 4-byte indexes accept the values
    // that were just refused.
    encoder.writeHeader(headerMsg('9', 1, 0));
    QCOMPARE(encoder.writeMarker(markerMsg("all", 1, 0, 70000)), 0);
    QCOMPARE(encoder.writeBlock(0, 70000), 0);
    QCOMPARE(encoder.close(), 0);
}

void TestZavZavEncoder::encode_statuses()
{
    ZAVZavEncoder encoder;
    QCOMPARE(encoder.close(), 8);
    QCOMPARE(encoder.writeCalibration(1, 2), 7); // nothing opened
    // Opening a folder, or a file in a folder that does not exist, fails with 1; the failed open
    // leaves nothing to close, so close reports 8 again.
    QCOMPARE(encoder.open(dir.path()), 1);       // a folder
    QCOMPARE(encoder.open(path("missing/ride.zav")), 1);
    QCOMPARE(encoder.close(), 8);
#ifdef Q_OS_LINUX
    // A full disk shows up as a short write by the time the file is closed.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QCOMPARE(encoder.open(QStringLiteral("/dev/full")), 0);
        encoder.writeHeader(headerMsg('7', 0, 0));
        // The statuses of these writes are not checked; only close is expected to report the
        // failure.
        encoder.writeData(QList<ZAV_FILE_BLOCK_MSG>(1000));
        QCOMPARE(encoder.close(), 7);
    }
#endif
}

void TestZavZavEncoder::encode_truncatesOlderFile()
{
    const QString file = path("again.zav");
    QVERIFY(writeAll(file, QByteArray(5000, 'x')));
    ZAVZavEncoder encoder;
    QCOMPARE(encoder.open(file), 0);
    encoder.writeHeader(headerMsg('7', 0, 0));
    QCOMPARE(encoder.close(), 0);
    // Only the 86-byte header remains, so open removed the 5000 old bytes instead of writing over
    // their start.
    QCOMPARE(readAll(file), header('7', 0, 0));
}

ZAV_TEST_MAIN(TestZavZavEncoder)
#include "tst_zavzavencoder.moc"
