#pragma once

#include "tests/support/fakeergometer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>

// The ergometer's file store for FakeErgometer (messages 0xE0 to 0xEA): a
// table of stored files (key → bytes) that it lists, serves chunk by chunk
// and deletes, and uploads it asks for one chunk at a time and ends with a
// session result. The wire format is written out here on its own, not with
// the program's code, so the tests check one against the other.
class FakeFileStore : public FakeDeviceModule
{
public:
    // Session result codes the device sends.
    enum Session : uint8_t {
        DownloadSuccess = 1,
        DownloadTimedOut = 2,
        InvalidFileKey = 3,
        TransferError = 4,
        UploadSuccess = 16,
        UploadTimedOut = 17,
        UploadError = 18,
    };

    static constexpr int kUploadChunkSize = 1024;
    static constexpr int kDefaultDownloadChunkSize = 1024;

    // Adds itself to the device and removes itself again when destroyed.
    explicit FakeFileStore(FakeErgometer *device);
    ~FakeFileStore() override;

    void setFile(uint32_t key, const QByteArray &bytes) { storedFiles.insert(key, bytes); }
    void removeFile(uint32_t key) { storedFiles.remove(key); }
    void clearFiles() { storedFiles.clear(); }
    QMap<uint32_t, QByteArray> files() const { return storedFiles; }
    // Uploads the device accepted, by the name they were announced with.
    QMap<QByteArray, QByteArray> uploads() const { return acceptedUploads; }
    // Every upload chunk as it arrived: index and length.
    QList<QPair<uint16_t, int>> pushedChunks() const { return pushLog; }

    // Fault knobs, for downloads and uploads alike.
    void setDownloadChunkSize(int bytes) { downloadChunkSize = qMax(1, bytes); }
    // After this many chunks the device stops serving (download) or asking
    // for (upload) chunks; -1 never stops.
    void setStallAfterChunks(int chunks) { stallAfter = chunks; }
    // Every chunk answer and every chunk request goes out twice.
    void setRepeatChunks(bool repeat) { repeatChunks = repeat; }
    // Chunks go in swapped pairs: a download request for chunk k is answered
    // with chunk k ^ 1; an upload asks for 1, 0, 3, 2, ...
    void setReorderChunks(bool reorder) { reorderChunks = reorder; }
    // The session result that answers the chunk request one past the last
    // (a download's close); -1 leaves that request unanswered.
    void setClosingResult(int code) { closingResult = code; }
    // After the last upload chunk the device asks for one more, which must
    // come empty, before it sends its result.
    void setAskPastTheEnd(bool ask) { askPastTheEnd = ask; }
    // The device keeps this file: a delete of it is answered as failed.
    void keepOnDelete(uint32_t key) { undeletable.insert(key); }

    bool handleFrame(FakeErgometer &device, uint8_t msgId, uint8_t setId,
                     const QByteArray &payload) override;

    // A small activity file in FIT layout: file id and one record a second,
    // created at the FIT time given.
    static QByteArray fitActivityBlob(uint32_t fitTime, int seconds);

private:
    struct Upload {
        bool active = false;
        QByteArray name;
        uint32_t size = 0;
        uint16_t chunkCount = 0;
        QMap<uint16_t, QByteArray> chunks;
        QList<uint16_t> order;
        int nextAsked = 0; // position in order
        bool askedPastTheEnd = false;
    };

    void answerList(FakeErgometer &device);
    void startDownload(FakeErgometer &device, const QByteArray &payload);
    void serveChunk(FakeErgometer &device, const QByteArray &payload);
    void startUpload(FakeErgometer &device, const QByteArray &payload);
    void takeChunk(FakeErgometer &device, const QByteArray &payload);
    void askNextChunk(FakeErgometer &device);
    void finishUpload(FakeErgometer &device);
    void deleteFile(FakeErgometer &device, const QByteArray &payload);
    void endSession(FakeErgometer &device, uint8_t code);
    void send(FakeErgometer &device, uint8_t msgId, const QByteArray &payload, bool repeatable);
    int downloadChunkCount() const;

    QPointer<FakeErgometer> device;
    QMap<uint32_t, QByteArray> storedFiles;
    QMap<QByteArray, QByteArray> acceptedUploads;
    QList<QPair<uint16_t, int>> pushLog;

    bool downloading = false;
    uint32_t downloadKey = 0;
    int chunksServed = 0;
    Upload upload;
    int chunksAsked = 0;

    int downloadChunkSize = kDefaultDownloadChunkSize;
    int stallAfter = -1;
    bool repeatChunks = false;
    bool reorderChunks = false;
    int closingResult = DownloadSuccess;
    bool askPastTheEnd = false;
    QSet<uint32_t> undeletable;
};
