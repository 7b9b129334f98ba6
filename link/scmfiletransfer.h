#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>

// The ergometer's file-transfer messages (0xE0 to 0xEA): encodes the requests
// and decodes the answers. Sequences, time-outs and files belong to
// FileTransfer; this module keeps no state.
class ScmFileTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr uint8_t kFileListMsg = 0xE0;
    static constexpr uint8_t kDownloadFileMsg = 0xE5;
    static constexpr uint8_t kReadChunkMsg = 0xE6;
    static constexpr uint8_t kUploadFileMsg = 0xE7;
    static constexpr uint8_t kPushChunkMsg = 0xE8;
    static constexpr uint8_t kSessionMsg = 0xE9;
    static constexpr uint8_t kDeleteFileMsg = 0xEA;
    // Keys from here on name the device's own files, which take no type.
    static constexpr uint32_t kFirstUntypedKey = 0xFFFF0001u;
    static constexpr int kMaxFileNameBytes = 255;

    ScmFileTransfer() = default;

    void actFileListReq();
    void downloadFileReq(uint32_t key, uint8_t type);
    void readChunkReq(uint16_t chunkIndex);
    // True (and nothing sent) when the encoded name does not fit its length byte.
    bool uploadFileReq(uint32_t fileSize, uint16_t chunkCount, QString fileName);
    void pushChunk(uint16_t chunkIndex, QByteArray data);
    void deleteFileReq(uint32_t key);

    // The bytes an upload request carries for this name.
    static QByteArray encodedFileName(const QString &fileName) { return fileName.toLocal8Bit(); }

public slots:
    void on_frameReceived(uint8_t msgId, uint8_t setId, QByteArray data);
    // Passes the link's loss and return on to the engine, which knows only this module.
    void on_netDisconnected() { emit sig_linkDown(); }
    void on_netConnected() { emit sig_linkUp(); }

signals:
    void sig_encodeFrame(uint8_t msgId, uint8_t setId, QByteArray data);
    void sig_actFileListResp(uint8_t keyCount, QList<uint32_t> keyList);
    void sig_downloadFileResp(uint32_t fileSize, uint16_t chunkCount);
    void sig_readChunkResp(uint16_t chunkIndex, QByteArray chunkData);
    void sig_pushChunkReq(uint16_t chunkIndex);
    void sig_sessionResp(uint8_t respCode);
    void sig_deleteFileResp(bool success);
    void sig_linkDown();
    void sig_linkUp();

private:
    void decodeFileList(const QByteArray &data);
    void decodeDownloadFile(const QByteArray &data);
    void decodeReadChunk(const QByteArray &data);
    void decodePushChunkRequest(const QByteArray &data);
    void decodeSession(const QByteArray &data);
    void decodeDeleteFile(const QByteArray &data);
};
