/*
 * Writes an activity file as a series of pieces: each public write method stages its fields into
 * the fixed staging buffer through the stream, and writeStaged hands exactly the staged bytes to
 * the file and rewinds the buffer for the next piece. The header passed to writeHeader is kept,
 * and its versionNumber then decides whether indexes and counts take two or four bytes, how long a
 * marker comment is, and whether records carry a position. Calls are expected in the order open,
 * header, markers, blocks, calibration, data, close.
 */
#include "training/formats/zavzavencoder.h"

#include "training/clamp.h"
#include "training/formats/zavzavdecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

namespace {
// Written in place of any header field at that position, whatever the header passed in holds.
constexpr uint8_t kReservedHeaderByte = 6;
} // namespace

ZAVZavEncoder::ZAVZavEncoder()
    : stream(staging, kStagingSize, false)
{
}

bool ZAVZavEncoder::fitsIndex(int versionNumber, uint64_t value)
{
    // Four-byte versions take up to 0xFFFFFFFF; the others take up to 0xFFFF, so 70000 records fit
    // version 9 only if its index size is 4.
    return value <= (ZAVZavDecoder::indexSize(versionNumber) == 4 ? 0xFFFFFFFFu : 0xFFFFu);
}

int ZAVZavEncoder::open(const QString &path)
{
    if (file.isOpen())
        file.close();
    // Forgets the previous file's header and fault, so an index check before writeHeader uses a
    // default-built header.
    header = ZAV_FILE_HEADER_MSG();
    writeFault.clear();
    file.setFileName(path);
    // Truncated, so that a shorter file never keeps the tail of an older one.
    return file.open(QIODevice::ReadWrite | QIODevice::Truncate) ? StatusOk : StatusOpenFailed;
}

int ZAVZavEncoder::writeStaged()
{
    const qint64 count = stream.writePosition();
    // Cleared so that noteWriteFault can tell whether this write set a system error.
    errno = 0;
    const bool whole = file.write(reinterpret_cast<const char *>(staging), count) == count;
    if (!whole)
        noteWriteFault();
    // Rewinds the staging buffer even after a failed write, so the next piece starts at its first
    // byte.
    stream.setBuffer(staging, kStagingSize);
    return whole ? StatusOk : StatusShortWrite;
}

// A write the disk took only in part leaves Qt without a reason; the
// system's error of the write that then failed still names it (a full disk).
void ZAVZavEncoder::noteWriteFault()
{
    writeFault = errno != 0 ? qt_error_string(errno) : file.errorString();
}

void ZAVZavEncoder::stageIndex(uint32_t value)
{
    if (ZAVZavDecoder::indexSize(header.versionNumber) == 4)
        stream.writeUInt32(value);
    else
        stream.writeUInt16(value);
}

int ZAVZavEncoder::writeHeader(const ZAV_FILE_HEADER_MSG &header)
{
    this->header = header;
    stream.setBuffer(staging, kStagingSize);
    stream.writeBytes(reinterpret_cast<const uint8_t *>(header.magic), 3);
    stream.writeUInt8(uint8_t(header.version));
    stream.writeUInt16(header.date);
    stream.writeUInt16(header.wheelCircumference);
    stream.writeUInt8(header.intervalNumerator);
    stream.writeUInt8(header.intervalDenominator);
    stream.writeUInt16(header.blockCount);
    stream.writeUInt16(header.markerCountMinus1);
    stream.writeUInt8(kReservedHeaderByte);
    stream.writeUInt8(header.commentLength);
    stream.writeBytes(reinterpret_cast<const uint8_t *>(header.comment), ZAVZavDecoder::kCommentSize);
    return writeStaged();
}

int ZAVZavEncoder::writeMarker(const ZAV_FILE_MARKER_MSG &marker)
{
    if (!fitsIndex(header.versionNumber, marker.firstIndex)
        || !fitsIndex(header.versionNumber, marker.lastIndex))
        return StatusDoesNotFit;
    stream.setBuffer(staging, kStagingSize);
    stream.writeBytes(reinterpret_cast<const uint8_t *>(marker.comment),
                      ZAVZavDecoder::markerCommentSize(header.versionNumber));
    // The comment goes out as its own piece before the rest of the marker is staged.
    int status = writeStaged();
    if (status != StatusOk)
        return status;
    stream.writeUInt8(marker.active);
    stageIndex(marker.firstIndex);
    stageIndex(marker.lastIndex);
    for (uint16_t value : marker.values)
        stream.writeUInt16(value);
    return writeStaged();
}

int ZAVZavEncoder::writeBlock(uint32_t startTimeMs, uint32_t recordCount)
{
    if (!fitsIndex(header.versionNumber, recordCount))
        return StatusDoesNotFit;
    stream.setBuffer(staging, kStagingSize);
    // Stored in hundredths of a second: 12345 ms becomes 1234, dropping the last millisecond
    // digit.
    stream.writeUInt32(startTimeMs / 10);
    stageIndex(recordCount);
    return writeStaged();
}

int ZAVZavEncoder::writeCalibration(uint16_t zeroOffset, uint16_t slope)
{
    stream.setBuffer(staging, kStagingSize);
    stream.writeUInt16(zeroOffset);
    stream.writeUInt16(slope);
    return writeStaged();
}

void ZAVZavEncoder::stageRecord(const ZAV_FILE_BLOCK_MSG &record)
{
    // Values beyond a field are held at its maximum: a power of 70000 is written as 65535.
    stream.writeUInt16(std::min<uint32_t>(record.power, 0xFFFF));
    stream.writeUInt8(std::min<uint32_t>(record.cadence, 0xFF));
    stream.writeUInt8(std::min<uint32_t>(record.heartRate, 0xFF));
    stream.writeInt32(record.speed);
    stream.writeInt32(roundedTo<int32_t>(record.altitude));
    // Temperature is written in tenths of a degree: 21.37 is scaled to 213.7 before it is
    // converted.
    stream.writeInt16(roundedTo<int16_t>(record.temperature * 10.0));
    if (header.versionNumber == 9) {
        // Only version 9 records carry a position, as degrees divided by 180 and scaled by
        // kZavPositionScale.
        stream.writeInt32(roundedTo<int32_t>(record.latitude / 180.0 * kZavPositionScale));
        stream.writeInt32(roundedTo<int32_t>(record.longitude / 180.0 * kZavPositionScale));
    }
}

int ZAVZavEncoder::writeData(const QList<ZAV_FILE_BLOCK_MSG> &records)
{
    // The five-byte records of versions 5 and 6 are read, never written.
    if (header.versionNumber < 7 || !fitsIndex(header.versionNumber, uint64_t(records.size())))
        return StatusDoesNotFit;
    stream.setBuffer(staging, kStagingSize);
    // The record count is followed by one zero byte, all written as one piece before any record.
    stageIndex(uint32_t(records.size()));
    stream.writeUInt8(0);
    int status = writeStaged();
    // Each record is its own piece; the first failed write ends the loop, and its status is
    // returned.
    for (const ZAV_FILE_BLOCK_MSG &record : records) {
        if (status != StatusOk)
            break;
        stageRecord(record);
        status = writeStaged();
    }
    return status;
}

int ZAVZavEncoder::close()
{
    if (!file.isOpen())
        return StatusNotOpened;
    // Buffered records reach the disk here, so a full disk shows up now.
    errno = 0;
    const bool flushed = file.flush();
    if (!flushed)
        noteWriteFault();
    file.close();
    // An error left on the file by any earlier write also makes the close report StatusShortWrite.
    return flushed && file.error() == QFileDevice::NoError ? StatusOk : StatusShortWrite;
}
