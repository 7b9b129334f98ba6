/*
 * Builds FIT byte streams by hand, writes them into a temporary directory and runs ZAVFitDecoder
 * over them. Each test checks the integer status that decodeFile returns and, through
 * FitAnnouncements, the order and content of the messages the decoder announces. The helpers in
 * the anonymous namespace build a file from the outside in: fitFile wraps header, data size and
 * CRC around bytes that definition, recordData and fileIdOf assemble. Most tests go through
 * decode, which makes a fresh decoder for each call and overwrites one shared file. A few tests
 * keep one decoder across several files, or use ZAVFitEncoder to produce the input.
 */
#include "training/formats/fitcrc.h"
#include "training/formats/zavfitdecoder.h"
#include "training/formats/zavfitencoder.h"
#include "tests/support/testmain.h"
#include "tests/training/formats/fitannouncements.h"
#include "tests/training/formats/samefields.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
QByteArray hex(const char *text)
{
    // Spaces only make the tables below readable; removing them lets fromHex read "2C 01" as the
    // two bytes 0x2C and 0x01.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes the low width bytes of value, least significant first unless bigEndian. For example,
// 0x0123 with width 2 gives 23 01, or 01 23 when bigEndian.
void appendInt(QByteArray &bytes, uint32_t value, int width, bool bigEndian = false)
{
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * (bigEndian ? width - 1 - i : i))));
}

uint16_t crcOf(const QByteArray &bytes)
{
    // Starts from seed 0, so the result covers only the given bytes. fitFile uses it once for the
    // header and once for header plus records.
    return fitCrc16(0, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

// A definition from "number/size/basetype-hex" triples.
QByteArray definition(uint8_t recordHeader, uint16_t global, const char *triples, bool bigEndian = false)
{
    // Layout: record header, a zero byte, the architecture byte (1 marks big-endian), the two-byte
    // global number, the field count, then three bytes per field. For example, "1/2/84 0/1/00"
    // yields 5 + 1 + 6 = 12 bytes.
    QByteArray bytes;
    const QList<QByteArray> parts = QByteArray(triples).simplified().split(' ');
    bytes.append(char(recordHeader)).append('\0').append(char(bigEndian ? 1 : 0));
    appendInt(bytes, global, 2, bigEndian);
    // An empty triples string simplifies to "" and splits into one empty part. The count therefore
    // becomes 0 and the loop adds nothing, which recordLimit relies on for its field-less
    // definition.
    bytes.append(char(parts.first().isEmpty() ? 0 : parts.size()));
    for (const QByteArray &part : parts) {
        if (part.isEmpty())
            continue;
        const QList<QByteArray> t = part.split('/');
        // Number and size are read as decimal and the base type as hex, so "7/2/84" gives the
        // bytes 07 02 84.
        bytes.append(char(t[0].toInt())).append(char(t[1].toInt())).append(char(t[2].toInt(nullptr, 16)));
    }
    return bytes;
}

QByteArray fileIdOf(uint16_t manufacturer)
{
    // Local type 0, global 0, with field 1 of two bytes and then field 0 of one byte; the data
    // below follows that order.
    QByteArray bytes = definition(0x40, 0, "1/2/84 0/1/00");
    // Data header for local type 0, then the manufacturer as two little-endian bytes, then 4 for
    // field 0. roundTripOfEveryWrittenMessage expects this same 4 as the decoded type.
    bytes.append('\0');
    appendInt(bytes, manufacturer, 2);
    bytes.append(char(4));
    return bytes;
}

// GoodCrc appends the correct two-byte file CRC and BadCrc flips its lowest bit. NoCrc leaves the
// CRC out, and OneCrcByte writes only its low byte, so the decoder meets a truncated CRC.
enum CrcMode { GoodCrc, BadCrc, NoCrc, OneCrcByte };

// A FIT file around the records, its CRC over header and records as the
// published protocol computes it.
QByteArray fitFile(const QByteArray &records, int headerSize = 14, CrcMode crcMode = GoodCrc,
                   int dataSizeDelta = 0, bool headerCrc = true)
{
    QByteArray bytes;
    // Size byte, 0x10, 1100 as two bytes, the four-byte data size and ".FIT" make 12 bytes. A
    // 14-byte header adds its own CRC; a 16-byte one also adds two zero bytes in the loop below.
    bytes.append(char(headerSize)).append(char(0x10));
    appendInt(bytes, 1100, 2);
    // dataSizeDelta lets the header claim more or fewer bytes than records holds. For example, +8
    // makes the file end early, and -3 makes the last message run past the declared end.
    appendInt(bytes, uint32_t(records.size() + dataSizeDelta), 4);
    bytes.append(".FIT");
    // A 12-byte header has no room for a CRC; with headerCrc false the field is written as zero.
    if (headerSize >= 14)
        appendInt(bytes, headerCrc ? crcOf(bytes) : 0, 2);
    while (bytes.size() < headerSize)
        bytes.append('\0');
    bytes.append(records);
    // The file CRC covers everything written so far, padding included. BadCrc flips bit 0, so such
    // a file differs from a good one only in its first CRC byte.
    const uint16_t crc = crcOf(bytes) ^ (crcMode == BadCrc ? 1 : 0);
    if (crcMode == GoodCrc || crcMode == BadCrc)
        appendInt(bytes, crc, 2);
    else if (crcMode == OneCrcByte)
        bytes.append(char(crc));
    return bytes;
}

QByteArray recordDefinition(uint8_t recordHeader = 0x40)
{
    // Global 20 with fields 253 (4 bytes), 7 (2 bytes) and 3 (1 byte), in the order recordData
    // writes them. The tests read these back as timestamp, power and heart rate.
    return definition(recordHeader, 20, "253/4/86 7/2/84 3/1/02");
}

QByteArray recordData(uint8_t localType, uint32_t timestamp, uint16_t power, uint8_t heartRate)
{
    // The first byte is the record header, so a localType from 0 to 15 selects a definition
    // without setting any flag bit. A whole message is 8 bytes.
    QByteArray bytes(1, char(localType));
    appendInt(bytes, timestamp, 4);
    appendInt(bytes, power, 2);
    bytes.append(char(heartRate));
    return bytes;
}
} // namespace

class TstZavFitDecoder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void statuses_data();
    void statuses();
    void missingFile();
    void roundTripOfEveryWrittenMessage();
    void crcErrorAfterEverythingAnnounced();
    void bigEndianDefinition();
    void fieldSizes_data();
    void fieldSizes();
    void enhancedSpeedAndAltitude_data();
    void enhancedSpeedAndAltitude();
    void textFields_data();
    void textFields();
    void userProfileLeavesTimestamp();
    void messageLongerThan255Bytes();
    void makerMessages_data();
    void makerMessages();
    void manufacturerIsForgottenBetweenFiles();
    void recordLimit_data();
    void recordLimit();

private:
    int decode(const QByteArray &bytes, FitAnnouncements &seen);
    QString writeFile(const char *name, const QByteArray &bytes);

    // One temporary directory serves the whole test object; files written by writeFile share it
    // and replace earlier files of the same name.
    QTemporaryDir dir;
};

void TstZavFitDecoder::init()
{
    // Qt Test calls init before every test function, so every test stops here if the directory
    // could not be created.
    QVERIFY(dir.isValid());
}

QString TstZavFitDecoder::writeFile(const char *name, const QByteArray &bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    // Truncate matters because decode reuses the name "decode.fit": a shorter file must not keep
    // the tail of a longer one. If opening fails, the path is still returned and the decoder is
    // left to report the failure.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}

void TstZavFitDecoder::statuses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("order");

    // one is a definition plus one data message with power 100; oneRecord is what every row that
    // decodes it fully must announce.
    const QByteArray def = recordDefinition();
    const QByteArray one = def + recordData(0, 1, 100, 60);
    const QStringList oneRecord = {"record", "finished ok"};
    // Only the 14-byte header of a file whose data size counts the bytes of one, with nothing
    // after it.
    const QByteArray header = fitFile(one).left(14);

    // The rows returning 0 differ only in header layout or trailing bytes. The decoder reads the
    // data size plus the CRC and no further, so the three FF bytes are never looked at.
    QTest::newRow("valid file") << fitFile(one) << 0 << oneRecord;
    QTest::newRow("12-byte header") << fitFile(one, 12) << 0 << oneRecord;
    QTest::newRow("14-byte header, zero header CRC") << fitFile(one, 14, GoodCrc, 0, false) << 0 << oneRecord;
    QTest::newRow("16-byte header") << fitFile(one, 16) << 0 << oneRecord;
    QTest::newRow("bytes after the CRC are not read") << fitFile(one) + hex("FF FF FF") << 0 << oneRecord;
    QTest::newRow("definition only") << fitFile(def) << 0 << QStringList{"finished ok"};

    // Header problems all give status 4 and announce nothing: too few bytes, a header size of 11,
    // a cut header, a wrong signature, or a declared data size of zero.
    QTest::newRow("5-byte file") << fitFile(one).left(5) << 4 << QStringList();
    QTest::newRow("header size 11") << hex("0B") + fitFile(one).mid(1) << 4 << QStringList();
    QTest::newRow("header cut short") << fitFile(one).left(13) << 4 << QStringList();
    QTest::newRow("not .FIT") << QByteArray(fitFile(one)).replace(".FIT", ".FIX") << 4 << QStringList();
    // Built with NoCrc so the empty file carries no CRC. one is then appended after the header,
    // outside the declared data.
    QTest::newRow("data size 0") << fitFile(QByteArray(), 14, NoCrc) + one << 4 << QStringList();

    QTest::newRow("nothing after the header") << header << 10 << QStringList();
    // These rows set flags on the record header: 0x80 in front of a valid file, 0x10 added to a
    // definition's 0x40, and 0x20 on a data header whose local type 0 is defined. Each gives 7.
    QTest::newRow("compressed timestamp") << fitFile(hex("80") + one) << 7 << QStringList();
    QTest::newRow("reserved bit on a definition") << fitFile(recordDefinition(0x50)) << 7 << QStringList();
    QTest::newRow("developer flag on data") << fitFile(def + hex("20 00")) << 7 << QStringList();
    // Local type 3 was never defined, since def defines only type 0.
    QTest::newRow("data before definition") << fitFile(def + recordData(3, 1, 1, 1)) << 9 << QStringList();
    // Fifty fields give status 11 while forty-nine still decode, which fixes the field limit
    // between them.
    QTest::newRow("too many fields")
        << fitFile(definition(0x40, 20, QByteArray("99/1/02 ").repeated(50).constData())) << 11 << QStringList();
    QTest::newRow("49 fields are fine")
        << fitFile(definition(0x40, 20, QByteArray("99/1/02 ").repeated(49).constData())) << 0
        << QStringList{"finished ok"};
    // The record is announced before status 12, because the CRC is checked at the end; "finished
    // bad" takes the place of "finished ok".
    QTest::newRow("CRC mismatch") << fitFile(one, 14, BadCrc) << 12 << QStringList{"record", "finished bad"};

    // Without a CRC the file ends with the record. Chopping 2 bytes therefore cuts the last data
    // message, while the header still claims its full length.
    QTest::newRow("data message cut by the end of file")
        << fitFile(one, 14, NoCrc).chopped(2) << 8 << QStringList();
    // Both rows announce the record and then end with 15: all declared data is present, but the
    // two CRC bytes are not.
    QTest::newRow("file ends before the CRC") << fitFile(one, 14, NoCrc) << 15 << QStringList{"record"};
    QTest::newRow("one CRC byte") << fitFile(one, 14, OneCrcByte) << 15 << QStringList{"record"};
    // The header claims 8 more bytes than exist, so the decoder hits the end of file where it
    // expects another record header.
    QTest::newRow("file ends before its data size")
        << fitFile(one, 14, NoCrc, 8) << 13 << QStringList{"record"};
    // header still declares the size of one, but only 7 of the definition's bytes follow.
    QTest::newRow("definition cut by the end of file")
        << header + def.left(7) << 13 << QStringList();
    // Status 14 is for a message that starts inside the declared data but ends after it. Here the
    // data size ends three bytes before the record does, and in the next row one byte before the
    // definition does.
    QTest::newRow("record runs past the data size") << fitFile(one, 14, GoodCrc, -3) << 14 << QStringList();
    QTest::newRow("definition runs past the data size")
        << fitFile(def, 14, GoodCrc, -1) << 14 << QStringList();

    // The low four bits of the header choose the local type, so 0x46 with 6 and 0x4F with 15 must
    // pair up just as 0x40 with 0 does.
    QTest::newRow("local type 6") << fitFile(recordDefinition(0x46) + recordData(6, 1, 100, 60)) << 0
                                  << oneRecord;
    QTest::newRow("local type 15") << fitFile(recordDefinition(0x4F) + recordData(15, 1, 100, 60)) << 0
                                   << oneRecord;
    // One developer field of 3 bytes, stepped over in each data message.
    QTest::newRow("developer fields")
        << fitFile(recordDefinition(0x60) + hex("01 00 03 00") + recordData(0, 1, 100, 60) + hex("AA BB CC")
                   + recordData(0, 2, 200, 70) + hex("AA BB CC"))
        << 0 << QStringList{"record", "record", "finished ok"};
}

void TstZavFitDecoder::statuses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QStringList, order);
    FitAnnouncements seen;
    // Both the status and the announcement order are compared; order lists message names, then a
    // final "finished ok" or "finished bad".
    QCOMPARE(decode(bytes, seen), status);
    QCOMPARE(seen.order, order);
    // Every row's records carry power 100 or 200, so any other value means fields were read from
    // the wrong offset.
    for (const FIT_REC_MSG &record : seen.records)
        QVERIFY(record.power == 100 || record.power == 200);
}

int TstZavFitDecoder::decode(const QByteArray &bytes, FitAnnouncements &seen)
{
    // A fresh decoder for each call, so no definition or manufacturer carries over from an earlier
    // row.
    ZAVFitDecoder decoder;
    seen.watch(decoder);
    // The bytes go to the shared "decode.fit" first, because decodeFile takes a path.
    return decoder.decodeFile(writeFile("decode.fit", bytes));
}

void TstZavFitDecoder::missingFile()
{
    ZAVFitDecoder decoder;
    // A path that does not exist and a path to a directory both give 4, the same status as a
    // malformed header.
    QCOMPARE(decoder.decodeFile(dir.filePath("nothing-here.fit")), 4);
    QCOMPARE(decoder.decodeFile(dir.path()), 4);
}

void TstZavFitDecoder::roundTripOfEveryWrittenMessage()
{
    FIT_USER_PROF_MSG user;
    std::strcpy(user.friendlyName, "Eva");
    user.gender = 0;
    user.weight = 655;
    user.globalId[2] = 7;
    FIT_ZAV_COMMENT_MSG comment;
    std::strcpy(comment.text, "Stufentest");
    FIT_ZAV_WORKOUT_INFO_MSG info;
    info.kind = 2;
    std::strcpy(info.name, "Ramp \xc3\xa4");
    FIT_ZAV_WORKOUT_STEP_MSG step;
    step.power = 200;
    step.duration = 300;
    step.value = 15;
    std::strcpy(step.comment, "Step 1");
    FIT_SESSION_MSG session;
    session.startTime = 1000;
    session.avgTemperature = -3;
    session.thresholdPower = 250;
    FIT_ACTIVITY_MSG activity;
    activity.numSessions = 1;
    activity.event = 26;
    FIT_FIELD_LIST list;
    // Twelve field numbers, used for the record definition and for each record data message below.
    for (uint8_t n : {253, 0, 1, 2, 3, 4, 5, 6, 7, 13, 30, 31})
        fitFieldListAppend(&list, n);
    QList<FIT_REC_MSG> records;
    for (int i = 0; i < 5; ++i) {
        FIT_REC_MSG r;
        r.timestamp = 1000 + uint32_t(i);
        // The negative latitudes for i > 0 and the -4 temperature check that signed values survive
        // the round trip.
        r.positionLat = -123456 * i;
        r.positionLong = 654321;
        r.altitude = 2600;
        r.heartRate = uint8_t(120 + i);
        r.cadence = 90;
        r.speed = 8333;
        r.distance = 1000u * uint32_t(i);
        r.power = uint16_t(150 + i);
        r.temperature = -4;
        r.leftRightBalance = 50;
        r.gpsAccuracy = 3;
        records << r;
    }

    const QString path = dir.filePath("all.fit");
    ZAVFitEncoder encoder;
    // Each write returns 0 on success; the sums below check a definition and its data in one
    // comparison.
    QCOMPARE(encoder.openFile(path, 3, 3001, 0), 0);
    QCOMPARE(encoder.writeUserProfileDefinition(0) + encoder.writeUserProfileData(&user, 0), 0);
    QCOMPARE(encoder.writeZavCommentDefinition(1) + encoder.writeZavCommentData(&comment, 1), 0);
    QCOMPARE(encoder.writeRecordDefinition(&list, 2), 0);
    for (const FIT_REC_MSG &r : records)
        QCOMPARE(encoder.writeRecordData(&r, &list, 2), 0);
    // Local type 0 is defined again for workout info, then step, then activity. The decoder must
    // therefore use the latest definition of each local type.
    QCOMPARE(encoder.writeZavWorkoutInfoDefinition(0) + encoder.writeZavWorkoutInfoData(&info, 0), 0);
    QCOMPARE(encoder.writeZavWorkoutStepDefinition(0) + encoder.writeZavWorkoutStepData(&step, 0), 0);
    QCOMPARE(encoder.writeSessionDefinition(3) + encoder.writeSessionData(&session, 3), 0);
    QCOMPARE(encoder.writeActivityDefinition(0) + encoder.writeActivityData(&activity, 0), 0);
    QCOMPARE(encoder.finishFile(), 0);

    ZAVFitDecoder decoder;
    FitAnnouncements seen(decoder);
    QCOMPARE(decoder.decodeFile(path), 0);
    // Messages arrive in write order. file_id comes first although no write call above names it,
    // and "finished ok" follows once the CRC matches.
    QCOMPARE(seen.order, QStringList({"file_id", "user_profile", "comment", "record", "record", "record",
                                      "record", "record", "info", "step", "session", "activity",
                                      "finished ok"}));
    // Product 3001 and time 0 match openFile's last two arguments.
    QCOMPARE(seen.fileIds[0].manufacturer, uint16_t(6));
    QCOMPARE(seen.fileIds[0].product, uint16_t(3001));
    QCOMPARE(seen.fileIds[0].type, uint8_t(4));
    QCOMPARE(seen.fileIds[0].timeCreated, uint32_t(0));
    QVERIFY(sameFields(seen.userProfiles[0], user, FitMessageLayout::UserProfile));
    // Beyond sameFields, the name is compared as a C string, which shows it ends where "Eva" ends.
    QCOMPARE(QByteArray(seen.userProfiles[0].friendlyName), QByteArray("Eva"));
    QVERIFY(sameFields(seen.comments[0], comment, FitMessageLayout::ZavComment));
    for (int i = 0; i < records.size(); ++i)
        QVERIFY2(sameFields(seen.records[i], records[i], FitMessageLayout::Record), qPrintable(QString::number(i)));
    QCOMPARE(seen.records[4].positionLat, -123456 * 4);
    QVERIFY(sameFields(seen.infos[0], info, FitMessageLayout::ZavWorkoutInfo));
    QVERIFY(sameFields(seen.steps[0], step, FitMessageLayout::ZavWorkoutStep));
    QVERIFY(sameFields(seen.sessions[0], session, FitMessageLayout::Session));
    QCOMPARE(seen.sessions[0].avgTemperature, int8_t(-3));
    QVERIFY(sameFields(seen.activities[0], activity, FitMessageLayout::Activity));
}

void TstZavFitDecoder::crcErrorAfterEverythingAnnounced()
{
    const QString path = dir.filePath("flip.fit");
    FIT_FIELD_LIST list;
    // Timestamp, power and heart rate in that order, so each record's power sits three bytes
    // before that record's end.
    for (uint8_t n : {253, 7, 3})
        fitFieldListAppend(&list, n);
    ZAVFitEncoder encoder;
    QCOMPARE(encoder.openFile(path, 3, 3001, 0), 0);
    encoder.writeRecordDefinition(&list, 0);
    for (uint16_t power = 100; power < 110; ++power) {
        FIT_REC_MSG r;
        r.power = power;
        encoder.writeRecordData(&r, &list, 0);
    }
    QCOMPARE(encoder.finishFile(), 0);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The file ends with power (2 bytes), heart rate (1) and the CRC (2), so size - 5 is the low
    // byte of the last power; 109 fits in that byte.
    const int lastPower = bytes.size() - 2 - 3; // the last record's power, before its heart rate
    QCOMPARE(uint8_t(bytes.at(lastPower)), uint8_t(109));
    // Flipping bit 2 turns 109 into 105. The message structure stays valid, so only the CRC can
    // reveal the change.
    bytes[lastPower] = char(bytes.at(lastPower) ^ 0x04);
    // Writing the same number of bytes from offset 0 replaces the contents without changing the
    // file's length.
    file.seek(0);
    file.write(bytes);
    file.close();

    ZAVFitDecoder decoder;
    FitAnnouncements seen(decoder);
    QCOMPARE(decoder.decodeFile(path), 12);
    // All ten records, the altered one included, are announced before the CRC is compared; the run
    // then ends with exactly one "finished bad".
    QCOMPARE(seen.records.size(), 10);
    QCOMPARE(seen.records.last().power, uint16_t(109 ^ 0x04));
    QCOMPARE(seen.order.count("finished bad"), 1);
    QCOMPARE(seen.order.last(), QStringLiteral("finished bad"));
    QVERIFY(!seen.order.contains("finished ok"));
}

void TstZavFitDecoder::bigEndianDefinition()
{
    // Data header 0, then the fields in the definition's order, big-endian: timestamp 01 02 03 04,
    // power 01 23, heart rate 77.
    QByteArray data(1, '\0');
    appendInt(data, 0x01020304, 4, true);
    appendInt(data, 0x0123, 2, true);
    data.append(char(77));
    QByteArray lat;
    // -5 in four bytes is FF FF FF FB, and field 0 must come back as the signed value -5.
    appendInt(lat, uint32_t(-5), 4, true);
    const QByteArray bytes =
        fitFile(definition(0x40, 20, "253/4/86 7/2/84 3/1/02 0/4/85", true) + data + lat);
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    QCOMPARE(seen.records.size(), 1);
    QCOMPARE(seen.records[0].timestamp, uint32_t(0x01020304));
    QCOMPARE(seen.records[0].power, uint16_t(0x0123));
    QCOMPARE(seen.records[0].heartRate, uint8_t(77));
    QCOMPARE(seen.records[0].positionLat, -5);
}

void TstZavFitDecoder::fieldSizes_data()
{
    QTest::addColumn<QByteArray>("triples");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("altitude");
    QTest::addColumn<uint>("power");
    QTest::addColumn<uint>("heartRate");

    // Fields: altitude (2), power (7), heart rate (3), with sizes as declared.
    QTest::newRow("declared as the record holds them")
        << QByteArray("2/2/84 7/2/84 3/1/02") << hex("B8 0B 2C 01 96") << 3000u << 300u << 150u;
    // All four bytes B8 0B 00 00 are consumed without filling altitude, rather than being read as
    // 3000 from the first two. Power and heart rate still land correctly after them.
    QTest::newRow("altitude declared with 4 bytes keeps its default")
        << QByteArray("2/4/86 7/2/84 3/1/02") << hex("B8 0B 00 00 2C 01 96") << 0u << 300u << 150u;
    // The single power byte 0x2C is stepped over, not stored, and 0x96 still reaches heart rate.
    QTest::newRow("power declared with 1 byte keeps its default")
        << QByteArray("2/2/84 7/1/02 3/1/02") << hex("B8 0B 2C 96") << 3000u << 0u << 150u;
    // Four bytes of a two-byte type form an array: 2C 01 is the first element (300), and FF FF is
    // stepped over.
    QTest::newRow("array of uint16 gives its first element")
        << QByteArray("2/2/84 7/4/84 3/1/02") << hex("B8 0B 2C 01 FF FF 96") << 3000u << 300u << 150u;
    // Field 99 takes its three bytes 01 02 03 and field 42 of size 0 takes none. B8 0B, 2C 01 and
    // 96 therefore still decode as 3000, 300 and 150.
    QTest::newRow("unknown field skipped by its size")
        << QByteArray("2/2/84 99/3/02 7/2/84 42/0/02 3/1/02") << hex("B8 0B 01 02 03 2C 01 96")
        << 3000u << 300u << 150u;
    // A size-0 field owns no data bytes, so the data starts directly at power.
    QTest::newRow("empty field keeps its default")
        << QByteArray("2/0/84 7/2/84 3/1/02") << hex("2C 01 96") << 0u << 300u << 150u;
}

void TstZavFitDecoder::fieldSizes()
{
    QFETCH(QByteArray, triples);
    QFETCH(QByteArray, data);
    QFETCH(uint, altitude);
    QFETCH(uint, power);
    QFETCH(uint, heartRate);
    // A second record of known layout follows, to show nothing shifted.
    const QByteArray bytes = fitFile(definition(0x41, 20, triples.constData()) + hex("01") + data
                                     + recordDefinition() + recordData(0, 9, 99, 9));
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    // The tested layout is local type 1 with data header 01. The second record, on local type 0,
    // must read power 99, which shows the first message consumed exactly its declared bytes.
    QCOMPARE(seen.records.size(), 2);
    QCOMPARE(uint(seen.records[0].altitude), altitude);
    QCOMPARE(uint(seen.records[0].power), power);
    QCOMPARE(uint(seen.records[0].heartRate), heartRate);
    QCOMPARE(seen.records[1].power, uint16_t(99));
}

// Many current devices write only the 32-bit enhanced speed (73) and
// altitude (78) of a record, in the same units as the plain fields.
void TstZavFitDecoder::enhancedSpeedAndAltitude_data()
{
    QTest::addColumn<QByteArray>("triples");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<uint>("speed");
    QTest::addColumn<uint>("altitude");

    // 8D 20 00 00 is 8333 and 28 0A 00 00 is 2600, read little-endian from the two four-byte
    // fields.
    QTest::newRow("enhanced only")
        << QByteArray("73/4/86 78/4/86") << hex("8D 20 00 00 28 0A 00 00") << 8333u << 2600u;
    // Plain speed 88 13 (5000) and altitude B8 0B (3000) win, although one enhanced field comes
    // before them and one after.
    QTest::newRow("plain fields win, in any order")
        << QByteArray("73/4/86 6/2/84 2/2/84 78/4/86") << hex("8D 20 00 00 88 13 B8 0B 28 0A 00 00")
        << 5000u << 3000u;
    // 70 11 01 00 is 70000, above 65535, and FF FF FF FF is all ones; both come out as 0xFFFF.
    QTest::newRow("beyond 16 bits is no value")
        << QByteArray("73/4/86 78/4/86") << hex("70 11 01 00 FF FF FF FF") << 0xFFFFu << 0xFFFFu;
    // Enhanced speed declared with 2 bytes is skipped, leaving speed at 0, while enhanced altitude
    // behind it still reads 2600.
    QTest::newRow("enhanced with another size is not read")
        << QByteArray("73/2/84 78/4/86") << hex("8D 20 28 0A 00 00") << 0u << 2600u;
}

void TstZavFitDecoder::enhancedSpeedAndAltitude()
{
    QFETCH(QByteArray, triples);
    QFETCH(QByteArray, data);
    // Same framing as fieldSizes: local type 1 for the tested layout, then a known record whose
    // power 99 shows nothing shifted.
    const QByteArray bytes = fitFile(definition(0x41, 20, triples.constData()) + hex("01") + data
                                     + recordDefinition() + recordData(0, 9, 99, 9));
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    QCOMPARE(seen.records.size(), 2);
    QTEST(uint(seen.records[0].speed), "speed");
    QTEST(uint(seen.records[0].altitude), "altitude");
    QCOMPARE(seen.records[1].power, uint16_t(99));
}

void TstZavFitDecoder::textFields_data()
{
    QTest::addColumn<int>("declaredSize");
    QTest::addColumn<QByteArray>("expectedName");
    // 120 letters made of repeated "abcdefghij"; the slot builds the same string, so every
    // expected name is a prefix of it.
    const QByteArray letters = QByteArray("abcdefghij").repeated(12);
    // The decoded name is a 100-byte buffer: longer text is cut at 100 bytes, and shorter text is
    // followed by zero bytes.
    QTest::newRow("120 bytes fill the 100-byte name") << 120 << letters.left(100);
    QTest::newRow("10 bytes leave the rest zero") << 10 << letters.left(10).leftJustified(100, '\0');
    QTest::newRow("100 bytes exactly") << 100 << letters.left(100);
}

void TstZavFitDecoder::textFields()
{
    QFETCH(int, declaredSize);
    QFETCH(QByteArray, expectedName);
    const QByteArray letters = QByteArray("abcdefghij").repeated(12);
    // Field 1 carries the text at the row's size, and field 0 carries one byte of kind.
    const QByteArray triples = "1/" + QByteArray::number(declaredSize) + "/07 0/1/00";
    QByteArray data(1, '\0');
    data.append(letters.left(declaredSize)).append(char(2));
    // Global 0xFF12 is decoded as workout info here because fileIdOf(6) comes first, as
    // makerMessages also requires.
    const QByteArray bytes = fitFile(fileIdOf(6) + definition(0x40, 0xFF12, triples.constData()) + data);
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    QCOMPARE(seen.infos.size(), 1);
    QCOMPARE(QByteArray(seen.infos[0].name, 100), expectedName);
    QCOMPARE(seen.infos[0].kind, uint8_t(2));
    // No field 253 is declared, so the timestamp stays at 0xFFFFFFFF.
    QCOMPARE(seen.infos[0].timestamp, uint32_t(0xFFFFFFFF));
}

void TstZavFitDecoder::userProfileLeavesTimestamp()
{
    // Data for local type 1: timestamp 12345 for field 253, then gender 1.
    QByteArray data(1, '\x01');
    appendInt(data, 12345, 4);
    data.append(char(1));
    // A maker step without field 3 keeps value at its default, not 0.
    QByteArray step(1, '\0');
    appendInt(step, 250, 2);
    // step.replace turns the zero header byte into 02, matching the definition for local type 2
    // (0x42).
    const QByteArray bytes = fitFile(fileIdOf(6) + definition(0x41, 3, "253/4/86 1/1/00") + data
                                     + definition(0x42, 0xFF11, "0/2/84") + step.replace(0, 1, "\x02"));
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    QCOMPARE(seen.userProfiles.size(), 1);
    // Field 253 is present in the data, yet the profile's timestamp stays 0; weight, absent from
    // the definition, stays 0xFFFF.
    QCOMPARE(seen.userProfiles[0].timestamp, uint32_t(0));
    QCOMPARE(seen.userProfiles[0].gender, uint8_t(1));
    QCOMPARE(seen.userProfiles[0].weight, uint16_t(0xFFFF));
    QCOMPARE(seen.steps.size(), 1);
    QCOMPARE(seen.steps[0].power, uint16_t(250));
    QCOMPARE(seen.steps[0].value, uint16_t(0xFFFF));
}

void TstZavFitDecoder::messageLongerThan255Bytes()
{
    // 200 + 100 + 1 bytes: the length must not wrap, and no byte of this
    // message may leak into the next.
    QByteArray data(1, '\0');
    // Field 1's 200 bytes go to the 100-byte name, which keeps the first 100. Field 77's 100 bytes
    // are stepped over, and the last byte is kind.
    data.append(QByteArray(200, 'n')).append(QByteArray(100, 'x')).append(char(2));
    // data.replace sets the header to 01 for local type 1, and recordDefinition then uses local
    // type 0, so the two definitions do not replace each other.
    const QByteArray bytes = fitFile(fileIdOf(6) + definition(0x41, 0xFF12, "1/200/07 77/100/0D 0/1/00")
                                     + data.replace(0, 1, "\x01") + recordDefinition() + recordData(0, 5, 100, 50));
    FitAnnouncements seen;
    QCOMPARE(decode(bytes, seen), 0);
    QCOMPARE(seen.infos.size(), 1);
    QCOMPARE(QByteArray(seen.infos[0].name, 100), QByteArray(100, 'n'));
    QCOMPARE(seen.infos[0].kind, uint8_t(2));
    QCOMPARE(seen.records.size(), 1);
    QCOMPARE(seen.records[0].power, uint16_t(100));
}

void TstZavFitDecoder::makerMessages_data()
{
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<int>("steps");

    // Local type 3 with fields 0 and 5. The data 03 FA 00 2C 01 then gives power 250 and duration
    // 300.
    QByteArray stepDefinition = definition(0x43, 0xFF11, "0/2/84 5/2/84");
    const QByteArray step = stepDefinition + hex("03 FA 00 2C 01");
    const QByteArray record = recordDefinition() + recordData(0, 1, 100, 60);
    // Global 0xFF11 is decoded as a workout step only after a file_id with manufacturer 6.
    // Otherwise the step is passed over, and the record that follows is still decoded.
    QTest::newRow("after the maker's file_id") << fileIdOf(6) + step + record << 1;
    QTest::newRow("no file_id") << step + record << 0;
    QTest::newRow("another maker's file_id") << fileIdOf(1) + step + record << 0;
    QTest::newRow("file_id after the step") << step + fileIdOf(6) + record << 0;
    // Header 00 and then manufacturer 06 declared as one byte: a manufacturer of this size is not
    // taken, so the step is not decoded.
    QTest::newRow("manufacturer of the wrong size is not taken")
        << definition(0x40, 0, "1/1/02") + hex("00 06") + step + record << 0;
    // The second step data reuses local type 3's definition. The file_id of manufacturer 1 before
    // it stops it from decoding, so only the first step counts.
    QTest::newRow("a later file_id of another maker ends it")
        << fileIdOf(6) + step + fileIdOf(1) + hex("03 FA 00 2C 01") + record << 1;
}

void TstZavFitDecoder::makerMessages()
{
    QFETCH(QByteArray, records);
    QFETCH(int, steps);
    FitAnnouncements seen;
    QCOMPARE(decode(fitFile(records), seen), 0);
    QCOMPARE(seen.steps.size(), steps);
    if (steps > 0) {
        // Values are checked only for rows where a step is expected.
        QCOMPARE(seen.steps[0].power, uint16_t(250));
        QCOMPARE(seen.steps[0].duration, uint16_t(300));
    }
    QCOMPARE(seen.records.size(), 1); // decoding went on after what it passed over
}

void TstZavFitDecoder::manufacturerIsForgottenBetweenFiles()
{
    const QByteArray step = definition(0x43, 0xFF11, "0/2/84") + hex("03 FA 00");
    ZAVFitDecoder decoder;
    FitAnnouncements seen(decoder);
    // One decoder decodes both files. If the manufacturer from maker.fit carried over, the step in
    // anonymous.fit would be counted as well.
    QCOMPARE(decoder.decodeFile(writeFile("maker.fit", fitFile(fileIdOf(6) + step))), 0);
    QCOMPARE(decoder.decodeFile(writeFile("anonymous.fit", fitFile(step))), 0);
    QCOMPARE(seen.steps.size(), 1);
}

void TstZavFitDecoder::recordLimit_data()
{
    QTest::addColumn<int>("dataMessages");
    QTest::addColumn<bool>("redefined"); // a definition before every message, as the SDK may write
    QTest::addColumn<int>("status");
    // Only data messages count: a day at 10 Hz is 864000 of them.
    QTest::newRow("exactly the limit") << ZAVFitDecoder::kMaxRecords << false << 0;
    QTest::newRow("one more") << ZAVFitDecoder::kMaxRecords + 1 << false << 16;
    QTest::newRow("redefined before every record") << 150000 << true << 0;
}

void TstZavFitDecoder::recordLimit()
{
    QFETCH(int, dataMessages);
    QFETCH(bool, redefined);
    QFETCH(int, status);
    // A definition with no fields, so each data message is the single header byte 00.
    const QByteArray emptyDefinition = definition(0x40, 20, "");
    // Redefined rows repeat a definition plus one data byte; the other form has one definition
    // followed by dataMessages zero bytes.
    const QByteArray records = redefined ? (emptyDefinition + QByteArray(1, '\0')).repeated(dataMessages)
                                         : emptyDefinition + QByteArray(dataMessages, '\0');
    ZAVFitDecoder decoder;
    int announced = 0;
    // Counts sig_fitRecordMsg emissions. The lambda holds announced by reference, and the
    // connection ends with decoder.
    connect(&decoder, &ZAVFitDecoder::sig_fitRecordMsg, [&announced](FIT_REC_MSG) { ++announced; });
    QCOMPARE(decoder.decodeFile(writeFile("many.fit", fitFile(records))), status);
    // Over the limit, exactly kMaxRecords records are announced: status 16 comes after those, and
    // the extra message is not announced.
    QCOMPARE(announced, std::min(dataMessages, ZAVFitDecoder::kMaxRecords));
}

ZAV_TEST_MAIN(TstZavFitDecoder)
#include "tst_zavfitdecoder.moc"
