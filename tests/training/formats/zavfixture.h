/*
 * Builds the expected file bytes piece by piece for the encoder tests. The header, marker, block,
 * calibration, record-count and record builders each return one field group, and tests concatenate
 * them in file order. Every integer goes through appendInt, low byte first. The version character
 * chooses the width of indexes and counts and which fields a piece has.
 */
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

// Hand-built pieces of binary activity files, little-endian as stored.
namespace ZavFixture {

inline void appendInt(QByteArray &bytes, uint32_t value, int width)
{
    // Writes the low width bytes of value, lowest first, and drops the rest: 0x1234 with width 2
    // gives 34 12, and with width 1 just 34.
    for (int i = 0; i < width; ++i)
        bytes.append(char(value >> (8 * i)));
}

inline int indexWidth(char version)
{
    // Version 9 widens indexes and counts to 4 bytes; every other version uses 2, which is why
    // version 7 cannot hold 70000.
    return version == '9' ? 4 : 2;
}

inline QByteArray header(char version, uint16_t blocks, uint16_t markersMinus1,
                         const QByteArray &comment = QByteArray("ERGOTEST: \0Ramp", 15),
                         uint8_t commentLength = 15, uint8_t numerator = 1, uint8_t denominator = 10,
                         uint16_t date = 52000)
{
    // The header is always 86 bytes: 3 magic, 1 version, 2 date, 2 wheel circumference, numerator
    // and denominator, 2 block count, 2 marker count less one, a fixed 6, the comment length, and
    // a 70-byte comment.
    QByteArray bytes("ZAV");
    bytes.append(version);
    appendInt(bytes, date, 2);
    appendInt(bytes, 0, 2); // wheel circumference
    bytes.append(char(numerator)).append(char(denominator));
    appendInt(bytes, blocks, 2);
    appendInt(bytes, markersMinus1, 2);
    bytes.append(char(6)).append(char(commentLength));
    // The comment is cut, or padded with NULs, to exactly 70 bytes.
    bytes.append(comment.left(70).leftJustified(70, '\0'));
    return bytes;
}

inline QByteArray marker(char version, const QByteArray &comment, uint8_t active, uint32_t first,
                         uint32_t last, const std::array<uint16_t, 5> &values = {})
{
    // Characters compare in ASCII order, so '5' gets a 3-byte comment field and '6' onwards gets
    // 255 bytes.
    const int commentSize = version < '6' ? 3 : 255;
    QByteArray bytes = comment.left(commentSize).leftJustified(commentSize, '\0');
    bytes.append(char(active));
    appendInt(bytes, first, indexWidth(version));
    appendInt(bytes, last, indexWidth(version));
    // The default values array holds five zeros, so every marker ends with ten value bytes.
    for (uint16_t value : values)
        appendInt(bytes, value, 2);
    return bytes;
}

inline QByteArray block(char version, uint32_t hundredths, uint32_t count)
{
    QByteArray bytes;
    appendInt(bytes, hundredths, 4);
    appendInt(bytes, count, indexWidth(version));
    return bytes;
}

inline QByteArray calibration(uint16_t zeroOffset = 488, uint16_t slope = 7242)
{
    QByteArray bytes;
    appendInt(bytes, zeroOffset, 2);
    appendInt(bytes, slope, 2);
    return bytes;
}

inline QByteArray dataCount(char version, uint32_t count)
{
    QByteArray bytes;
    appendInt(bytes, count, indexWidth(version));
    // A single zero byte always follows the count.
    bytes.append('\0');
    return bytes;
}

// A version 7 record; version 9 adds the stored position.
inline QByteArray record(char version, uint16_t power, uint8_t cadence, uint8_t heartRate, int32_t speed,
                         int32_t altitude, int16_t temperatureTenths, int32_t latitude = 0,
                         int32_t longitude = 0)
{
    QByteArray bytes;
    appendInt(bytes, power, 2);
    bytes.append(char(cadence)).append(char(heartRate));
    appendInt(bytes, uint32_t(speed), 4);
    appendInt(bytes, uint32_t(altitude), 4);
    // Casting through uint16_t keeps the two's-complement bits of a negative temperature: -35
    // tenths is written as dd ff.
    appendInt(bytes, uint32_t(uint16_t(temperatureTenths)), 2);
    // A version 7 record is 14 bytes; version 9 adds 8 bytes of latitude and longitude.
    if (version == '9') {
        appendInt(bytes, uint32_t(latitude), 4);
        appendInt(bytes, uint32_t(longitude), 4);
    }
    return bytes;
}

// A version 5 or 6 record: speed value (11 bits), power (12 bits), cadence
// and heart rate in five bytes.
inline QByteArray packedRecord(uint16_t speedValue, uint16_t power, uint8_t cadence, uint8_t heartRate)
{
    QByteArray bytes;
    // Example with speed value 0x2AB and power 0x123: the first byte is the low 7 bits of speed,
    // 0x2B. The second byte puts speed bits 7 to 10 in its high nibble and power's low nibble
    // below them, giving 0x53. The third byte holds power bits 4 to 11, 0x12. Bit 7 of the first
    // byte is always clear.
    bytes.append(char(speedValue & 0x7F));
    bytes.append(char(((speedValue >> 3) & 0xF0) | (power & 0x0F)));
    bytes.append(char(power >> 4));
    bytes.append(char(cadence)).append(char(heartRate));
    return bytes;
}

} // namespace ZavFixture
