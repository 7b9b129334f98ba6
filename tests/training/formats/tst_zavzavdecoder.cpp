/*
 * Tests ZAVZavDecoder by feeding it ZAV files built from ZavFixture pieces, through an in-memory
 * buffer or a file path, and recording the signals it emits. Announcements collects each kind of
 * message and an order list, so a test can check both values and the sequence header, markers,
 * blocks, calibration, records. The decoder returns 0 on success, or a status naming the piece it
 * was reading when the bytes ran out: 1 header, 3 markers, 4 blocks, 5 calibration and count, 6
 * records. It returns StatusTooManyRecords when the counts exceed kMaxRecords. Cases cover each
 * version, marker and comment edge cases, truncation at every byte, foreign files and counts at
 * their limits.
 */
#include "training/formats/zavzavdecoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"
#include "tests/training/formats/zavfixture.h"

#include <QBuffer>
#include <QTemporaryDir>

using namespace ZavFixture;

namespace {
// What a decoder announced, in order.
struct Announcements {
    explicit Announcements(ZAVZavDecoder &decoder)
    {
        using D = ZAVZavDecoder;
        // Each signal appends the message to its own list and its name to order.
        QObject::connect(&decoder, &D::sig_zavHeaderMsg, [this](ZAV_FILE_HEADER_MSG m) {
            headers << m;
            order << "header";
        });
        QObject::connect(&decoder, &D::sig_zavMarkerMsg, [this](ZAV_FILE_MARKER_MSG m) {
            markers << m;
            order << "marker";
        });
        QObject::connect(&decoder, &D::sig_zavFileBlockHeaderMsg, [this](ZAV_FILE_BLOCK_HEADER_MSG m) {
            blocks << m;
            order << "block";
        });
        QObject::connect(&decoder, &D::sig_zavFileCalibrationDataMsg, [this](ZAV_FILE_CALIBRATION_DATA_MSG m) {
            calibrations << m;
            order << "calibration";
        });
        QObject::connect(&decoder, &D::sig_zavFileBlockMsg, [this](ZAV_FILE_BLOCK_MSG m) {
            records << m;
            // Consecutive records collapse into one entry, so order shows phases rather than one
            // entry per record.
            if (order.isEmpty() || order.last() != "records")
                order << "records";
        });
    }
    QList<ZAV_FILE_HEADER_MSG> headers;
    QList<ZAV_FILE_MARKER_MSG> markers;
    QList<ZAV_FILE_BLOCK_HEADER_MSG> blocks;
    QList<ZAV_FILE_CALIBRATION_DATA_MSG> calibrations;
    QList<ZAV_FILE_BLOCK_MSG> records;
    QStringList order;
};

int decodeBytes(ZAVZavDecoder &decoder, const QByteArray &bytes)
{
    // QBuffer needs a non-const array, so the bytes are copied. Each call builds a fresh buffer
    // read from the start, which lets one decoder be reused across calls.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return decoder.decodeDevice(&buffer);
}

// One marker, one block of the given records, as the system writes files.
QByteArray fileWithRecords(char version, const QList<QByteArray> &records)
{
    QByteArray bytes = header(version, 1, 0);
    // The one marker spans indices 0 to the record count. The one block starts at time 0 and holds
    // every record, matching the data count.
    bytes += marker(version, "Anna", 1, 0, uint32_t(records.size()));
    bytes += block(version, 0, uint32_t(records.size()));
    bytes += calibration();
    bytes += dataCount(version, uint32_t(records.size()));
    for (const QByteArray &record : records)
        bytes += record;
    return bytes;
}
} // namespace

class TestZavZavDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_recordsPerVersion_data();
    void decode_recordsPerVersion();
    void decode_markers_data();
    void decode_markers();
    void decode_headerComment_data();
    void decode_headerComment();
    void decode_blockCountsDecideRecords();
    void decode_withoutBlocks();
    void decode_truncationPoints();
    void decode_refusesForeignFiles_data();
    void decode_refusesForeignFiles();
    void decode_countsNearTheirMaximum();
    void decode_recordBound_data();
    void decode_recordBound();
};

void TestZavZavDecoder::decode_recordsPerVersion_data()
{
    QTest::addColumn<char>("version");
    QTest::addColumn<QByteArray>("recordBytes");
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("power");
    QTest::addColumn<uint>("cadence");
    QTest::addColumn<uint>("heartRate");
    QTest::addColumn<int>("speed");
    QTest::addColumn<double>("altitude");
    QTest::addColumn<double>("temperature");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    const QByteArray packed = QByteArray::fromHex("7FF3125A82");
    // Speed value 0x7FF = 2047, times 3 / 26 = 236.2; power 0x123.
    QTest::newRow("5") << '5' << packed << 5 << 291u << 90u << 130u << 236 << 0.0 << -255.0 << 0.0 << 0.0;
    QTest::newRow("6") << '6' << packed << 5 << 291u << 90u << 130u << 236 << 0.0 << -255.0 << 0.0 << 0.0;
    // 13 × 3 / 26 = 1.5, cut to 1 as every reader of these versions does.
    QTest::newRow("5, speed cut") << '5' << packedRecord(13, 291, 90, 130) << 5 << 291u << 90u << 130u << 1 << 0.0
                                  << -255.0 << 0.0 << 0.0;
    // 25 × 3 / 26 = 2.88, cut to 2.
    QTest::newRow("6, speed cut") << '6' << packedRecord(25, 291, 90, 130) << 5 << 291u << 90u << 130u << 2 << 0.0
                                  << -255.0 << 0.0 << 0.0;
    // Version 7 records are 14 bytes, with temperature stored in tenths: -35 is announced as -3.5.
    // Versions 5 and 6 announce altitude 0 and temperature -255.
    QTest::newRow("7") << '7' << record('7', 250, 85, 140, 9000, -12, -35) << 14 << 250u << 85u << 140u
                       << 9000 << -12.0 << -3.5 << 0.0 << 0.0;
    // Version 9 adds position. Stored 32-bit values are scaled by 180 / 2147483647 to degrees, so
    // 1073741824 gives about 90 and -2147483647 gives -180.
    QTest::newRow("9") << '9' << record('9', 1200, 110, 190, -5, 300, 235, 1073741824, -2147483647) << 22
                       << 1200u << 110u << 190u << -5 << 300.0 << 23.5 << 1073741824 * 180.0 / 2147483647.0
                       << -180.0;
}

void TestZavZavDecoder::decode_recordsPerVersion()
{
    QFETCH(char, version);
    QFETCH(QByteArray, recordBytes);
    QFETCH(int, size);
    QCOMPARE(recordBytes.size(), size);
    // recordSize takes the numeric version, not the character, and must match the fixture's record
    // length.
    QCOMPARE(ZAVZavDecoder::recordSize(version - '0'), size);

    // Two records, so the cut below lands inside the second one after the first has been
    // announced.
    const QByteArray file = fileWithRecords(version, {recordBytes, recordBytes});
    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    // Whatever follows the records is not read as records.
    QCOMPARE(decodeBytes(decoder, file + QByteArray(300, '\x55')), 0);
    QCOMPARE(seen.order, (QStringList{"header", "marker", "block", "calibration", "records"}));
    QCOMPARE(seen.headers.first().versionNumber, int16_t(version - '0'));
    QCOMPARE(seen.records.size(), 2);
    const ZAV_FILE_BLOCK_MSG record = seen.records.last();
    QTEST(uint(record.power), "power");
    QTEST(uint(record.cadence), "cadence");
    QTEST(uint(record.heartRate), "heartRate");
    QTEST(int(record.speed), "speed");
    QTEST(record.altitude, "altitude");
    QFETCH(double, temperature);
    QVERIFY(qAbs(record.temperature - temperature) < 1e-9);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QVERIFY(qAbs(record.latitude - latitude) < 1e-9);
    QVERIFY(qAbs(record.longitude - longitude) < 1e-9);

    // One byte short of the second record.
    QCOMPARE(decodeBytes(decoder, file.chopped(1)), 6);
}

void TestZavZavDecoder::decode_markers_data()
{
    QTest::addColumn<char>("version");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<uint>("storedFirst");
    QTest::addColumn<uint>("storedLast");
    QTest::addColumn<uint>("first");
    QTest::addColumn<uint>("last");
    QTest::addColumn<QByteArray>("announcedComment");
    // Stored last index 0 is read as 1, then first 40 and last 1 are exchanged so that first ≤
    // last.
    QTest::newRow("last 0 taken as 1") << '7' << QByteArray("Step") << 40u << 0u << 1u << 40u << QByteArray("Step");
    QTest::newRow("exchanged") << '7' << QByteArray("x") << 10u << 5u << 5u << 10u << QByteArray("x");
    // With both 0, last becomes 1 and first stays 0.
    QTest::newRow("both 0") << '6' << QByteArray() << 0u << 0u << 0u << 1u << QByteArray();
    // Version 5 stores three comment bytes, so abcdef comes out as abc.
    QTest::newRow("version 5, three bytes") << '5' << QByteArray("abcdef") << 2u << 3u << 2u << 3u
                                            << QByteArray("abc");
    // Version 9 indexes are 32-bit, so values above 65535 survive.
    QTest::newRow("version 9, 32 bits") << '9' << QByteArray("long") << 70000u << 100000u << 70000u
                                        << 100000u << QByteArray("long");
    // A comment filling all 255 bytes with no terminator is still announced whole.
    QTest::newRow("comment without zero") << '7' << QByteArray(255, 'c') << 0u << 9u << 0u << 9u
                                          << QByteArray(255, 'c');
}

void TestZavZavDecoder::decode_markers()
{
    QFETCH(char, version);
    QFETCH(QByteArray, comment);
    QFETCH(uint, storedFirst);
    QFETCH(uint, storedLast);
    QByteArray file = header(version, 1, 1);
    // The first marker covers the whole ride. The second is the one checked, so its values come
    // from the second list: power 150 and step value 25.
    file += marker(version, "whole", 1, 0, 9, {200, 140, 90, 30, 0});
    file += marker(version, comment, 2, storedFirst, storedLast, {150, 120, 85, 31, 25});
    file += block(version, 0, 1) + calibration() + dataCount(version, 1);
    // Versions before 7 take five zero bytes as their record; later ones take a fixture record of
    // the matching size.
    file += version < '7' ? QByteArray(5, '\0') : record(version, 0, 0, 0, 0, 0, 0);

    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    QCOMPARE(decodeBytes(decoder, file), 0);
    QCOMPARE(seen.markers.size(), 2);
    const ZAV_FILE_MARKER_MSG step = seen.markers.last();
    QTEST(uint(step.firstIndex), "first");
    QTEST(uint(step.lastIndex), "last");
    QTEST(QByteArray(step.comment), "announcedComment");
    QCOMPARE(step.active, uint8_t(2));
    QCOMPARE(step.values[ZavMarkerPower], uint16_t(150));
    QCOMPARE(step.values[ZavMarkerStepValue], uint16_t(25));
}

void TestZavZavDecoder::decode_headerComment_data()
{
    QTest::addColumn<int>("storedLength");
    QTest::addColumn<int>("length");
    const QByteArray seventy = QByteArray("ERGOTEST: ").leftJustified(70, 'z');
    QTest::addColumn<QByteArray>("comment");
    // A stored length of 0, or above 70, both mean the full 70-byte comment; 15 keeps the first 15
    // bytes.
    QTest::newRow("0 means all 70") << 0 << 70 << seventy;
    QTest::newRow("above 70") << 71 << 70 << seventy;
    QTest::newRow("15") << 15 << 15 << seventy.left(15);
}

void TestZavZavDecoder::decode_headerComment()
{
    QFETCH(int, storedLength);
    QByteArray file = header('7', 0, 0, QByteArray("ERGOTEST: ").leftJustified(70, 'z'), uint8_t(storedLength),
                             3, 4, 0xFFFF);
    file += marker('7', "m", 1, 0, 1) + calibration() + dataCount('7', 0);
    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    QCOMPARE(decodeBytes(decoder, file), 0);
    const ZAV_FILE_HEADER_MSG h = seen.headers.first();
    QTEST(int(h.commentLength), "length");
    QTEST(QByteArray(h.comment), "comment");
    // The other header fields pass through unchanged, including the date at its 16-bit maximum.
    QCOMPARE(QByteArray(h.magic, 3), QByteArray("ZAV"));
    QCOMPARE(h.version, '7');
    QCOMPARE(h.intervalNumerator, uint8_t(3));
    QCOMPARE(h.intervalDenominator, uint8_t(4));
    QCOMPARE(h.date, uint16_t(0xFFFF));
}

void TestZavZavDecoder::decode_blockCountsDecideRecords()
{
    QByteArray file = header('7', 2, 0) + marker('7', "m", 1, 0, 149);
    // The blocks hold 100 + 50 = 150 records while the data count says 120. The decoder reads 150,
    // so block counts decide when both are present.
    file += block('7', 123456, 100) + block('7', 200000, 50);
    file += calibration(500, 7000) + dataCount('7', 120);
    QByteArray records;
    for (int i = 0; i < 150; ++i)
        records += record('7', uint16_t(i), 0, 0, 0, 0, 0);

    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    QCOMPARE(decodeBytes(decoder, file + records), 0);
    QCOMPARE(seen.records.size(), 150);
    QCOMPARE(seen.records.last().power, 149u);
    QCOMPARE(seen.blocks.size(), 2);
    QCOMPARE(seen.blocks[0].startTime, 1234560u); // hundredths to milliseconds
    QCOMPARE(seen.blocks[0].recordCount, 100u);
    QCOMPARE(seen.calibrations.first().zeroOffset, uint16_t(500));
    QCOMPARE(seen.calibrations.first().slope, uint16_t(7000));

    // With only 120 records present, the decoder still expects 150 and reports 6.
    QCOMPARE(decodeBytes(decoder, file + records.left(120 * 14)), 6);
}

void TestZavZavDecoder::decode_withoutBlocks()
{
    QByteArray file = header('7', 0, 0) + marker('7', "m", 1, 0, 29) + calibration() + dataCount('7', 30);
    for (int i = 0; i < 30; ++i)
        file += record('7', 100, 80, 120, 8000, 0, 200);
    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    QCOMPARE(decodeBytes(decoder, file), 0);
    // With no block in the file, the decoder announces one after calibration, starting at 0 and
    // holding the data count of 30.
    QCOMPARE(seen.order, (QStringList{"header", "marker", "calibration", "block", "records"}));
    QCOMPARE(seen.blocks.size(), 1);
    QCOMPARE(seen.blocks.first().startTime, 0u);
    QCOMPARE(seen.blocks.first().recordCount, 30u);
    QCOMPARE(seen.records.size(), 30);
}

// Each cut of a whole file ends with the status of the piece it cuts.
void TestZavZavDecoder::decode_truncationPoints()
{
    const QByteArray head = header('7', 2, 1);
    const QByteArray markers = marker('7', "all", 1, 0, 2) + marker('7', "step", 1, 0, 2);
    const QByteArray blocks = block('7', 100, 2) + block('7', 500, 1);
    const QByteArray calib = calibration();
    const QByteArray count = dataCount('7', 3);
    const QByteArray records = record('7', 1, 2, 3, 4, 5, 6).repeated(3);
    const QByteArray file = head + markers + blocks + calib + count + records;
    // kHeaderSize must equal the fixture header's size, or the first piece end below would not
    // match the decoder.
    QCOMPARE(head.size(), ZAVZavDecoder::kHeaderSize);

    // Each pair gives the end of a piece and the status for any cut before it. A cut inside the
    // header gives 1, inside the markers 3, the blocks 4, calibration and count 5, and the records
    // 6. Length 0 falls in the header.
    const QList<QPair<int, int>> pieceEnds = {
        {int(head.size()), 1},
        {int((head + markers).size()), 3},
        {int((head + markers + blocks).size()), 4},
        {int((head + markers + blocks + calib).size()), 5},
        {int(file.size()), 6},
    };
    ZAVZavDecoder decoder;
    for (int length = 0; length < file.size(); ++length) {
        int expected = 0;
        for (const auto &[end, status] : pieceEnds) {
            if (length < end) {
                expected = status;
                break;
            }
        }
        QVERIFY2(decodeBytes(decoder, file.left(length)) == expected,
                 qPrintable(QStringLiteral("cut at %1").arg(length)));
    }
    // The same decoder still decodes the whole file after every failed cut.
    QCOMPARE(decodeBytes(decoder, file), 0);
}

void TestZavZavDecoder::decode_refusesForeignFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray valid = fileWithRecords('7', {record('7', 1, 1, 1, 1, 1, 1)});
    // Byte 3 is the version character, and 8 is not a version the decoder reads.
    QTest::newRow("version 8") << QByteArray(valid).replace(3, 1, "8");
    QTest::newRow("magic") << QByteArray(valid).replace(0, 3, "ZAW");
    QTest::newRow("three bytes") << valid.left(3);
    QTest::newRow("empty") << QByteArray();
}

void TestZavZavDecoder::decode_refusesForeignFiles()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ride.zav"));
    QVERIFY(writeAll(path, bytes));
    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    // Refused with 1 before any signal is emitted, the same status as a path that does not exist.
    QCOMPARE(decoder.decodeFile(path), 1);
    QVERIFY(seen.order.isEmpty());
    QCOMPARE(decoder.decodeFile(dir.filePath(QStringLiteral("missing.zav"))), 1);
}

void TestZavZavDecoder::decode_countsNearTheirMaximum()
{
    // 0xFFFF + 1 markers, not 0.
    QByteArray file = header('5', 0, 0xFFFF);
    // Version 5 markers with a three-byte comment, repeated 65536 times to match a header count
    // stored as 0xFFFF.
    file += marker('5', "abc", 1, 0, 1).repeated(65536);
    file += calibration() + dataCount('5', 0);
    ZAVZavDecoder decoder;
    {
        Announcements seen(decoder);
        QCOMPARE(decodeBytes(decoder, file), 0);
        QCOMPARE(seen.markers.size(), 65536);
    }
    // Huge block counts and start times on a file that holds no records:
    // announced as stored, then refused as more records than a ride holds.
    file = header('9', 2, 0) + marker('9', "m", 1, 0, 1);
    file += block('9', 0xFFFFFFFF, 0xFFFFFFFF) + block('9', 0, 0xFFFFFFFF);
    file += calibration() + dataCount('9', 0);
    Announcements seen(decoder);
    // Two blocks of 0xFFFFFFFF records each go past kMaxRecords, yet both block headers are
    // announced first. The start time 0xFFFFFFFF comes out unchanged rather than multiplied by
    // ten.
    QCOMPARE(decodeBytes(decoder, file), int(ZAVZavDecoder::StatusTooManyRecords));
    QCOMPARE(seen.blocks.first().startTime, 0xFFFFFFFFu);
    QCOMPARE(seen.blocks.first().recordCount, 0xFFFFFFFFu);
}

// A ride is bounded by its records, as a FIT ride is: a 24 MiB file of
// five-byte records held five million, stored as a file too large to import.
void TestZavZavDecoder::decode_recordBound_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("records");
    // kMaxRecords is the largest record count the decoder accepts.
    constexpr uint32_t bound = ZAVZavDecoder::kMaxRecords;
    const QByteArray v9 = record('9', 150, 90, 130, 8000, 0, 210, 1, 2);
    const auto version9 = [&](uint32_t count) {
        return header('9', 1, 0) + marker('9', "m", 1, 0, count - 1) + block('9', 0, count) + calibration()
               + dataCount('9', count) + v9.repeated(count);
    };
    // Exactly kMaxRecords records decode; one more is refused before any record is announced.
    QTest::newRow("version 9, at the bound") << version9(bound) << 0 << int(bound);
    QTest::newRow("version 9, one record more") << version9(bound + 1) << int(ZAVZavDecoder::StatusTooManyRecords) << 0;

    // Blocks of 16-bit counts that add up to one record more than the bound.
    const QByteArray v5 = QByteArray("\x20\x1F\x09\x5A\x82", 5);
    QByteArray blocks = header('5', 16, 0) + marker('5', "m", 1, 0, 1);
    uint32_t left = bound + 1;
    // Fifteen blocks of 62500 and a last block holding what is left, so the block counts sum to
    // kMaxRecords + 1. The data count of 0 leaves the decision to the blocks.
    for (int i = 0; i < 16; ++i, left -= 62500)
        blocks += block('5', uint32_t(i) * 100000, i < 15 ? 62500 : left);
    blocks += calibration() + dataCount('5', 0) + v5.repeated(bound + 1);
    QTest::newRow("version 5, blocks of one record more") << blocks << int(ZAVZavDecoder::StatusTooManyRecords) << 0;
}

void TestZavZavDecoder::decode_recordBound()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(int, records);
    ZAVZavDecoder decoder;
    Announcements seen(decoder);
    // On refusal the expected record count is 0, so the bound is checked before any record is
    // announced.
    QCOMPARE(decodeBytes(decoder, file), status);
    QCOMPARE(seen.records.size(), records);
}

ZAV_TEST_MAIN(TestZavZavDecoder)
#include "tst_zavzavdecoder.moc"
