/*
 * Construction and positioning of the bounded stream: a negative size clamps to 0, and a position
 * at or past the end is ignored, not clamped, so both cursors stay inside the buffer.
 */
#include "training/formats/fitstream.h"

FITStream::FITStream(uint8_t *buffer, int32_t size, bool bigEndian)
    : buffer(buffer), bigEndian(bigEndian), streamSize(size < 0 ? 0 : size)
{
}

void FITStream::setBuffer(uint8_t *buffer, int32_t size)
{
    this->buffer = buffer;
    streamSize = size < 0 ? 0 : size;
    readPos = 0;
    writePos = 0;
}

void FITStream::setReadPosition(uint32_t position)
{
    if (position < uint32_t(streamSize))
        readPos = int32_t(position);
}

void FITStream::setWritePosition(uint32_t position)
{
    if (position < uint32_t(streamSize))
        writePos = int32_t(position);
}
