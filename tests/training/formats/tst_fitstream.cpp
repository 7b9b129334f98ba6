/*
 * Checks the FIT CRC-16 helpers and FITStream, which reads and writes integers over a caller's
 * buffer through separate read and write positions. fitCrc16 over a whole range must equal
 * fitCrc16Byte fed one byte at a time, from any starting value. The stream rows pin both byte
 * orders and the bounds rules: a read or write that does not fit yields 0 or is dropped without
 * moving its position, position setters refuse values not below the size, and setBuffer resets
 * both positions.
 */
#include "training/formats/fitcrc.h"
#include "training/formats/fitstream.h"
#include "tests/support/testmain.h"

#include <QRandomGenerator>

namespace {
// Spaces are stripped first so rows can group bytes for reading, as in "0E 10 4C".
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

uint16_t crcOf(const QByteArray &bytes)
{
    return fitCrc16(0, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}
} // namespace

class TstFitStream : public QObject
{
    Q_OBJECT

private slots:
    void crcVectors_data();
    void crcVectors();
    void crcBulkMatchesByteByByte();
    void reads_data();
    void reads();
    void readPastEndKeepsPosition();
    void writes_data();
    void writes();
    void writePastEndIsDropped();
    void positionsStayInsideSize();
};

void TstFitStream::crcVectors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("crc");
    QTest::newRow("check string") << QByteArray("123456789") << 0xBB3D;
    QTest::newRow("file header") << hex("0E 10 4C 04 28 00 00 00 2E 46 49 54") << 0x1090;
    QTest::newRow("nothing") << QByteArray() << 0;
    // A header followed by its own CRC leaves the running CRC at 0, which is
    // why a file CRC over header and records equals one over records alone.
    QTest::newRow("header with its CRC") << hex("0E 10 4C 04 28 00 00 00 2E 46 49 54 90 10") << 0;
}

void TstFitStream::crcVectors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, crc);
    QCOMPARE(crcOf(bytes), uint16_t(crc));
    // The same bytes fed one at a time must reach the same CRC as the bulk call.
    uint16_t byteWise = 0;
    for (char c : bytes)
        byteWise = fitCrc16Byte(byteWise, uint8_t(c));
    QCOMPARE(byteWise, uint16_t(crc));
    // An empty range returns the starting CRC unchanged, even from a null pointer.
    QCOMPARE(fitCrc16(0x1234, nullptr, 0), uint16_t(0x1234));
}

void TstFitStream::crcBulkMatchesByteByByte()
{
    // One call covers more than 255 bytes and may start from any crc.
    QByteArray bytes(70000, Qt::Uninitialized);
    QRandomGenerator random(42);
    for (char &c : bytes)
        c = char(random.bounded(256));
    uint16_t byteWise = 0xA5A5;
    for (char c : bytes)
        byteWise = fitCrc16Byte(byteWise, uint8_t(c));
    QCOMPARE(fitCrc16(0xA5A5, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())),
             byteWise);
}

void TstFitStream::reads_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<uint>("u8");
    QTest::addColumn<uint>("u16");
    QTest::addColumn<uint>("u32");
    // From bytes 1..7 in little-endian order, the u16 takes bytes 2,3 as 0x0302 and the u32 takes
    // 4..7 as 0x07060504.
    QTest::newRow("little-endian") << false << 0x01u << 0x0302u << 0x07060504u;
    QTest::newRow("big-endian") << true << 0x01u << 0x0203u << 0x04050607u;
}

void TstFitStream::reads()
{
    QFETCH(bool, bigEndian);
    QFETCH(uint, u8);
    QFETCH(uint, u16);
    QFETCH(uint, u32);
    uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    FITStream stream(bytes, sizeof bytes, bigEndian);
    QCOMPARE(uint(stream.readUInt8()), u8);
    QCOMPARE(uint(stream.readUInt16()), u16);
    QCOMPARE(uint(stream.readUInt32()), u32);
    QCOMPARE(stream.readPosition(), 7);
    // All 7 bytes are consumed, so this read finds nothing and yields 0.
    QCOMPARE(uint(stream.readUInt8()), 0u);
}

void TstFitStream::readPastEndKeepsPosition()
{
    uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55};
    FITStream stream(bytes, 5, false);
    stream.setReadPosition(4);
    // At position 4 of 5 only one byte is left, so the 16- and 32-bit reads yield 0 without
    // moving, and the 8-bit read still gets 0x55.
    QCOMPARE(stream.readUInt16(), uint16_t(0));
    QCOMPARE(stream.readUInt32(), uint32_t(0));
    QCOMPARE(stream.readPosition(), 4);
    QCOMPARE(stream.readUInt8(), uint8_t(0x55));

    uint8_t target[4] = {9, 9, 9, 9};
    stream.setReadPosition(2);
    // From 2, only 3 of the 4 bytes are left, so readBytes fails and copies nothing into target.
    QVERIFY(!stream.readBytes(target, 4));
    QCOMPARE(target[0], uint8_t(9));
    // skip stops at the size, 5, rather than running past it.
    stream.skip(100);
    QCOMPARE(stream.readPosition(), 5);
}

void TstFitStream::writes_data()
{
    QTest::addColumn<bool>("bigEndian");
    QTest::addColumn<QByteArray>("expected");
    // -2 is 0xFFFE as 16 bits and 0xFFFFFFFE as 32 bits, laid out in the chosen byte order.
    QTest::newRow("little-endian") << false << hex("AB 34 12 FE FF 78 56 34 12 FE FF FF FF");
    QTest::newRow("big-endian") << true << hex("AB 12 34 FF FE 12 34 56 78 FF FF FF FE");
}

void TstFitStream::writes()
{
    QFETCH(bool, bigEndian);
    QFETCH(QByteArray, expected);
    uint8_t bytes[13] = {};
    FITStream stream(bytes, sizeof bytes, bigEndian);
    stream.writeUInt8(0x1AB); // only the low 8 bits
    stream.writeUInt16(0x1234);
    stream.writeInt16(-2);
    stream.writeUInt32(0x12345678);
    stream.writeInt32(-2);
    QCOMPARE(stream.writePosition(), 13);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(bytes), 13), expected);
}

void TstFitStream::writePastEndIsDropped()
{
    uint8_t bytes[256] = {};
    // The array has 256 bytes but the stream is told 254, so the last two must stay untouched.
    FITStream stream(bytes, 254, false);
    for (int i = 0; i < 253; ++i)
        stream.writeUInt8(0xAA);
    stream.writeUInt8(0x01);
    QCOMPARE(stream.writePosition(), 254);
    // With the write position at the size, none of these fit and each one is dropped whole.
    stream.writeUInt16(0xBBBB);
    stream.writeUInt32(0xCCCCCCCC);
    const uint8_t more[2] = {1, 2};
    stream.writeBytes(more, 2);
    QCOMPARE(stream.writePosition(), 254);
    QCOMPARE(bytes[253], uint8_t(0x01));
    QCOMPARE(bytes[254], uint8_t(0));
    QCOMPARE(bytes[255], uint8_t(0));
}

void TstFitStream::positionsStayInsideSize()
{
    uint8_t bytes[8] = {};
    FITStream stream(bytes, 8, false);
    stream.setWritePosition(7);
    QCOMPARE(stream.writePosition(), 7);
    stream.setWritePosition(8);
    QCOMPARE(stream.writePosition(), 7);
    stream.setReadPosition(3);
    stream.setReadPosition(0xFFFFFFFF);
    QCOMPARE(stream.readPosition(), 3);

    uint8_t other[2] = {0x34, 0x12};
    // Switching buffers sets both positions back to 0, and {0x34, 0x12} then reads little-endian
    // as 0x1234.
    stream.setBuffer(other, 2);
    QCOMPARE(stream.readPosition(), 0);
    QCOMPARE(stream.writePosition(), 0);
    QCOMPARE(stream.readUInt16(), uint16_t(0x1234));
}

ZAV_TEST_MAIN(TstFitStream)
#include "tst_fitstream.moc"
