/*
 * Implements the simulated device's file store as a module. Each request message is dispatched to
 * a handler that reads or changes the stored-file table, the one download in progress or the one
 * upload in progress, and answers through the device's reply so all of the ergometer's knobs still
 * apply. A download is opened by a request naming a key; it is then served one chunk per request
 * until the client asks for the index one past the last. An upload is opened by an announcement;
 * the store then asks for chunks in its chosen order, checks each one and ends with a session
 * result. The file also builds a small FIT activity file for tests to store and fetch.
 */
#include "tests/support/fakefilestore.h"

namespace {
constexpr uint8_t kListMsg = 0xE0;
constexpr uint8_t kDownloadMsg = 0xE5;
constexpr uint8_t kChunkMsg = 0xE6;
constexpr uint8_t kUploadMsg = 0xE7;
constexpr uint8_t kPushMsg = 0xE8;
// Session results are only ever sent. handleFrame does not take this id, so a frame under it goes
// on to other modules.
constexpr uint8_t kSessionMsg = 0xE9;
constexpr uint8_t kDeleteMsg = 0xEA;

// Big-endian reads with no bounds check of their own: the bytes 0x01 0x02 give 0x0102. Each caller
// checks the payload size first.
uint16_t be16(const QByteArray &bytes, int at)
{
    return uint16_t(uint8_t(bytes.at(at)) << 8 | uint8_t(bytes.at(at + 1)));
}

uint32_t be32(const QByteArray &bytes, int at)
{
    return uint32_t(be16(bytes, at)) << 16 | be16(bytes, at + 2);
}

QByteArray toBe16(uint16_t value)
{
    QByteArray bytes;
    bytes.append(char(value >> 8));
    bytes.append(char(value));
    return bytes;
}

QByteArray toBe32(uint32_t value)
{
    return toBe16(uint16_t(value >> 16)) + toBe16(uint16_t(value));
}

// Least significant byte first: 300 with size 2 gives 0x2C 0x01.
void appendLe(QByteArray &bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// Processes each byte as two 4-bit halves, low half first. Each step shifts the running value
// right by four and folds in two table entries.
uint16_t fitCrc(const QByteArray &bytes)
{
    static const uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00,
                                       0x2800, 0xE401, 0xA001, 0x6C00, 0x7800, 0xB401,
                                       0x5000, 0x9C01, 0x8801, 0x4400};
    uint16_t crc = 0;
    for (char c : bytes) {
        const uint8_t b = uint8_t(c);
        uint16_t tmp = table[crc & 0xF];
        crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ table[b & 0xF];
        tmp = table[crc & 0xF];
        crc = ((crc >> 4) & 0x0FFF) ^ tmp ^ table[(b >> 4) & 0xF];
    }
    return crc;
}

// A definition record: local type, global message, then (number, size, base type) per field.
QByteArray fitDefinition(uint8_t localType, uint16_t global, const QList<QList<uint8_t>> &fields)
{
    // Each inner list is copied byte for byte, so it must hold exactly number, size and base type
    // for the field count byte to describe the record.
    QByteArray bytes;
    bytes.append(char(0x40 | localType));
    bytes.append(char(0)); // reserved
    bytes.append(char(0)); // little-endian
    appendLe(bytes, global, 2);
    bytes.append(char(fields.size()));
    for (const auto &field : fields)
        for (uint8_t b : field)
            bytes.append(char(b));
    return bytes;
}
} // namespace

// device is a QPointer, so the destructor skips removal if the ergometer was destroyed first.
FakeFileStore::FakeFileStore(FakeErgometer *fake) : device(fake)
{
    if (device)
        device->addModule(this);
}

FakeFileStore::~FakeFileStore()
{
    if (device)
        device->removeModule(this);
}

// The set id is ignored. Any other message returns false so that later modules can take it.
bool FakeFileStore::handleFrame(FakeErgometer &fake, uint8_t msgId, uint8_t,
                                const QByteArray &payload)
{
    switch (msgId) {
    case kListMsg:
        answerList(fake);
        return true;
    case kDownloadMsg:
        startDownload(fake, payload);
        return true;
    case kChunkMsg:
        serveChunk(fake, payload);
        return true;
    case kUploadMsg:
        startUpload(fake, payload);
        return true;
    case kPushMsg:
        takeChunk(fake, payload);
        return true;
    case kDeleteMsg:
        deleteFile(fake, payload);
        return true;
    default:
        return false;
    }
}

// Both copies go through reply, so the delay, split and join knobs act on each one.
void FakeFileStore::send(FakeErgometer &fake, uint8_t msgId, const QByteArray &payload,
                         bool repeatable)
{
    fake.reply(msgId, 0, payload);
    if (repeatable && repeatChunks)
        fake.reply(msgId, 0, payload);
}

void FakeFileStore::endSession(FakeErgometer &fake, uint8_t code)
{
    fake.reply(kSessionMsg, 0, QByteArray(1, char(code)));
}

void FakeFileStore::answerList(FakeErgometer &fake)
{
    // The count travels in one byte, so at most the 255 lowest keys are listed; QMap yields keys
    // in ascending order. Keys 7 and 9 give 02 00000007 00000009.
    const QList<uint32_t> keys = storedFiles.keys().mid(0, 255);
    QByteArray payload(1, char(keys.size()));
    for (uint32_t key : keys)
        payload.append(toBe32(key));
    fake.reply(kListMsg, 0, payload);
}

int FakeFileStore::downloadChunkCount() const
{
    // Ceiling division: a 2500-byte file with 1024-byte chunks has 3 chunks. An empty or missing
    // file has 0.
    const int size = storedFiles.value(downloadKey).size();
    return (size + downloadChunkSize - 1) / downloadChunkSize;
}

void FakeFileStore::startDownload(FakeErgometer &fake, const QByteArray &payload)
{
    // The request is a 4-byte key followed by one more byte that is not read.
    if (payload.size() != 5) {
        endSession(fake, TransferError);
        return;
    }
    const uint32_t key = be32(payload, 0);
    if (!storedFiles.contains(key)) {
        // An unknown key also cancels any download already open.
        downloading = false;
        endSession(fake, InvalidFileKey);
        return;
    }
    downloading = true;
    downloadKey = key;
    chunksServed = 0;
    // The answer is the file size in 4 bytes, then the chunk count in 2.
    fake.reply(kDownloadMsg, 0,
               toBe32(uint32_t(storedFiles.value(key).size())) + toBe16(uint16_t(downloadChunkCount())));
}

void FakeFileStore::serveChunk(FakeErgometer &fake, const QByteArray &payload)
{
    if (!downloading || payload.size() != 2) {
        endSession(fake, TransferError);
        return;
    }
    const int requested = be16(payload, 0);
    const int count = downloadChunkCount();
    // Asking beyond the close index is an error and ends the download.
    if (requested > count) {
        downloading = false;
        endSession(fake, TransferError);
        return;
    }
    // The index one past the last closes the download. With closingResult at -1 nothing answers
    // it.
    if (requested == count) {
        downloading = false;
        if (closingResult >= 0)
            endSession(fake, uint8_t(closingResult));
        return;
    }
    // Stalled requests get no answer and are not counted, so every later request stays stalled
    // too.
    if (stallAfter >= 0 && chunksServed >= stallAfter)
        return;
    ++chunksServed;
    int served = requested;
    // Swaps neighbours unless the partner lies past the end. With 3 chunks, 0 gets 1, 1 gets 0 and
    // 2 gets 2.
    if (reorderChunks && (requested ^ 1) < count)
        served = requested ^ 1;
    const QByteArray data = storedFiles.value(downloadKey).mid(served * downloadChunkSize,
                                                               downloadChunkSize);
    // The answer names the chunk actually sent, so a reordered reply is visible to the client. The
    // last chunk is shorter when the size is not a multiple of the chunk size.
    send(fake, kChunkMsg, toBe16(uint16_t(served)) + data, true);
}

void FakeFileStore::startUpload(FakeErgometer &fake, const QByteArray &payload)
{
    // Reset before validation, so a rejected announcement leaves no upload active.
    upload = Upload();
    chunksAsked = 0;
    // Announcement layout: size (4 bytes), chunk count (2), name length (1), then exactly that
    // many name bytes.
    if (payload.size() < 7 || payload.size() != 7 + uint8_t(payload.at(6))) {
        endSession(fake, UploadError);
        return;
    }
    upload.size = be32(payload, 0);
    upload.chunkCount = be16(payload, 4);
    upload.name = payload.mid(7);
    // The count must equal the ceiling of size over 1024, so 2049 bytes need 3 chunks.
    const uint32_t expectedChunks = (upload.size + kUploadChunkSize - 1) / kUploadChunkSize;
    if (upload.size == 0 || upload.chunkCount != expectedChunks) {
        endSession(fake, UploadError);
        return;
    }
    upload.active = true;
    for (int i = 0; i < upload.chunkCount; ++i)
        upload.order.append(uint16_t(reorderChunks ? ((i ^ 1) < upload.chunkCount ? i ^ 1 : i) : i));
    askNextChunk(fake);
}

void FakeFileStore::askNextChunk(FakeErgometer &fake)
{
    // A stalled ask leaves the upload active but silent. chunksAsked counts asks, not arrivals.
    if (stallAfter >= 0 && chunksAsked >= stallAfter)
        return;
    ++chunksAsked;
    send(fake, kPushMsg, toBe16(upload.order.at(upload.nextAsked)), true);
}

void FakeFileStore::takeChunk(FakeErgometer &fake, const QByteArray &payload)
{
    if (!upload.active || payload.size() < 2)
        return;
    const uint16_t index = be16(payload, 0);
    const QByteArray data = payload.mid(2);
    // Logged before any check, so rejected and repeated chunks appear too.
    pushLog.append({index, int(data.size())});
    // Index chunkCount is legal only after askPastTheEnd has asked for it, and then it must be
    // empty.
    if (upload.askedPastTheEnd && index == upload.chunkCount) {
        if (!data.isEmpty()) {
            upload.active = false;
            endSession(fake, UploadError);
            return;
        }
        finishUpload(fake);
        return;
    }
    const bool last = index + 1 == upload.chunkCount;
    // The last chunk carries the remainder: with size 2049, chunk 2 must hold 1 byte. Every other
    // chunk must hold exactly 1024.
    const int expected = last ? int(upload.size - uint32_t(index) * kUploadChunkSize)
                              : kUploadChunkSize;
    if (index >= upload.chunkCount || data.size() != expected) {
        upload.active = false;
        endSession(fake, UploadError);
        return;
    }
    // A valid chunk other than the one asked for is ignored without ending the session, and no new
    // ask goes out.
    if (upload.nextAsked >= upload.order.size() || index != upload.order.at(upload.nextAsked))
        return; // a repeat of a chunk already taken
    upload.chunks.insert(index, data);
    // Each accepted chunk triggers the next ask, so the store asks for one chunk at a time.
    if (++upload.nextAsked < upload.order.size()) {
        askNextChunk(fake);
        return;
    }
    if (askPastTheEnd) {
        upload.askedPastTheEnd = true;
        send(fake, kPushMsg, toBe16(upload.chunkCount), true);
        return;
    }
    finishUpload(fake);
}

void FakeFileStore::finishUpload(FakeErgometer &fake)
{
    QByteArray whole;
    // QMap iterates by ascending index, so chunks taken out of order are joined in file order.
    for (const QByteArray &chunk : std::as_const(upload.chunks))
        whole.append(chunk);
    upload.active = false;
    if (uint32_t(whole.size()) != upload.size) {
        endSession(fake, UploadError);
        return;
    }
    // An upload under a name that was already accepted replaces the earlier bytes.
    acceptedUploads.insert(upload.name, whole);
    endSession(fake, UploadSuccess);
}

void FakeFileStore::deleteFile(FakeErgometer &fake, const QByteArray &payload)
{
    // The keep check runs before remove, so a kept file is never erased. A payload that is not 4
    // bytes also fails. The answer byte is 2 when the file was removed and 1 otherwise.
    const bool removed = payload.size() == 4 && !undeletable.contains(be32(payload, 0))
                         && storedFiles.remove(be32(payload, 0)) > 0;
    fake.reply(kDeleteMsg, 0, QByteArray(1, char(removed ? 2 : 1)));
}

QByteArray FakeFileStore::fitActivityBlob(uint32_t fitTime, int seconds)
{
    QByteArray records;
    // file_id: type, manufacturer, product, serial number, time created
    records += fitDefinition(0, 0, {{0, 1, 0x00}, {1, 2, 0x84}, {2, 2, 0x84}, {3, 4, 0x8C},
                                    {4, 4, 0x86}});
    records.append(char(0x00));
    appendLe(records, 4, 1); // activity
    appendLe(records, 6, 2);
    appendLe(records, 300, 2);
    appendLe(records, 12345, 4);
    appendLe(records, fitTime, 4);
    // record: timestamp, power, cadence, heart rate
    records += fitDefinition(1, 20, {{253, 4, 0x86}, {7, 2, 0x84}, {4, 1, 0x02}, {3, 1, 0x02}});
    // One record per second. Power cycles through 150–229, cadence through 85–94 and heart rate
    // through 120–149; at s = 12 they are 154, 87 and 132.
    for (int s = 0; s < seconds; ++s) {
        records.append(char(0x01));
        appendLe(records, fitTime + uint32_t(s), 4);
        appendLe(records, uint32_t(150 + (s * 7) % 80), 2);
        appendLe(records, uint32_t(85 + s % 10), 1);
        appendLe(records, uint32_t(120 + s % 30), 1);
    }

    // Records are built first because the header carries their length. The first header byte
    // equals the header's own size: twelve bytes plus their 2-byte CRC make 14.
    QByteArray file;
    file.append(char(14));
    file.append(char(0x20));
    appendLe(file, 2132, 2);
    appendLe(file, uint32_t(records.size()), 4);
    file.append(".FIT");
    appendLe(file, fitCrc(file), 2);
    file += records;
    // The closing CRC covers the header, the header CRC and the records.
    appendLe(file, fitCrc(file), 2);
    return file;
}
