/*
 * Decodes a FIT byte stream and announces each data message as a Qt signal carrying a filled
 * message struct. readFileHeader checks the header, then readRecords loops over the records. A
 * definition fills the slot of its local type (0 to 15) with field sizes, byte order and the
 * layout targets of its global number; a data message is read into messageBuffer by that slot and
 * copied field by field into its struct. Every byte comes through readRaw's read-ahead, and record
 * bytes also pass readRecordBytes, which bounds them by the header's dataSize and folds them into
 * the CRC checked at the end. Maker messages are announced only after the same file's file_id
 * names the maker.
 */
#include "training/formats/zavfitdecoder.h"

#include "training/formats/fitcrc.h"

#include <algorithm>
#include <cstring>

namespace {
// Record headers with a compressed timestamp are refused by decodeRecord rather than decoded.
constexpr uint8_t kCompressedTimestampFlag = 0x80;
constexpr uint8_t kDefinitionFlag = 0x40;
constexpr uint8_t kDeveloperDataFlag = 0x20;
constexpr uint8_t kReservedFlag = 0x10;
constexpr uint8_t kLocalTypeMask = 0x0F;
// The smallest header ends after the data type: 1 + 1 + 2 + 4 + 4 = 12 bytes; a 14-byte header
// adds its 2-byte CRC.
constexpr uint8_t kMinHeaderSize = 12;
constexpr qint64 kReadAheadSize = 64 * 1024;
// Record fields read by number besides the record's own layout.
constexpr uint8_t kRecordAltitude = 2;
constexpr uint8_t kRecordSpeed = 6;
constexpr uint8_t kRecordEnhancedSpeed = 73;
constexpr uint8_t kRecordEnhancedAltitude = 78;
} // namespace

// The stream starts on no buffer; fillRecord and readUInt32Field point it at messageBuffer before
// each use.
ZAVFitDecoder::ZAVFitDecoder()
    : messageStream(nullptr, 0, false)
{
    registerFitMessageTypes();
}

// The words follow the file's name, as the importer's failure reasons do; any code not listed
// falls to the numbered fallback.
QString ZAVFitDecoder::statusText(int status)
{
    switch (status) {
    case StatusBadHeader: return QStringLiteral("is not a FIT file");
    case StatusBadRecordHeader: return QStringLiteral("holds a record header this reader does not take");
    case StatusTruncatedData: return QStringLiteral("is cut short: it ends inside a message");
    case StatusNoDefinition: return QStringLiteral("holds a message without its definition");
    case StatusNoRecords: return QStringLiteral("holds nothing after its FIT header");
    case StatusTooManyFields: return QStringLiteral("holds a definition of more than %1 fields").arg(kMaxFields);
    case StatusCrcMismatch: return QStringLiteral("is damaged: its checksum does not match");
    case StatusTruncated: return QStringLiteral("is cut short: it ends before the data its header announces");
    case StatusOverrun: return QStringLiteral("holds a record that runs past the data its header announces");
    case StatusMissingCrc: return QStringLiteral("is cut short: it ends where its checksum is due");
    case StatusRecordLimit: return QStringLiteral("holds more than %1 data messages").arg(kMaxRecords);
    default: return QStringLiteral("could not be read (status %1)").arg(status);
    }
}

// A file that cannot be opened is reported as StatusBadHeader, the same as a file that is not FIT.
int ZAVFitDecoder::decodeFile(const QString &path)
{
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        file.close();
        return StatusBadHeader;
    }
    const int status = decodeDevice(&file);
    file.close();
    return status;
}

int ZAVFitDecoder::decodeDevice(QIODevice *device)
{
    resetState();
    input = device;
    // A null or unreadable device is refused before any read, since readRaw reads through input.
    int status = (input && input->isReadable()) ? readFileHeader() : int(StatusBadHeader);
    if (status == StatusOk)
        status = readRecords();
    // Dropping the device and the buffered bytes keeps no pointer to a device the caller may free,
    // and the next call starts at its own data.
    input = nullptr;
    readAhead.clear();
    readAheadPos = readAheadEnd = 0;
    return status;
}

void ZAVFitDecoder::resetState()
{
    header = FIT_FILE_HEADER();
    // All slots are invalidated so a data message of a new file cannot use a layout defined by the
    // previous one.
    for (DefinitionSlot &slot : definitions)
        slot = DefinitionSlot();
    // Each file must name the maker itself before its own messages count.
    manufacturer = 0;
    recordBytesRead = 0;
    runningCrc = 0;
    readAheadPos = readAheadEnd = 0;
}

int ZAVFitDecoder::readFileHeader()
{
    // The header size is one byte, so 255 bytes hold any header; a 14-byte header is read as 1
    // byte, then 13.
    uint8_t bytes[255] = {};
    if (readRaw(bytes, 1) != 1 || bytes[0] < kMinHeaderSize)
        return StatusBadHeader;
    const qint64 rest = bytes[0] - 1;
    if (readRaw(bytes + 1, rest) != rest)
        return StatusBadHeader;
    // As the published protocol has it, the file CRC covers the header too;
    // after a 14-byte header with a correct header CRC it is back at 0.
    runningCrc = fitCrc16(0, bytes, bytes[0]);

    // FIT header fields are little-endian, whatever architecture the records later declare.
    FITStream stream(bytes, bytes[0], false);
    header.headerSize = stream.readUInt8();
    header.protocolVersion = stream.readUInt8();
    header.profileVersion = stream.readUInt16();
    header.dataSize = stream.readUInt32();
    stream.readBytes(reinterpret_cast<uint8_t *>(header.dataType), 4);
    stream.readBytes(header.headerCrc, 2);
    // A dataSize of 0 is refused here; readRecords would otherwise go straight to the checksum.
    if (header.dataSize == 0 || std::memcmp(header.dataType, ".FIT", 4) != 0)
        return StatusBadHeader;
    return StatusOk;
}

// Only data messages count toward the limit: other programs redefine a
// local type as often as they like.
int ZAVFitDecoder::readRecords()
{
    int dataMessages = 0;
    for (bool first = true;; first = false) {
        // readRecordBytes never lets recordBytesRead pass dataSize, so reaching it exactly marks
        // the end of the records.
        if (recordBytesRead == header.dataSize)
            return checkFileCrc();
        uint8_t recordHeader = 0;
        // A short read on the first record means nothing followed the header; on any later record
        // it means the data stopped early.
        int status = readRecordBytes(&recordHeader, 1, first ? StatusNoRecords : StatusTruncated);
        if (status == StatusOk && !(recordHeader & kDefinitionFlag) && ++dataMessages > kMaxRecords)
            return StatusRecordLimit;
        if (status == StatusOk)
            status = decodeRecord(recordHeader);
        if (status != StatusOk)
            return status;
    }
}

int ZAVFitDecoder::checkFileCrc()
{
    uint8_t stored[2] = {};
    // The checksum is read with readRaw, outside the data bound and the running CRC, low byte
    // first.
    if (readRaw(stored, 2) != 2)
        return StatusMissingCrc;
    const bool matches = uint16_t(stored[0] | stored[1] << 8) == runningCrc;
    // The signal comes only when a checksum was present, carrying whether it matched.
    emit sig_parserFinished(matches);
    return matches ? StatusOk : StatusCrcMismatch;
}

int ZAVFitDecoder::decodeRecord(uint8_t recordHeader)
{
    // Compressed timestamps and the reserved bit are refused instead of guessed at.
    if (recordHeader & (kCompressedTimestampFlag | kReservedFlag))
        return StatusBadRecordHeader;
    const uint8_t localType = recordHeader & kLocalTypeMask;
    if (recordHeader & kDefinitionFlag)
        return decodeDefinition(localType, recordHeader & kDeveloperDataFlag);
    // The developer-data flag belongs to definitions only.
    if (recordHeader & kDeveloperDataFlag)
        return StatusBadRecordHeader;
    return decodeDataMessage(localType);
}

int ZAVFitDecoder::decodeDefinition(uint8_t localType, bool hasDeveloperFields)
{
    DefinitionSlot &slot = definitions[localType];
    // Invalidated first, so a definition that fails partway leaves no stale layout for later data
    // messages of this local type.
    slot.valid = false;
    uint8_t fixed[5] = {};
    int status = readRecordBytes(fixed, 5, StatusTruncated);
    if (status != StatusOk)
        return status;
    slot.reserved = fixed[0];
    slot.architecture = fixed[1];
    // A nonzero architecture byte means big-endian: bytes 0x14 0x00 give 20 with architecture 0,
    // and 0x00 0x14 give 20 with architecture 1.
    slot.globalNumber = slot.architecture != 0 ? uint16_t(fixed[2] << 8 | fixed[3])
                                               : uint16_t(fixed[3] << 8 | fixed[2]);
    slot.fieldCount = fixed[4];
    // Checked before the triples are read, because readDefinitionFields keeps them in a buffer of
    // kMaxFields triples.
    if (slot.fieldCount > kMaxFields)
        return StatusTooManyFields;
    status = readDefinitionFields(slot);
    uint32_t developerBytes = 0;
    if (status == StatusOk && hasDeveloperFields)
        status = readDeveloperFieldSizes(developerBytes);
    if (status != StatusOk)
        return status;
    // Developer bytes join the length so each data message consumes them, though no target maps
    // them.
    slot.messageLength += developerBytes;
    slot.valid = true;
    return StatusOk;
}

int ZAVFitDecoder::readDefinitionFields(DefinitionSlot &slot)
{
    uint8_t triples[kMaxFields * 3] = {};
    const int status = readRecordBytes(triples, slot.fieldCount * 3u, StatusTruncated);
    if (status != StatusOk)
        return status;
    const FitMessageLayout *layout = FitMessageLayout::forGlobal(slot.globalNumber);
    slot.messageLength = 0;
    for (int i = 0; i < slot.fieldCount; ++i) {
        FieldDefinition &field = slot.fields[i];
        // Each triple is field number, size in bytes and base type; messageLength sums the sizes,
        // so fields of 4, 2 and 1 bytes make 7.
        field = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]};
        slot.messageLength += field.size;
        // A null target, for an unknown message or a field its layout does not read, makes
        // fillRecord step over the field's bytes.
        slot.targets[i] = layout ? layout->readableField(field.number) : nullptr;
    }
    return StatusOk;
}

// Developer fields are not interpreted; only their sizes matter, to step
// over their bytes in each data message.
int ZAVFitDecoder::readDeveloperFieldSizes(uint32_t &total)
{
    uint8_t count = 0;
    int status = readRecordBytes(&count, 1, StatusTruncated);
    // A one-byte count allows up to 255 triples of field number, size and developer index; only
    // the middle byte, the size, is summed.
    uint8_t triples[255 * 3] = {};
    if (status == StatusOk)
        status = readRecordBytes(triples, count * 3u, StatusTruncated);
    if (status != StatusOk)
        return status;
    total = 0;
    for (int i = 0; i < count; ++i)
        total += triples[3 * i + 1];
    return StatusOk;
}

int ZAVFitDecoder::decodeDataMessage(uint8_t localType)
{
    const DefinitionSlot &slot = definitions[localType];
    if (!slot.valid)
        return StatusNoDefinition;
    // The buffer only grows and is reused for every message; it is zeroed over the message's
    // length before the read.
    if (messageBuffer.size() < slot.messageLength)
        messageBuffer.resize(slot.messageLength);
    std::fill_n(messageBuffer.begin(), slot.messageLength, uint8_t(0));
    const int status = readRecordBytes(messageBuffer.data(), slot.messageLength, StatusTruncatedData);
    if (status != StatusOk)
        return status;
    announce(slot);
    return StatusOk;
}

void ZAVFitDecoder::announce(const DefinitionSlot &slot)
{
    using L = FitMessageLayout;
    switch (slot.globalNumber) {
    case L::FileId: {
        FIT_FILE_ID_MSG msg;
        fillRecord(slot, reinterpret_cast<uint8_t *>(&msg));
        // The maker is taken only when field 1 was decoded as a number; a file_id without it
        // leaves the maker as resetState set it.
        if (setsField(slot, 1))
            manufacturer = msg.manufacturer;
        emit sig_fitFileIdMsg(msg);
        break;
    }
    case L::DeviceSettings: announceAs(slot, &ZAVFitDecoder::sig_fitDeviceSettingsMsg); break;
    case L::UserProfile: announceAs(slot, &ZAVFitDecoder::sig_fitUserProfileMsg); break;
    case L::HrmProfile: announceAs(slot, &ZAVFitDecoder::sig_fitHrmMsg); break;
    case L::BikeProfile: announceAs(slot, &ZAVFitDecoder::sig_fitBikeProfileMsg); break;
    case L::ZonesTarget: announceAs(slot, &ZAVFitDecoder::sig_fitZonesTargetMsg); break;
    case L::HrZone: announceAs(slot, &ZAVFitDecoder::sig_fitHrZoneMsg); break;
    case L::PowerZone: announceAs(slot, &ZAVFitDecoder::sig_fitPowerZoneMsg); break;
    case L::Session: announceAs(slot, &ZAVFitDecoder::sig_fitSessionMsg); break;
    case L::Lap: announceAs(slot, &ZAVFitDecoder::sig_fitLapMsg); break;
    case L::Record: announceRecord(slot); break;
    case L::Event: announceAs(slot, &ZAVFitDecoder::sig_fitEventMsg); break;
    case L::DeviceInfo: announceAs(slot, &ZAVFitDecoder::sig_fitDeviceInfoMsg); break;
    case L::Workout: announceAs(slot, &ZAVFitDecoder::sig_fitWorkoutMsg); break;
    case L::WorkoutStep: announceAs(slot, &ZAVFitDecoder::sig_fitWorkoutStepMsg); break;
    case L::WeightScale: announceAs(slot, &ZAVFitDecoder::sig_fitWeightScaleMsg); break;
    case L::Activity: announceAs(slot, &ZAVFitDecoder::sig_fitActivityMsg); break;
    case L::FileCreator: announceAs(slot, &ZAVFitDecoder::sig_fitFileCreatorMsg); break;
    default:
        // Maker messages that come before the file's file_id are dropped, since resetState reset
        // the maker; unknown global numbers are dropped too.
        if (slot.globalNumber >= L::ZavFirst && manufacturer == kFitManufacturerZav)
            announceZav(slot);
        break;
    }
}

void ZAVFitDecoder::announceZav(const DefinitionSlot &slot)
{
    using L = FitMessageLayout;
    switch (slot.globalNumber) {
    case L::ZavComment: announceAs(slot, &ZAVFitDecoder::sig_zavCommentMsg); break;
    case L::ZavUserProfile: announceAs(slot, &ZAVFitDecoder::sig_zavUserProfileMsg); break;
    case L::ZavBikeProfile: announceAs(slot, &ZAVFitDecoder::sig_zavBikeProfileMsg); break;
    case L::ZavDisplayProfile: announceAs(slot, &ZAVFitDecoder::sig_zavDispMsg); break;
    case L::ZavWdtProfile: announceAs(slot, &ZAVFitDecoder::sig_zavWdtMsg); break;
    case L::ZavTotals: announceAs(slot, &ZAVFitDecoder::sig_zavTotalsMsg); break;
    case L::ZavSession: announceAs(slot, &ZAVFitDecoder::sig_zavSessionMsg); break;
    case L::ZavCompat: announceAs(slot, &ZAVFitDecoder::sig_zavCompatMsg); break;
    case L::ZavIndoorSet: announceAs(slot, &ZAVFitDecoder::sig_zavIndoorSetMsg); break;
    case L::ZavIndoorGearOffset: announceAs(slot, &ZAVFitDecoder::sig_zavIndoorGearOffsetMsg); break;
    case L::ZavWorkoutStep: announceAs(slot, &ZAVFitDecoder::sig_zavWorkoutStepMsg); break;
    case L::ZavWorkoutInfo: announceAs(slot, &ZAVFitDecoder::sig_zavWorkoutInfoMsg); break;
    default: break;
    }
}

// A record that carries no plain speed or altitude takes the enhanced
// 32-bit field of the same unit; a value beyond 16 bits is marked invalid.
void ZAVFitDecoder::announceRecord(const DefinitionSlot &slot)
{
    FIT_REC_MSG msg;
    fillRecord(slot, reinterpret_cast<uint8_t *>(&msg));
    uint32_t enhanced = 0;
    // For example, with no field 6 an enhanced speed of 1200 gives speed 1200, while 70000 is
    // clamped to kFitInvalidUInt16.
    if (!setsField(slot, kRecordSpeed) && readUInt32Field(slot, kRecordEnhancedSpeed, &enhanced))
        msg.speed = uint16_t(std::min<uint32_t>(enhanced, kFitInvalidUInt16));
    if (!setsField(slot, kRecordAltitude) && readUInt32Field(slot, kRecordEnhancedAltitude, &enhanced))
        msg.altitude = uint16_t(std::min<uint32_t>(enhanced, kFitInvalidUInt16));
    emit sig_fitRecordMsg(msg);
}

bool ZAVFitDecoder::readUInt32Field(const DefinitionSlot &slot, uint8_t number, uint32_t *value)
{
    int32_t offset = 0;
    // Offsets add up the declared sizes of the fields before; only the first field of that number
    // with exactly 4 bytes is read, in the slot's byte order.
    for (int i = 0; i < slot.fieldCount; ++i) {
        const FieldDefinition &field = slot.fields[i];
        if (field.number == number && field.size == sizeof(uint32_t)) {
            messageStream.setBuffer(messageBuffer.data(), int32_t(slot.messageLength));
            messageStream.setBigEndian(slot.architecture != 0);
            messageStream.setReadPosition(uint32_t(offset));
            *value = messageStream.readUInt32();
            return true;
        }
        offset += field.size;
    }
    return false;
}

template <typename Msg>
void ZAVFitDecoder::announceAs(const DefinitionSlot &slot, void (ZAVFitDecoder::*signal)(Msg))
{
    // Fields the message lacks keep what Msg's default construction gives them.
    Msg msg;
    fillRecord(slot, reinterpret_cast<uint8_t *>(&msg));
    emit(this->*signal)(msg);
}

// Every field consumes exactly its declared size, so a field of unexpected
// size never shifts the fields after it.
void ZAVFitDecoder::fillRecord(const DefinitionSlot &slot, uint8_t *record)
{
    messageStream.setBuffer(messageBuffer.data(), int32_t(slot.messageLength));
    messageStream.setBigEndian(slot.architecture != 0);
    int32_t fieldEnd = 0;
    for (int i = 0; i < slot.fieldCount; ++i) {
        const FieldDefinition &field = slot.fields[i];
        if (slot.targets[i])
            takeField(messageStream, field, *slot.targets[i], record);
        fieldEnd += field.size;
        // Moves to the end of the field whatever takeField read: a 4-byte array of 1-byte values
        // read into a 1-byte member takes 1 byte, and the other 3 are skipped.
        messageStream.skip(fieldEnd - messageStream.readPosition());
    }
}

void ZAVFitDecoder::takeField(FITStream &stream, const FieldDefinition &field,
                              const FitMessageLayout::Field &target, uint8_t *record)
{
    uint8_t *member = record + target.offset;
    if (target.kind == FitMessageLayout::Bytes) {
        // Byte fields copy at most the member's width: a 20-byte text into a 16-byte member keeps
        // 16 bytes.
        stream.readBytes(member, std::min<int32_t>(field.size, target.width));
        return;
    }
    if (!takesNumber(field, target))
        return;
    if (target.width == 1) {
        *member = stream.readUInt8();
    } else if (target.width == 2) {
        const uint16_t value = stream.readUInt16();
        // memcpy writes the value without assuming the member inside the record is aligned; a
        // width other than 1, 2 or 4 writes nothing.
        std::memcpy(member, &value, sizeof value);
    } else if (target.width == 4) {
        const uint32_t value = stream.readUInt32();
        std::memcpy(member, &value, sizeof value);
    }
}

// A value of another width than the member's would be cut or padded into a
// wrong number; an array of the member's width gives its first element.
bool ZAVFitDecoder::takesNumber(const FieldDefinition &field, const FitMessageLayout::Field &target)
{
    if (field.size == target.width)
        return true;
    // A 4-byte field meets a 2-byte member only when its base type is 2 bytes wide, an array of
    // two; a single 4-byte value is refused.
    return field.size > target.width && field.size % target.width == 0
        && FitMessageLayout::baseTypeSize(field.baseType) == target.width;
}

bool ZAVFitDecoder::setsField(const DefinitionSlot &slot, uint8_t number)
{
    for (int i = 0; i < slot.fieldCount; ++i) {
        // Uses the same test as takeField, so a field counts as set only when its value was
        // written into the message.
        if (slot.targets[i] && slot.targets[i]->number == number
            && takesNumber(slot.fields[i], *slot.targets[i]))
            return true;
    }
    return false;
}

int ZAVFitDecoder::readRecordBytes(uint8_t *target, uint32_t count, int statusWhenShort)
{
    // The bound is checked before reading: with dataSize 100 and 95 bytes read, a 10-byte read is
    // an overrun.
    if (recordBytesRead + count > header.dataSize)
        return StatusOverrun;
    const qint64 arrived = readRaw(target, count);
    // Only bytes that arrived enter the CRC and the count, and a short read returns the caller's
    // status.
    runningCrc = fitCrc16(runningCrc, target, size_t(arrived));
    recordBytesRead += uint64_t(arrived);
    return arrived == qint64(count) ? int(StatusOk) : statusWhenShort;
}

qint64 ZAVFitDecoder::readRaw(uint8_t *target, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        if (readAheadPos == readAheadEnd) {
            readAhead.resize(size_t(kReadAheadSize));
            // A negative result from read, on error, is treated like end of data; the loop then
            // returns the bytes gathered so far, fewer than count.
            readAheadEnd = input->read(reinterpret_cast<char *>(readAhead.data()), kReadAheadSize);
            readAheadPos = 0;
            if (readAheadEnd <= 0) {
                readAheadEnd = 0;
                break;
            }
        }
        // A request larger than the buffered bytes is filled over several refills, one chunk at a
        // time.
        const qint64 chunk = std::min(count - done, readAheadEnd - readAheadPos);
        std::memcpy(target + done, readAhead.data() + readAheadPos, size_t(chunk));
        done += chunk;
        readAheadPos += chunk;
    }
    return done;
}
