#pragma once

#include "link/pendinganswers.h"
#include "link/scmfiletransfer.h"
#include "link/unaskedanswers.h"

#include <QBitArray>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

// Runs the file-transfer sequences with the ergometer: lists its activity
// files under readable names, downloads one chunk by chunk, uploads a
// firmware or service-book file as the device asks for its chunks, deletes a
// file, and reports progress, session results and time-outs. One transfer
// (download or upload) runs at a time.
class FileTransfer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kResponseTimeoutMs = 1000;
    static constexpr int kDownloadTimeoutMs = 5000;
    static constexpr int kUploadTimeoutMs = 5000;
    // Once every chunk is out the device flashes before it reports.
    static constexpr int kUploadResultTimeoutMs = 60000;
    static constexpr uint32_t kUploadChunkSize = 1024;
    static constexpr uint32_t kMaxUploadChunks = 0xFFFF;
    static constexpr qint64 kMaxUploadBytes = qint64(kMaxUploadChunks) * kUploadChunkSize;
    static constexpr uint8_t kActivityFileType = 1;
    // The device's session codes of a transfer that ended well.
    static constexpr uint8_t kDownloadSucceeded = 1;
    static constexpr uint8_t kUploadSucceeded = 16;

    // Results the engine reports itself through sig_sessionResponse. The
    // device's session codes fit 8 bits; these lie above them, so neither can
    // be taken for the other.
    enum Result : uint16_t {
        NetworkTimeoutResult = 0x100,
        BusyResult,
        UnknownFileResult,
        TargetNotOpenedResult,
        DownloadFailedResult,
        DownloadStalledResult,
        UploadUnreadableResult,
        UploadEmptyResult,
        UploadTooLargeResult,
        UploadNameTooLongResult,
        ConnectionLostResult,
        UploadIncompleteResult,
        ListGotDownloadSuccessResult,
        ListGotUploadSuccessResult,
        UploadGotDownloadSuccessResult,
        // A delete's outcomes: these name the file.
        DeleteUnansweredResult,
        DeleteNotDoneResult,
        DeleteDoneResult,
        DeleteRefusedResult,
    };
    static bool isDeviceCode(uint16_t code) { return code <= 0xFF; }
    // Every result but the two transfer successes and a done delete is a failure.
    static bool isSuccessResult(uint16_t code)
    {
        return code == kDownloadSucceeded || code == kUploadSucceeded || code == DeleteDoneResult;
    }

    explicit FileTransfer(ScmFileTransfer *protocol);
    ~FileTransfer() override;

    // Each returns true when nothing was sent; the reason follows as a
    // sig_sessionResponse once the caller has returned.
    bool getFileList();
    bool downloadActivityFile(QString name, QString targetPath);
    bool uploadFile(QString path);
    // Sends these bytes under this name: what the user confirmed, read once.
    bool uploadFileContents(QString fileName, QByteArray contents);
    bool deleteFile(QString name);

    bool isTransferRunning() const { return activeTransfer != NoTransfer; }
    // Answers dropped because nothing the engine asked for awaited them.
    quint64 unaskedAnswerCount() const { return unasked.count(); }
    // The names downloads and deletes are looked up in; a list request empties them.
    const QMap<uint32_t, QString> &listedFiles() const { return fileNames; }

    // Tests shorten the limits; the program keeps the defaults.
    void setResponseTimeout(int ms) { responseTimer.setInterval(ms); }
    void setDownloadTimeout(int ms) { downloadTimeoutMs = ms; }
    void setUploadTimeout(int ms) { uploadTimeoutMs = ms; }
    void setUploadResultTimeout(int ms) { uploadResultTimeoutMs = ms; }

    // A device file key is its FIT time: seconds since 1989-12-31 00:00:00 UTC.
    static QDateTime fitTimestampToDateTime(uint32_t timestamp);
    // "yyyy_MM_dd_hh_mm_ss.fit" in UTC; nothing else from the device is used.
    static QString deviceFileName(uint32_t key);
    // The text reported with a result: the engine's own or the device's;
    // a delete's names the file.
    static QString resultText(uint16_t code, const QString &fileName = QString());

signals:
    void sig_sessionResponse(uint16_t resp, QString respStr);
    void sig_progress(uint8_t progress);
    void sig_fileList(QMap<uint32_t, QString> &keyList);
    // The device's answer to the delete of this file.
    void sig_fileDeleted(bool success, QString name);

private slots:
    void on_responseTimerTimeout();
    void on_downloadTimerTimeout();
    void on_uploadTimerTimeout();
    void on_actFileListResp(uint8_t keyCount, QList<uint32_t> keyList);
    void on_downloadFileResp(uint32_t fileSize, uint16_t chunkCount);
    void on_readChunkResp(uint16_t chunkIndex, QByteArray chunkData);
    void on_pushChunkReq(uint16_t chunkIndex);
    void on_sessionResp(uint8_t respCode);
    void on_deleteFileResp(bool success);
    void on_linkDown();
    void on_linkUp();

private:
    enum Transfer { NoTransfer, Download, Upload };
    // How the last transfer ended, for the log line of a result that comes after.
    enum Ending { NothingEnded, TransferFailed, DownloadSaved, UploadSucceeded };

    bool refuse(Result result);
    void report(uint16_t code);
    void reportDelete(Result result, const QString &name);
    void requestList();
    void sendRequest(std::function<void()> send);
    void releaseHeldRequests();
    void sendUploadRequest(const QString &fileName);
    uint32_t keyOf(const QString &name) const;
    bool prepareUpload(const QString &fileName, const QByteArray &contents, Result &refusal);
    bool writeChunk(const QByteArray &data);
    void finishDownload();
    void failDownload(uint16_t code);
    void endUpload();
    void failUpload(uint16_t code);
    void handleDownloadResult(uint8_t code);
    void handleUploadResult(uint8_t code);
    static uint16_t listResult(uint8_t code);
    QString unclaimedResultWhen() const;
    void logUnclaimedResult(uint8_t code, const QString &when);
    void forgetLostDeletes();
    void settleLostDeletes();
    uint32_t partLength(uint16_t chunkIndex) const;
    void emitDownloadProgress(uint16_t chunkIndex);

    ScmFileTransfer *protocol = nullptr;
    QTimer responseTimer;
    QByteArray uploadBuffer;
    QTimer *downloadTimer = nullptr;
    uint32_t uploadSize = 0;
    uint32_t uploadPos = 0; // distinct bytes sent so far
    // Written beside the chosen file and moved over it only when complete.
    std::unique_ptr<QSaveFile> targetFile;
    uint32_t chunkCount = 0;
    uint32_t fileSize = 0;
    int32_t requestedChunk = 0;
    QMap<uint32_t, QString> fileNames;

    QTimer *uploadTimer = nullptr;
    int downloadTimeoutMs = kDownloadTimeoutMs;
    int uploadTimeoutMs = kUploadTimeoutMs;
    int uploadResultTimeoutMs = kUploadResultTimeoutMs;
    Transfer activeTransfer = NoTransfer;
    bool awaitingFirstAnswer = false;
    uint32_t bytesWritten = 0;
    Ending lastEnding = NothingEnded;
    bool listRequested = false;
    uint32_t chunkSize = 0; // of every downloaded chunk but the last, from the first
    uint16_t uploadChunkCount = 0;
    QBitArray sentChunks;
    // Runs while the result closing a saved download is due: list, download
    // and upload requests made meanwhile are held until it comes or this ends.
    QTimer *closingTimer = nullptr;
    QList<std::function<void()>> heldRequests;
    // Names of the deletes whose answers are still owed, in the order asked.
    QStringList owedDeletes;
    // Deletes the link lost before their answers came: the device may or
    // may not have carried them out, so the next list tells.
    QStringList lostDeletes;
    bool listAfterReconnect = false;
    // From the link's loss until it is up again.
    bool linkWentDown = false;
    UnaskedAnswers unasked{QStringLiteral("File Transfer")};
};
