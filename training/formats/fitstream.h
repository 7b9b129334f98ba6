#pragma once

#include <QObject>
#include <cstdint>
#include <cstring>

// Bounded cursor over a byte buffer owned by the caller. Reads past the end
// give 0 and writes past the end are dropped, so a reader or writer never
// touches memory outside the buffer; callers detect truncation by comparing
// byte counts. Shared by the FIT and the binary activity codecs.
class FITStream : public QObject
{
    Q_OBJECT

public:
    FITStream(uint8_t *buffer, int32_t size, bool bigEndian);

    // Points the stream at another buffer and rewinds both positions.
    void setBuffer(uint8_t *buffer, int32_t size);
    void setBigEndian(bool bigEndian) { this->bigEndian = bigEndian; }
    bool isBigEndian() const { return bigEndian; }
    int32_t size() const { return streamSize; }

    uint8_t readUInt8();
    uint16_t readUInt16();
    uint32_t readUInt32();
    // Copies count bytes to target; nothing is copied when fewer remain.
    bool readBytes(uint8_t *target, int32_t count);
    // Moves the read position forward by count, at most to the end.
    void skip(int32_t count);

    void writeUInt8(uint32_t value);
    void writeUInt16(uint32_t value);
    void writeInt16(int32_t value) { writeUInt16(uint32_t(value)); }
    void writeUInt32(uint32_t value);
    void writeInt32(int32_t value) { writeUInt32(uint32_t(value)); }
    // Stores count bytes, or nothing when they do not all fit.
    void writeBytes(const uint8_t *source, int32_t count);

    void setReadPosition(uint32_t position);
    void setWritePosition(uint32_t position);
    int32_t readPosition() const { return readPos; }
    int32_t writePosition() const { return writePos; }

private:
    bool canRead(int32_t count) const { return count >= 0 && streamSize - readPos >= count; }
    bool canWrite(int32_t count) const { return count >= 0 && streamSize - writePos >= count; }

    uint8_t *buffer = nullptr;
    int32_t readPos = 0;
    int32_t writePos = 0;
    bool bigEndian = false;
    int32_t streamSize = 0;
};

inline uint8_t FITStream::readUInt8()
{
    if (!canRead(1))
        return 0;
    return buffer[readPos++];
}

inline uint16_t FITStream::readUInt16()
{
    if (!canRead(2))
        return 0;
    const uint8_t *p = buffer + readPos;
    readPos += 2;
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

inline uint32_t FITStream::readUInt32()
{
    if (!canRead(4))
        return 0;
    const uint8_t *p = buffer + readPos;
    readPos += 4;
    if (bigEndian)
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

inline bool FITStream::readBytes(uint8_t *target, int32_t count)
{
    if (!canRead(count))
        return false;
    if (count > 0)
        std::memcpy(target, buffer + readPos, size_t(count));
    readPos += count;
    return true;
}

inline void FITStream::skip(int32_t count)
{
    if (count <= 0)
        return;
    readPos = canRead(count) ? readPos + count : streamSize;
}

inline void FITStream::writeUInt8(uint32_t value)
{
    if (!canWrite(1))
        return;
    buffer[writePos++] = uint8_t(value);
}

inline void FITStream::writeUInt16(uint32_t value)
{
    if (!canWrite(2))
        return;
    uint8_t *p = buffer + writePos;
    writePos += 2;
    p[bigEndian ? 0 : 1] = uint8_t(value >> 8);
    p[bigEndian ? 1 : 0] = uint8_t(value);
}

inline void FITStream::writeUInt32(uint32_t value)
{
    if (!canWrite(4))
        return;
    uint8_t *p = buffer + writePos;
    writePos += 4;
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = uint8_t(value >> (8 * i));
        p[bigEndian ? 3 - i : i] = byte;
    }
}

inline void FITStream::writeBytes(const uint8_t *source, int32_t count)
{
    if (!canWrite(count))
        return;
    if (count > 0)
        std::memcpy(buffer + writePos, source, size_t(count));
    writePos += count;
}
