#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// Every integer on the ergometer's wire is big-endian. Readers take the
// offset of the first byte; callers have checked the payload's length.
inline uint16_t readU16(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint16>(bytes.constData() + offset);
}

inline uint32_t readU32(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

inline void appendU16(QByteArray &bytes, uint16_t value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

inline void appendU32(QByteArray &bytes, uint32_t value)
{
    appendU16(bytes, uint16_t(value >> 16));
    appendU16(bytes, uint16_t(value & 0xFFFF));
}
