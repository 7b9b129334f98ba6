/*
 * Tests ZAVFitEncoder by writing real files into a temporary folder and comparing their bytes with
 * expectations built here. openFile writes a 14-byte header and a file_id definition and message.
 * Most cases therefore cut those 54 bytes and the 2 trailing CRC bytes off, and compare only what
 * was written between openFile and finishFile. Definitions are spelled as number/size/basetype
 * triples and laid out by a helper in the FIT definition layout. Status codes are checked too: 0
 * on success, 2 for a refused kind or null argument, 3 for a failed write, 4 for an unopenable
 * path and 5 for finishFile with no open file.
 */
#include "training/formats/fitcrc.h"
#include "training/formats/zavfitencoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {
QByteArray hex(const char *text)
{
    // Spaces are removed first so expectations can be grouped by field; fromHex then turns each
    // pair of hex digits into one byte.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

uint16_t crcOf(const QByteArray &bytes)
{
    // Seeds the CRC with 0, the same start the header and file CRC checks below compare against.
    return fitCrc16(0, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

void appendLe(QByteArray &bytes, uint32_t value, int width)
{
    // Appends the low width bytes, least significant first: appendLe(b, 600, 2) appends 0x58 0x02.
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
}

// A definition as the format lays it out, from "number/size/basetype-hex"
// triples, so the expectation reads like the format's own table.
QByteArray definition(uint8_t localType, uint16_t global, const char *triples)
{
    QByteArray bytes;
    const QList<QByteArray> parts = QByteArray(triples).simplified().split(' ');
    // The record header with bit 0x40 set marks a definition for the local type. It is followed by
    // the reserved byte and the architecture byte, where zero means little-endian in FIT.
    bytes.append(char(0x40 | localType)).append('\0').append('\0');
    appendLe(bytes, global, 2);
    bytes.append(char(parts.size()));
    for (const QByteArray &part : parts) {
        const QList<QByteArray> t = part.split('/');
        // Number and size are read as decimal and base type as hex, so 4/2/84 gives 4, 2, 0x84. A
        // definition is therefore 6 + 3 × fields bytes; for example, eight triples give 30.
        bytes.append(char(t[0].toInt())).append(char(t[1].toInt())).append(char(t[2].toInt(nullptr, 16)));
    }
    return bytes;
}

// 14 + 24 + 16 = 54 bytes come before the first caller-written record. The 56-byte files in these
// tests are exactly this plus the 2-byte file CRC.
const int kOpenedLength = 14 + 24 + 16; // header and file_id, before the CRC
} // namespace

class TstZavFitEncoder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void goldenWorkoutFile();
    void fileKinds_data();
    void fileKinds();
    void kindZeroIsRefused();
    void definitions_data();
    void definitions();
    void workoutStepData();
    void textMessagesKeepTheirSizes();
    void recordFieldList_data();
    void recordFieldList();
    void fieldListAppend();
    void dataSizeAndCrcCoverTheRecords();
    void missingArguments();
    void finishWithoutOpen();
    void openTruncatesAnOlderFile();
    void fullDiskIsReported();

private:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Body written between openFile and finishFile, as the file holds it.
    QByteArray writtenBody(const std::function<void(ZAVFitEncoder &)> &write);

    QTemporaryDir dir;
};

void TstZavFitEncoder::init()
{
    // Runs before each test function. The folder is shared by all of them, so tests either use
    // their own file name or rely on openFile replacing an older file.
    QVERIFY(dir.isValid());
}

QByteArray TstZavFitEncoder::writtenBody(const std::function<void(ZAVFitEncoder &)> &write)
{
    const QString file = path("body.fit");
    ZAVFitEncoder encoder;
    // With these fixed arguments the prefix is kOpenedLength bytes long. Any failure returns an
    // empty array, which then fails the caller's comparison.
    if (encoder.openFile(file, 3, 3001, 0) != 0)
        return QByteArray();
    write(encoder);
    if (encoder.finishFile() != 0)
        return QByteArray();
    const QByteArray bytes = readAll(file);
    // Drops the 54-byte prefix and the 2-byte file CRC at the end.
    return bytes.mid(kOpenedLength, bytes.size() - kOpenedLength - 2);
}

void TstZavFitEncoder::goldenWorkoutFile()
{
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path("golden.fit"), 5, 14000, 10000), 0);
    QCOMPARE(encoder.finishFile(), 0);
    // Pins every byte of a workout file with no records, headers and CRCs included, so any change
    // in layout or checksum shows here.
    QCOMPARE(readAll(path("golden.fit")),
             hex("0E 10 4C 04 28 00 00 00 2E 46 49 54 90 10 40 00 00 00 00 06 03 04 8C 04 04 86 01 02 84 "
                 "02 02 84 05 02 84 00 01 00 00 10 27 00 00 00 00 00 00 06 00 B0 36 00 00 05 F9 E1"));
}

void TstZavFitEncoder::fileKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("fitType");
    QTest::newRow("settings") << 1 << 2;
    QTest::newRow("device") << 2 << 1;
    QTest::newRow("activity") << 3 << 4;
    QTest::newRow("totals") << 4 << 10;
    QTest::newRow("workout") << 5 << 5;
    // Kind 9 has no mapping and is written with FIT file type 0 rather than refused, unlike kind
    // 0.
    QTest::newRow("unknown kind") << 9 << 0;
}

void TstZavFitEncoder::fileKinds()
{
    QFETCH(int, kind);
    QFETCH(int, fitType);
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path("kind.fit"), uint8_t(kind), 1, 2), 0);
    QCOMPARE(encoder.finishFile(), 0);
    const QByteArray bytes = readAll(path("kind.fit"));
    // Every kind gives the same 56-byte file. The data size is 0x28 = 40 = 24 + 16, and the type
    // is byte 53, the last file_id data byte before the CRC.
    QCOMPARE(bytes.size(), 56);
    QCOMPARE(bytes.mid(4, 4), hex("28 00 00 00"));
    QCOMPARE(bytes.mid(47, 2), hex("06 00")); // manufacturer
    QCOMPARE(int(uint8_t(bytes.at(53))), fitType);
}

void TstZavFitEncoder::kindZeroIsRefused()
{
    ZAVFitEncoder encoder;
    // Kind 0 returns 2 before the file is created and leaves the encoder closed, so finishFile
    // reports 5.
    QCOMPARE(encoder.openFile(path("zero.fit"), 0, 1, 2), 2);
    QVERIFY(!QFile::exists(path("zero.fit")));
    QCOMPARE(encoder.finishFile(), 5);
}

void TstZavFitEncoder::definitions_data()
{
    using Write = std::function<int(ZAVFitEncoder &)>;
    QTest::addColumn<Write>("write");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("user_profile")
        << Write([](ZAVFitEncoder &e) { return e.writeUserProfileDefinition(1); })
        << definition(1, 3, "253/4/86 0/30/07 1/1/00 2/1/02 3/1/02 4/2/84 5/1/00 6/1/00 7/1/00 8/1/02 "
                            "10/1/02 11/1/02 13/1/00 14/1/00 16/1/00 21/1/00 22/2/84 23/6/02 30/1/00");
    QTest::newRow("session")
        << Write([](ZAVFitEncoder &e) { return e.writeSessionDefinition(2); })
        << definition(2, 18, "2/4/86 253/4/86 5/1/00 6/1/00 20/2/84 18/1/02 16/1/02 14/2/84 7/4/86 "
                             "59/4/86 8/4/86 26/2/84 25/2/84 9/4/86 48/4/86 15/2/84 21/2/84 19/1/02 "
                             "17/1/02 50/2/84 71/2/84 34/2/84 35/2/84 36/2/84 22/2/84 23/2/84 57/1/01 "
                             "0/1/00 1/1/00 45/2/84");
    QTest::newRow("activity")
        << Write([](ZAVFitEncoder &e) { return e.writeActivityDefinition(3); })
        << definition(3, 34, "1/2/84 253/4/86 0/4/86 5/4/86 2/1/00 3/1/00 4/1/00");
    QTest::newRow("maker comment")
        << Write([](ZAVFitEncoder &e) { return e.writeZavCommentDefinition(0); })
        << definition(0, 0xFF03, "253/4/86 0/1/00 1/128/07");
    QTest::newRow("maker workout step")
        << Write([](ZAVFitEncoder &e) { return e.writeZavWorkoutStepDefinition(0); })
        << definition(0, 0xFF11, "253/4/86 0/2/84 1/1/02 2/1/02 3/2/84 4/1/02 5/2/84 6/100/07");
    QTest::newRow("maker workout info, local type 15")
        << Write([](ZAVFitEncoder &e) { return e.writeZavWorkoutInfoDefinition(15); })
        << definition(15, 0xFF12, "253/4/86 0/1/00 1/100/07");
}

void TstZavFitEncoder::definitions()
{
    using Write = std::function<int(ZAVFitEncoder &)>;
    QFETCH(Write, write);
    QFETCH(QByteArray, expected);
    // Starts at -1 so that a write which never ran cannot pass as 0.
    int status = -1;
    QCOMPARE(writtenBody([&](ZAVFitEncoder &e) { status = write(e); }), expected);
    QCOMPARE(status, 0);
}

void TstZavFitEncoder::workoutStepData()
{
    FIT_ZAV_WORKOUT_STEP_MSG step;
    step.timestamp = 0x01020304;
    step.power = 250;
    step.cadence = 90;
    step.heartRate = 140;
    step.value = 15;
    step.controlBy = 1;
    step.duration = 600;
    std::strcpy(step.comment, "Warm up");

    QByteArray expected;
    expected.append('\0');
    appendLe(expected, 0x01020304, 4);
    appendLe(expected, 250, 2);
    expected.append(char(90)).append(char(140));
    appendLe(expected, 15, 2);
    expected.append(char(1));
    appendLe(expected, 600, 2);
    expected.append(QByteArray("Warm up").leftJustified(100, '\0'));
    // 1 header byte + 4 timestamp + 2 power + 1 cadence + 1 heart rate + 2 value + 1 controlBy + 2
    // duration + 100 comment = 114.
    QCOMPARE(expected.size(), 114);
    QCOMPARE(writtenBody([&](ZAVFitEncoder &e) { e.writeZavWorkoutStepData(&step, 0); }), expected);
}

void TstZavFitEncoder::textMessagesKeepTheirSizes()
{
    FIT_ZAV_WORKOUT_INFO_MSG info;
    info.timestamp = 0;
    info.kind = 2;
    std::memset(info.name, 'n', sizeof info.name); // no terminator: all 100 bytes go out
    FIT_ZAV_COMMENT_MSG comment;
    std::strcpy(comment.text, "ride");
    const QByteArray body = writtenBody([&](ZAVFitEncoder &e) {
        e.writeZavWorkoutInfoData(&info, 0);
        e.writeZavCommentData(&comment, 1);
    });
    // The info record is 1 + 4 timestamp + 1 kind + 100 name = 106 bytes, and the comment record
    // is 1 + 4 + 1 + 128 text = 134. Text fields go out at their full width whether or not they
    // hold a terminator.
    QCOMPARE(body.size(), 106 + 134);
    QCOMPARE(body.left(6), hex("00 00 00 00 00 02"));
    QCOMPARE(body.mid(6, 100), QByteArray(100, 'n'));
    // Record header 01 is local type 1. The comment's timestamp and field 0 were never set and
    // come out as all-ones bytes.
    QCOMPARE(body.mid(106, 6), hex("01 FF FF FF FF FF"));
    QCOMPARE(body.mid(112, 128), QByteArray("ride").leftJustified(128, '\0'));
}

void TstZavFitEncoder::recordFieldList_data()
{
    QTest::addColumn<QList<int>>("numbers");
    const QList<int> plain = {253, 2, 4, 7, 3, 6, 5, 13};
    QTest::newRow("activity list") << plain;
    QTest::newRow("unknown 8 in between") << QList<int>{253, 2, 8, 4, 7, 3, 6, 5, 13};
    // All three lists must give the same output. Number 8 is skipped, and repeats of 2 and 253 are
    // written once, at their first position.
    QTest::newRow("duplicates") << QList<int>{253, 2, 4, 2, 7, 3, 6, 5, 253, 13};
}

void TstZavFitEncoder::recordFieldList()
{
    QFETCH(QList<int>, numbers);
    // Duplicates are put in directly too, as a caller filling the list by hand would.
    FIT_FIELD_LIST list;
    for (int n : numbers)
        list.fields[list.count++] = uint8_t(n);

    FIT_REC_MSG record;
    record.timestamp = 1000;
    record.altitude = 3000;
    record.cadence = 85;
    record.power = 0x1234;
    record.heartRate = 150;
    record.speed = 8333;
    record.distance = 123456;
    record.temperature = -5;
    record.positionLat = 77; // not in the list: never written

    const QByteArray body = writtenBody([&](ZAVFitEncoder &e) {
        QCOMPARE(e.writeRecordDefinition(&list, 4), 0);
        QCOMPARE(e.writeRecordData(&record, &list, 4), 0);
    });
    const QByteArray expectedDefinition =
        definition(4, 20, "253/4/86 2/2/84 4/1/02 7/2/84 3/1/02 6/2/84 5/4/86 13/1/01");
    // 6 header bytes + 8 fields × 3 = 30.
    QCOMPARE(expectedDefinition.size(), 30);
    QCOMPARE(body.left(30), expectedDefinition);
    // Data follows list order: header 04, timestamp 1000 as E8 03 00 00, altitude 3000 as B8 0B,
    // then cadence, power, heart rate and speed. Distance 123456 comes next as 40 E2 01 00, and
    // temperature -5 as FB.
    QCOMPARE(body.mid(30), hex("04 E8 03 00 00 B8 0B 55 34 12 96 8D 20 40 E2 01 00 FB"));
}

void TstZavFitEncoder::fieldListAppend()
{
    FIT_FIELD_LIST list;
    fitFieldListAppend(&list, 253);
    fitFieldListAppend(&list, 7);
    fitFieldListAppend(&list, 253);
    // A repeated number is not added again, so three appends leave a count of 2.
    QCOMPARE(int(list.count), 2);
    fitFieldListClear(&list);
    QCOMPARE(int(list.count), 0);
    // Clearing resets the count and zeroes the stored numbers, checked here at fields[0].
    QCOMPARE(int(list.fields[0]), 0);

    for (int i = 0; i < 60; ++i)
        fitFieldListAppend(&list, uint8_t(i));
    // The list holds at most 50 numbers. Appends past that are dropped, keeping 0 to 49.
    QCOMPARE(int(list.count), 50);
    QCOMPARE(int(list.fields[49]), 49);
    // Null lists are ignored; the test only needs these two calls to return.
    fitFieldListAppend(nullptr, 1);
    fitFieldListClear(nullptr);
}

void TstZavFitEncoder::dataSizeAndCrcCoverTheRecords()
{
    FIT_ACTIVITY_MSG activity;
    activity.numSessions = 1;
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path("one.fit"), 3, 3001, 0), 0);
    QCOMPARE(encoder.writeActivityDefinition(0), 0);
    QCOMPARE(encoder.writeActivityData(&activity, 0), 0);
    QCOMPARE(encoder.finishFile(), 0);

    const QByteArray bytes = readAll(path("one.fit"));
    // file_id definition 24 + file_id data 16 + activity definition 6 + 7 × 3 = 27 + activity data
    // 1 + 2+4+4+4+1+1+1 = 18, so dataSize is 85.
    const int dataSize = 24 + 16 + 27 + 18;
    QCOMPARE(bytes.size(), 14 + dataSize + 2);
    // The header stores the data size little-endian from byte 4, and 85 fits in the low byte.
    QCOMPARE(uint8_t(bytes.at(4)), uint8_t(dataSize));
    // The header CRC covers bytes 0 to 11 and is stored low byte first at 12 and 13. The file CRC
    // covers only the data, not the header.
    const uint16_t headerCrc = crcOf(bytes.left(12));
    QCOMPARE(uint8_t(bytes.at(12)), uint8_t(headerCrc));
    QCOMPARE(uint8_t(bytes.at(13)), uint8_t(headerCrc >> 8));
    const uint16_t fileCrc = crcOf(bytes.mid(14, dataSize));
    QCOMPARE(uint8_t(bytes.at(14 + dataSize)), uint8_t(fileCrc));
    QCOMPARE(uint8_t(bytes.at(15 + dataSize)), uint8_t(fileCrc >> 8));
}

void TstZavFitEncoder::missingArguments()
{
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path("null.fit"), 5, 1, 1), 0);
    FIT_FIELD_LIST list;
    FIT_REC_MSG record;
    // Each null pointer is refused with 2 while the file stays open, so finishFile still succeeds
    // afterwards.
    QCOMPARE(encoder.writeRecordDefinition(nullptr, 0), 2);
    QCOMPARE(encoder.writeRecordData(nullptr, &list, 0), 2);
    QCOMPARE(encoder.writeRecordData(&record, nullptr, 0), 2);
    QCOMPARE(encoder.writeFileIdData(nullptr, 0), 2);
    QCOMPARE(encoder.writeUserProfileData(nullptr, 0), 2);
    QCOMPARE(encoder.writeSessionData(nullptr, 0), 2);
    QCOMPARE(encoder.writeActivityData(nullptr, 0), 2);
    QCOMPARE(encoder.writeZavCommentData(nullptr, 0), 2);
    QCOMPARE(encoder.writeZavWorkoutStepData(nullptr, 0), 2);
    QCOMPARE(encoder.writeZavWorkoutInfoData(nullptr, 0), 2);
    QCOMPARE(encoder.finishFile(), 0);
    QCOMPARE(readAll(path("null.fit")).size(), 56); // refused calls wrote nothing
}

void TstZavFitEncoder::finishWithoutOpen()
{
    ZAVFitEncoder fresh;
    QCOMPARE(fresh.finishFile(), 5);

    ZAVFitEncoder encoder;
    // Opening the folder itself fails with 4 and leaves the encoder closed. The same object can
    // still open another path afterwards, and a second finishFile after a success reports 5.
    QCOMPARE(encoder.openFile(dir.path(), 5, 1, 1), 4); // a folder cannot be opened
    QCOMPARE(encoder.finishFile(), 5);
    QCOMPARE(encoder.openFile(path("twice.fit"), 5, 1, 1), 0);
    QCOMPARE(encoder.finishFile(), 0);
    QCOMPARE(encoder.finishFile(), 5);
    QCOMPARE(readAll(path("twice.fit")).size(), 56);
}

void TstZavFitEncoder::openTruncatesAnOlderFile()
{
    QFile older(path("older.fit"));
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.write(QByteArray(1000, 'x'));
    older.close();
    ZAVFitEncoder encoder;
    // A 1000-byte file becomes a 56-byte one, so openFile truncates instead of writing over the
    // start.
    QCOMPARE(encoder.openFile(path("older.fit"), 5, 14000, 10000), 0);
    QCOMPARE(encoder.finishFile(), 0);
    QCOMPARE(readAll(path("older.fit")).size(), 56);
}

void TstZavFitEncoder::fullDiskIsReported()
{
    // /dev/full opens but fails writes for lack of space; systems without it skip the test.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full on this system");
    ZAVFitEncoder encoder;
    const int openStatus = encoder.openFile(QStringLiteral("/dev/full"), 5, 1, 1);
    QVERIFY(openStatus == 0 || openStatus == 3); // buffered writes fail at the latest on flush
    // Whether the failure shows on open or only on flushing, finishFile reports it as 3.
    QCOMPARE(encoder.finishFile(), 3);
}

ZAV_TEST_MAIN(TstZavFitEncoder)
#include "tst_zavfitencoder.moc"
