/*
 * Encodes the file-transfer requests into payloads emitted through sig_encodeFrame, and decodes
 * the device's answers into one signal each, chosen by message id alone. Every decoder checks the
 * payload length before reading, and drops a malformed answer with a debug line. Nothing is kept
 * between calls, so the order of requests, chunks and time-outs is left to whoever listens to the
 * signals.
 */
#include "link/scmfiletransfer.h"

#include "link/bigendian.h"

#include <QDebug>

namespace {
constexpr uint8_t kRequestSetId = 0;
constexpr uint8_t kDeleteSucceeded = 2;
} // namespace

void ScmFileTransfer::actFileListReq()
{
    emit sig_encodeFrame(kFileListMsg, kRequestSetId, QByteArray());
}

void ScmFileTransfer::downloadFileReq(uint32_t key, uint8_t type)
{
    QByteArray payload;
    appendU32(payload, key);
    // A key of the device's own files sends type 0 whatever the caller passes; for example key
    // 0xFFFF0001 with type 3 sends 0.
    payload.append(char(key >= kFirstUntypedKey ? 0 : type));
    emit sig_encodeFrame(kDownloadFileMsg, kRequestSetId, payload);
}

void ScmFileTransfer::readChunkReq(uint16_t chunkIndex)
{
    QByteArray payload;
    appendU16(payload, chunkIndex);
    emit sig_encodeFrame(kReadChunkMsg, kRequestSetId, payload);
}

bool ScmFileTransfer::uploadFileReq(uint32_t fileSize, uint16_t chunkCount, QString fileName)
{
    const QByteArray name = encodedFileName(fileName);
    // Checked on the encoded bytes rather than the characters, since one character can take
    // several bytes in the local 8-bit encoding, and the length must fit the single byte written
    // below.
    if (name.size() > kMaxFileNameBytes) {
        qDebug() << "SCM File Transfer: Upload file name is longer than 255 bytes, not sent!";
        return true;
    }
    QByteArray payload;
    appendU32(payload, fileSize);
    appendU16(payload, chunkCount);
    // The payload is 4 bytes of size, 2 of chunk count, 1 of name length and the name: a 10-byte
    // name gives 17 bytes.
    payload.append(char(name.size()));
    payload.append(name);
    emit sig_encodeFrame(kUploadFileMsg, kRequestSetId, payload);
    return false;
}

void ScmFileTransfer::pushChunk(uint16_t chunkIndex, QByteArray data)
{
    QByteArray payload;
    // Two bytes for the chunk index go in front of the data.
    payload.reserve(data.size() + 2);
    appendU16(payload, chunkIndex);
    payload.append(data);
    emit sig_encodeFrame(kPushChunkMsg, kRequestSetId, payload);
}

void ScmFileTransfer::deleteFileReq(uint32_t key)
{
    QByteArray payload;
    appendU32(payload, key);
    emit sig_encodeFrame(kDeleteFileMsg, kRequestSetId, payload);
}

// The set id is ignored: every request here uses set 0, and the answers are told apart by message
// id only.
void ScmFileTransfer::on_frameReceived(uint8_t msgId, uint8_t, QByteArray data)
{
    switch (msgId) {
    case kFileListMsg:
        decodeFileList(data);
        break;
    case kDownloadFileMsg:
        decodeDownloadFile(data);
        break;
    case kReadChunkMsg:
        decodeReadChunk(data);
        break;
    case kPushChunkMsg:
        decodePushChunkRequest(data);
        break;
    case kSessionMsg:
        decodeSession(data);
        break;
    case kDeleteFileMsg:
        decodeDeleteFile(data);
        break;
    default:
        break;
    }
}

void ScmFileTransfer::decodeFileList(const QByteArray &data)
{
    // The first byte announces the key count and each key takes 4 bytes after it. An answer
    // announcing 3 keys in 9 bytes holds (9 - 1) / 4 = 2 complete keys, so 2 are read and the
    // shortfall is logged; bytes past the announced keys are ignored. An empty answer gives 0 keys
    // and an empty list.
    const int announced = data.isEmpty() ? 0 : uint8_t(data.at(0));
    // A short answer must never be read past its end: only complete keys count.
    const int present = data.isEmpty() ? 0 : (data.size() - 1) / 4;
    const int count = qMin(announced, present);
    if (count < announced)
        qDebug() << "SCM File Transfer: File list response holds" << count << "of" << announced
                 << "keys!";
    QList<uint32_t> keys;
    keys.reserve(count);
    for (int i = 0; i < count; ++i)
        keys.append(readU32(data, 1 + 4 * i));
    emit sig_actFileListResp(uint8_t(count), keys);
}

void ScmFileTransfer::decodeDownloadFile(const QByteArray &data)
{
    // Four bytes of file size followed by two of chunk count.
    if (data.size() != 6) {
        qDebug() << "SCM File Transfer: Download file response has invalid payload length!";
        return;
    }
    emit sig_downloadFileResp(readU32(data, 0), readU16(data, 4));
}

void ScmFileTransfer::decodeReadChunk(const QByteArray &data)
{
    // At least one data byte must follow the 2-byte chunk index, so an empty chunk is rejected as
    // well.
    if (data.size() <= 2) {
        qDebug() << "SCM File Transfer: Read chunk response has invalid payload length!";
        return;
    }
    emit sig_readChunkResp(readU16(data, 0), data.mid(2));
}

// Sent by the device to ask for a chunk; the payload is only the 2-byte index it wants next.
void ScmFileTransfer::decodePushChunkRequest(const QByteArray &data)
{
    if (data.size() != 2) {
        qDebug() << "SCM File Transfer: Push chunk request has invalid payload length!";
        return;
    }
    emit sig_pushChunkReq(readU16(data, 0));
}

void ScmFileTransfer::decodeSession(const QByteArray &data)
{
    if (data.size() != 1) {
        qDebug() << "SCM File Transfer: Session response has invalid payload length!";
        return;
    }
    emit sig_sessionResp(uint8_t(data.at(0)));
}

void ScmFileTransfer::decodeDeleteFile(const QByteArray &data)
{
    if (data.size() != 1) {
        qDebug() << "SCM File Transfer: Delete file response has invalid payload length!";
        return;
    }
    // Only response code 2 counts as success; any other byte is announced as failure.
    emit sig_deleteFileResp(uint8_t(data.at(0)) == kDeleteSucceeded);
}
