/*
 * Writes a FIT file in one pass, then rewrites its header at the end. openFile truncates the file,
 * writes a placeholder header and writes a file_id definition and data message at local type 0.
 * Each write…Definition or write…Data call stages one message in the staging buffer through
 * stagingStream and appends it. finishFile appends the CRC, seeks back and writes the header with
 * the real data size and its own CRC. Every message passes through writeChunk, which keeps
 * runningCrc and header.dataSize in step with the bytes after the header; openFile must come first
 * and finishFile last.
 */
#include "training/formats/zavfitencoder.h"

#include "training/formats/fitcrc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {
// Bit 6 of a FIT record header marks a definition message; the low four bits, kept by
// kLocalTypeMask, carry the local type.
constexpr uint8_t kDefinitionHeader = 0x40;
constexpr uint8_t kLocalTypeMask = 0x0F;
constexpr uint8_t kHeaderSize = 14;
constexpr uint8_t kProtocolVersion = 0x10;
constexpr uint16_t kProfileVersion = 1100;
// Bounds the pointer arrays built from a whole layout; every layout passed to writeWholeDefinition
// or writeWholeData must have no more fields than this.
constexpr int kMaxLayoutFields = 64;

// FIT file type for each file kind the callers name.
uint8_t fileTypeForKind(uint8_t fileKind)
{
    switch (fileKind) {
    case 1: return 2;  // settings
    case 2: return 1;  // device
    case 3: return 4;  // activity
    case 4: return 10; // totals
    case 5: return 5;  // workout
    default: return 0;
    }
}
} // namespace

ZAVFitEncoder::ZAVFitEncoder()
    : stagingStream(staging, kStagingSize, false)
{
}

int ZAVFitEncoder::openFile(const QString &path, uint8_t fileKind, uint16_t product, uint16_t serialNumber)
{
    // Checked before anything is closed or truncated, so a bad kind leaves any open file and its
    // state as they were.
    if (fileKind == 0)
        return StatusMissingArgument;
    // A file still open from an earlier openFile is closed as it stands, without its CRC or final
    // header.
    if (file.isOpen())
        file.close();
    opened = false;
    // A fresh header, so dataSize counts only this file's messages; runningCrc likewise starts
    // again from 0.
    header = FIT_FILE_HEADER();
    runningCrc = 0;
    file.setFileName(path);
    // Truncated, so that a shorter file never keeps the tail of an older one.
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return StatusOpenFailed;
    // Set as soon as the file is open, so finishFile still closes it when a write below fails.
    opened = true;
    header.headerSize = kHeaderSize;
    header.protocolVersion = kProtocolVersion;
    header.profileVersion = kProfileVersion;
    std::memcpy(header.dataType, ".FIT", 4);
    // The header goes out with dataSize 0 and a zero CRC, as a placeholder that finishFile
    // overwrites; writeRaw keeps these 14 bytes out of the file CRC and the data size.
    assembleHeader(staging);
    int status = writeRaw(staging, kHeaderSize);

    // timeCreated and number stay 0, and the type comes from fileTypeForKind; for example, kind 3
    // gives 4.
    FIT_FILE_ID_MSG fileId;
    fileId.serialNumber = serialNumber;
    fileId.timeCreated = 0;
    fileId.manufacturer = kFitManufacturerZav;
    fileId.product = product;
    fileId.number = 0;
    fileId.type = fileTypeForKind(fileKind);
    // Both messages are written whatever happened before; the status returned is the first failure
    // in the order header, definition, data.
    const int definitionStatus = writeFileIdDefinition(0);
    const int dataStatus = writeFileIdData(&fileId, 0);
    if (status == StatusOk)
        status = definitionStatus != StatusOk ? definitionStatus : dataStatus;
    return status;
}

int ZAVFitEncoder::finishFile()
{
    // Cleared first, so a second finishFile returns StatusNotOpened and writes nothing.
    if (!opened)
        return StatusNotOpened;
    opened = false;
    // The CRC covers only the bytes that writeChunk passed through, low byte first; it is written
    // raw so that it feeds neither itself nor the data size.
    const uint8_t crc[2] = {uint8_t(runningCrc), uint8_t(runningCrc >> 8)};
    int status = writeRaw(crc, 2);
    // Seeking flushes the buffered records, so a full disk shows up here.
    if (!file.seek(0))
        status = StatusShortWrite;
    uint8_t headerBytes[kHeaderSize] = {};
    // Rebuilt now that dataSize holds the total of every chunk; the header CRC covers the first 12
    // bytes and lands in bytes 12 and 13, low byte first.
    assembleHeader(headerBytes);
    uint16_t headerCrc = 0;
    for (int i = 0; i < 12; ++i)
        headerCrc = fitCrc16Byte(headerCrc, headerBytes[i]);
    headerBytes[12] = uint8_t(headerCrc);
    headerBytes[13] = uint8_t(headerCrc >> 8);
    if (writeRaw(headerBytes, kHeaderSize) != StatusOk || !file.flush())
        status = StatusShortWrite;
    // Closed whatever the status; any failed seek, write or flush above has already set
    // StatusShortWrite.
    file.close();
    return status;
}

int ZAVFitEncoder::writeFileIdDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::FileId);
}

int ZAVFitEncoder::writeUserProfileDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::UserProfile);
}

int ZAVFitEncoder::writeSessionDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::Session);
}

int ZAVFitEncoder::writeActivityDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::Activity);
}

int ZAVFitEncoder::writeRecordDefinition(const FIT_FIELD_LIST *fieldList, uint8_t localType)
{
    if (!fieldList)
        return StatusMissingArgument;
    // The list goes through recordFields here and again in writeRecordData, so the same list gives
    // the same fields in the same order for the definition and for the data.
    const Field *fields[FIT_FIELD_LIST::kCapacity] = {};
    const int count = recordFields(fieldList, fields);
    return writeDefinition(localType, FitMessageLayout::Record, fields, count);
}

int ZAVFitEncoder::writeZavCommentDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::ZavComment);
}

int ZAVFitEncoder::writeZavWorkoutStepDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::ZavWorkoutStep);
}

int ZAVFitEncoder::writeZavWorkoutInfoDefinition(uint8_t localType)
{
    return writeWholeDefinition(localType, FitMessageLayout::ZavWorkoutInfo);
}

int ZAVFitEncoder::writeFileIdData(const FIT_FILE_ID_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::FileId, msg);
}

int ZAVFitEncoder::writeUserProfileData(const FIT_USER_PROF_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::UserProfile, msg);
}

int ZAVFitEncoder::writeSessionData(const FIT_SESSION_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::Session, msg);
}

int ZAVFitEncoder::writeActivityData(const FIT_ACTIVITY_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::Activity, msg);
}

int ZAVFitEncoder::writeRecordData(const FIT_REC_MSG *msg, const FIT_FIELD_LIST *fieldList, uint8_t localType)
{
    if (!msg || !fieldList)
        return StatusMissingArgument;
    const Field *fields[FIT_FIELD_LIST::kCapacity] = {};
    const int count = recordFields(fieldList, fields);
    return writeData(localType, msg, fields, count);
}

int ZAVFitEncoder::writeZavCommentData(const FIT_ZAV_COMMENT_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::ZavComment, msg);
}

int ZAVFitEncoder::writeZavWorkoutStepData(const FIT_ZAV_WORKOUT_STEP_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::ZavWorkoutStep, msg);
}

int ZAVFitEncoder::writeZavWorkoutInfoData(const FIT_ZAV_WORKOUT_INFO_MSG *msg, uint8_t localType)
{
    return writeWholeData(localType, FitMessageLayout::ZavWorkoutInfo, msg);
}

int ZAVFitEncoder::writeWholeDefinition(uint8_t localType, uint16_t globalNumber)
{
    // Every field of the layout, in layout order; writeWholeData builds the same array, so each
    // data message matches the definition written for its global number.
    const FitMessageLayout *layout = FitMessageLayout::forGlobal(globalNumber);
    const Field *fields[kMaxLayoutFields] = {};
    for (int i = 0; i < layout->fieldCount; ++i)
        fields[i] = &layout->fields[i];
    return writeDefinition(localType, globalNumber, fields, layout->fieldCount);
}

int ZAVFitEncoder::writeWholeData(uint8_t localType, uint16_t globalNumber, const void *record)
{
    // Checked here because writeData reads through record without a check.
    if (!record)
        return StatusMissingArgument;
    const FitMessageLayout *layout = FitMessageLayout::forGlobal(globalNumber);
    const Field *fields[kMaxLayoutFields] = {};
    for (int i = 0; i < layout->fieldCount; ++i)
        fields[i] = &layout->fields[i];
    return writeData(localType, record, fields, layout->fieldCount);
}

int ZAVFitEncoder::writeDefinition(uint8_t localType, uint16_t globalNumber, const Field *const *fields, int count)
{
    // Each message starts again at the beginning of staging; the previous message has already gone
    // to the file.
    stagingStream.setWritePosition(0);
    // Only the low four bits of the local type are kept: local type 3 gives 0x43, and so does 19.
    stagingStream.writeUInt8(kDefinitionHeader | (localType & kLocalTypeMask));
    stagingStream.writeUInt8(0); // reserved
    stagingStream.writeUInt8(0); // architecture: little-endian
    stagingStream.writeUInt16(globalNumber);
    stagingStream.writeUInt8(uint32_t(count));
    // A definition takes 6 + 3*count bytes; for example, 64 fields give 198 bytes, within the
    // 254-byte staging buffer.
    for (int i = 0; i < count; ++i) {
        stagingStream.writeUInt8(fields[i]->number);
        stagingStream.writeUInt8(fields[i]->width);
        stagingStream.writeUInt8(fields[i]->baseType);
    }
    return writeChunk(staging, stagingStream.writePosition());
}

int ZAVFitEncoder::writeData(uint8_t localType, const void *record, const Field *const *fields, int count)
{
    stagingStream.setWritePosition(0);
    // A data header has bit 6 clear before the local type; the message is this byte plus the sum
    // of the field widths, in the order of the definition.
    stagingStream.writeUInt8(localType & kLocalTypeMask);
    for (int i = 0; i < count; ++i)
        writeMember(static_cast<const uint8_t *>(record), *fields[i]);
    return writeChunk(staging, stagingStream.writePosition());
}

void ZAVFitEncoder::writeMember(const uint8_t *record, const Field &field)
{
    // Offset and width come from the layout; memcpy reads the integer from a member that need not
    // be aligned, and the stream then writes it.
    const uint8_t *member = record + field.offset;
    if (field.kind == FitMessageLayout::Bytes) {
        stagingStream.writeBytes(member, field.width);
    } else if (field.width == 1) {
        stagingStream.writeUInt8(*member);
    } else if (field.width == 2) {
        uint16_t value = 0;
        std::memcpy(&value, member, sizeof value);
        stagingStream.writeUInt16(value);
    } else if (field.width == 4) {
        uint32_t value = 0;
        std::memcpy(&value, member, sizeof value);
        stagingStream.writeUInt32(value);
    }
}

// The record fields of the list that the writer knows, in list order; a
// number standing twice is written once, so definition and data agree.
int ZAVFitEncoder::recordFields(const FIT_FIELD_LIST *fieldList, const Field **fields)
{
    const FitMessageLayout *layout = FitMessageLayout::forGlobal(FitMessageLayout::Record);
    // At most kCapacity entries are looked at, whatever count claims.
    const int listed = fieldList->count < FIT_FIELD_LIST::kCapacity ? fieldList->count : FIT_FIELD_LIST::kCapacity;
    int count = 0;
    for (int i = 0; i < listed; ++i) {
        // A number the layout does not know gives no field and is dropped; comparing pointers
        // catches a number met earlier, so a list of 3, 3, 5 with both numbers known yields two
        // fields.
        const Field *field = layout->readableField(fieldList->fields[i]);
        if (field && std::find(fields, fields + count, field) == fields + count)
            fields[count++] = field;
    }
    return count;
}

int ZAVFitEncoder::writeChunk(const uint8_t *bytes, int count)
{
    // The CRC continues from the previous chunk, so by finishFile it covers every message byte in
    // file order.
    runningCrc = fitCrc16(runningCrc, bytes, size_t(count));
    header.dataSize += uint32_t(count);
    return writeRaw(bytes, count);
}

int ZAVFitEncoder::writeRaw(const uint8_t *bytes, int count)
{
    // A failed write returns -1, which also counts as a short write.
    const qint64 written = file.write(reinterpret_cast<const char *>(bytes), count);
    return written == count ? int(StatusOk) : int(StatusShortWrite);
}

// The 14 header bytes with the current data size and a zero header CRC.
void ZAVFitEncoder::assembleHeader(uint8_t *bytes) const
{
    // Written in the order size, protocol, profile, data size, data type, then the CRC slot; bytes
    // 12 and 13 stay zero until finishFile fills them.
    FITStream stream(bytes, kHeaderSize, false);
    stream.writeUInt8(header.headerSize);
    stream.writeUInt8(header.protocolVersion);
    stream.writeUInt16(header.profileVersion);
    stream.writeUInt32(header.dataSize);
    stream.writeBytes(reinterpret_cast<const uint8_t *>(header.dataType), 4);
    stream.writeUInt16(0);
}
