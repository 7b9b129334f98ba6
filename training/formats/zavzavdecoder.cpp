/*
 * Reads a binary activity file of version 5, 6, 7 or 9 in a fixed order: header, markers, block
 * headers, calibration, then the record count and the records, emitting one signal per piece as it
 * is parsed. Each step fills the staging buffer through readPiece with exactly the bytes of the
 * next piece and parses them with stream. The header set by readHeader decides the sizes used in
 * every later step, and readBlocks totals blockRecordSum for readData. The first failing step ends
 * the decode and its status is returned; signals already emitted are not withdrawn.
 */
#include "training/formats/zavzavdecoder.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int kTrailingBytesRead = 256;
} // namespace

ZAVZavDecoder::ZAVZavDecoder()
    : stream(staging, kStagingSize, false)
{
    registerZavFileMessageTypes();
}

bool ZAVZavDecoder::isKnownVersion(char version)
{
    // The version is the ASCII digit after the magic; readHeader refuses any other, so the size
    // helpers below only see 5, 6, 7 or 9.
    return version == '5' || version == '6' || version == '7' || version == '9';
}

int ZAVZavDecoder::recordSize(int versionNumber)
{
    // Version 7 holds 14 bytes (2+1+1+4+4+2, from power to temperature); version 9 adds latitude
    // and longitude at 4 bytes each, for 22.
    switch (versionNumber) {
    case 5:
    case 6:
        return 5;
    case 7:
        return 14;
    case 9:
        return 22;
    default:
        return 0;
    }
}

int ZAVZavDecoder::markerCommentSize(int versionNumber)
{
    // Version 5 keeps 3 comment bytes per marker and later versions 255; readMarker ends the
    // string at this size, so the comment field needs one byte more.
    return versionNumber < 6 ? 3 : 255;
}

int ZAVZavDecoder::indexSize(int versionNumber)
{
    // Indexes and record counts are 32-bit in version 9 and 16-bit otherwise.
    return versionNumber == 9 ? 4 : 2;
}

QString ZAVZavDecoder::statusText(int status)
{
    switch (status) {
    case StatusBadHeader: return QStringLiteral("is not a binary activity file of version 5, 6, 7 or 9");
    case StatusTooManyRecords:
        return QStringLiteral("holds more than %1 records, the most a ride may hold").arg(kMaxRecords);
    case StatusShortMarker: return QStringLiteral("is cut short: it ends inside its markers");
    case StatusShortBlockHeader: return QStringLiteral("is cut short: it ends inside its blocks");
    case StatusShortCalibration: return QStringLiteral("is cut short: it ends before its calibration");
    case StatusShortData: return QStringLiteral("is cut short: it ends before the records it counts");
    // Any other status, StatusOk included, falls back to its number.
    default: return QStringLiteral("could not be read (status %1)").arg(status);
    }
}

int ZAVZavDecoder::decodeFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened is reported as a bad header, the same as one in another format.
    if (!file.open(QIODevice::ReadOnly))
        return StatusBadHeader;
    return decodeDevice(&file);
}

int ZAVZavDecoder::decodeDevice(QIODevice *device)
{
    // State from a previous file is cleared, so one decoder can read several files.
    header = ZAV_FILE_HEADER_MSG();
    blockRecordSum = 0;
    input = device;
    // A sequential device is read from where it stands; any other is rewound to its first byte.
    if (!input || !input->isReadable() || (!input->isSequential() && !input->seek(0))) {
        input = nullptr;
        return StatusBadHeader;
    }
    int status = readHeader();
    if (status == StatusOk)
        status = readMarkers();
    if (status == StatusOk)
        status = readBlocks();
    if (status == StatusOk)
        status = readCalibration();
    if (status == StatusOk)
        status = readData();
    // After a complete read, up to 256 more bytes are read and dropped; whether they exist does
    // not change the status.
    if (status == StatusOk)
        input->read(kTrailingBytesRead);
    // The device is not kept past the call.
    input = nullptr;
    return status;
}

bool ZAVZavDecoder::readPiece(int count)
{
    // count must not exceed kStagingSize; a short read fails the step.
    stream.setBuffer(staging, count);
    return input->read(reinterpret_cast<char *>(staging), count) == count;
}

int ZAVZavDecoder::readHeader()
{
    if (!readPiece(4))
        return StatusBadHeader;
    stream.readBytes(reinterpret_cast<uint8_t *>(header.magic), 3);
    header.version = char(stream.readUInt8());
    if (std::memcmp(header.magic, "ZAV", 3) != 0 || !isKnownVersion(header.version))
        return StatusBadHeader;
    header.versionNumber = int16_t(header.version - '0');

    // 2 date + 2 wheel + 1 + 1 interval + 2 blocks + 2 markers + 1 reserved + 1 length = 12 bytes.
    if (!readPiece(12))
        return StatusBadHeader;
    header.date = stream.readUInt16();
    header.wheelCircumference = stream.readUInt16();
    header.intervalNumerator = stream.readUInt8();
    header.intervalDenominator = stream.readUInt8();
    header.blockCount = stream.readUInt16();
    header.markerCountMinus1 = stream.readUInt16();
    stream.readUInt8(); // reserved
    header.commentLength = stream.readUInt8();

    // The comment field is always read at full size; commentLength only says how much of it to
    // keep, and 0 or a value too large means all of it.
    if (!readPiece(kCommentSize))
        return StatusBadHeader;
    if (header.commentLength == 0 || header.commentLength > kCommentSize)
        header.commentLength = kCommentSize;
    stream.readBytes(reinterpret_cast<uint8_t *>(header.comment), header.commentLength);
    header.comment[header.commentLength] = 0;
    emit sig_zavHeaderMsg(header);
    return StatusOk;
}

int ZAVZavDecoder::readMarkers()
{
    // Counted in int: the 16-bit field plus one must not wrap to 0.
    const int markerCount = int(header.markerCountMinus1) + 1;
    for (int i = 0; i < markerCount; ++i) {
        const int status = readMarker();
        if (status != StatusOk)
            return status;
    }
    return StatusOk;
}

uint32_t ZAVZavDecoder::readIndex()
{
    return indexSize(header.versionNumber) == 4 ? stream.readUInt32() : stream.readUInt16();
}

int ZAVZavDecoder::readMarker()
{
    ZAV_FILE_MARKER_MSG marker;
    const int commentSize = markerCommentSize(header.versionNumber);
    if (!readPiece(commentSize))
        return StatusShortMarker;
    stream.readBytes(reinterpret_cast<uint8_t *>(marker.comment), commentSize);
    marker.comment[commentSize] = 0;

    // With the 4-byte indexes of version 9 this is 1 + 8 + 2*ZavMarkerValueCount bytes.
    if (!readPiece(1 + 2 * indexSize(header.versionNumber) + 2 * ZavMarkerValueCount))
        return StatusShortMarker;
    marker.active = stream.readUInt8();
    marker.firstIndex = readIndex();
    marker.lastIndex = readIndex();
    for (uint16_t &value : marker.values)
        value = stream.readUInt16();
    // A lastIndex of 0 becomes 1 and the pair is ordered: first 5 with last 0 gives first 1, last
    // 5.
    if (marker.lastIndex == 0)
        marker.lastIndex = 1;
    if (marker.lastIndex < marker.firstIndex)
        std::swap(marker.firstIndex, marker.lastIndex);
    emit sig_zavMarkerMsg(marker);
    return StatusOk;
}

int ZAVZavDecoder::readBlocks()
{
    // Each block header is a 32-bit start followed by a record count of the index size; the counts
    // are summed for readData.
    for (int i = 0; i < header.blockCount; ++i) {
        if (!readPiece(4 + indexSize(header.versionNumber)))
            return StatusShortBlockHeader;
        ZAV_FILE_BLOCK_HEADER_MSG block;
        const uint64_t hundredths = stream.readUInt32();
        // Held, not wrapped, where hundredths times ten outgrow 32 bits.
        block.startTime = uint32_t(std::min<uint64_t>(hundredths * 10, 0xFFFFFFFFu));
        block.recordCount = readIndex();
        blockRecordSum += block.recordCount;
        emit sig_zavFileBlockHeaderMsg(block);
    }
    return StatusOk;
}

int ZAVZavDecoder::readCalibration()
{
    if (!readPiece(4))
        return StatusShortCalibration;
    ZAV_FILE_CALIBRATION_DATA_MSG calibration;
    calibration.zeroOffset = stream.readUInt16();
    calibration.slope = stream.readUInt16();
    emit sig_zavFileCalibrationDataMsg(calibration);
    return StatusOk;
}

int ZAVZavDecoder::readData()
{
    // The byte after the count is read along with it and left unparsed.
    if (!readPiece(indexSize(header.versionNumber) + 1))
        return StatusShortData;
    const uint32_t dataCount = readIndex();
    // Without block headers, one is made from the data count alone, so listeners still learn how
    // many records follow.
    if (header.blockCount == 0) {
        ZAV_FILE_BLOCK_HEADER_MSG block;
        block.recordCount = dataCount;
        emit sig_zavFileBlockHeaderMsg(block);
    }
    // A file's blocks may count more records than its data count says.
    const uint64_t recordCount = std::max<uint64_t>(dataCount, blockRecordSum);
    // Checked before any record is read, so a file over the limit emits no records; a data count
    // of 100 with blocks summing to 120 reads 120.
    if (recordCount > kMaxRecords)
        return StatusTooManyRecords;
    const int size = recordSize(header.versionNumber);
    for (uint64_t i = 0; i < recordCount; ++i) {
        if (!readPiece(size))
            return StatusShortData;
        emit sig_zavFileBlockMsg(decodeRecord());
    }
    return StatusOk;
}

ZAV_FILE_BLOCK_MSG ZAVZavDecoder::decodeRecord()
{
    // Versions 5 and 6 use the packed five-byte layout.
    if (header.versionNumber < 7)
        return decodeFiveByteRecord();
    ZAV_FILE_BLOCK_MSG record;
    record.power = stream.readUInt16();
    record.cadence = stream.readUInt8();
    record.heartRate = stream.readUInt8();
    record.speed = int32_t(stream.readUInt32());
    // Altitude is the signed 32-bit value, unscaled; temperature is in signed tenths, so 0xFFF6
    // gives -1.0.
    record.altitude = double(int32_t(stream.readUInt32()));
    record.temperature = double(int16_t(stream.readUInt16())) * 0.1;
    if (header.versionNumber == 9) {
        // Only version 9 carries a position; in version 7, latitude and longitude keep the
        // message's defaults.
        record.latitude = double(int32_t(stream.readUInt32())) * 180.0 / kZavPositionScale;
        record.longitude = double(int32_t(stream.readUInt32())) * 180.0 / kZavPositionScale;
    }
    return record;
}

// Versions 5 and 6 pack an 11-bit speed value and a 12-bit power into the
// first three bytes.
ZAV_FILE_BLOCK_MSG ZAVZavDecoder::decodeFiveByteRecord()
{
    uint8_t b[5] = {};
    stream.readBytes(b, 5);
    ZAV_FILE_BLOCK_MSG record;
    // Bits 4-7 of b[1] become speed bits 7-10 above the low seven bits of b[0]: b[0]=0x34 and
    // b[1]=0x25 give 256+52=308, so speed is 308*3/26 = 35, and with b[2]=0x0F power is 0xF0|5 =
    // 245.
    const uint32_t speedValue = uint32_t(b[1] & 0xF0) << 3 | (b[0] & 0x7F);
    // Cut, not rounded, as every reader of these versions takes it.
    record.speed = int32_t(speedValue * 3 / 26);
    record.power = uint32_t(b[2]) << 4 | (b[1] & 0x0F);
    record.cadence = b[3];
    record.heartRate = b[4];
    // Set rather than read: no byte of the record feeds the temperature.
    record.temperature = -255.0;
    return record;
}
