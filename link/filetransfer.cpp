#include "link/filetransfer.h"

#include "link/devicestatustexts.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>
#include <utility>

namespace {
constexpr qint64 kFitEpochOffset = 631065600; // 1989-12-31 00:00:00 UTC in Unix time

bool isDownloadResult(uint8_t code)
{
    return code >= 1 && code <= 4;
}

bool isUploadResult(uint8_t code)
{
    return code >= 16 && code <= 18;
}

uint8_t percent(quint64 part, quint64 whole)
{
    if (whole == 0)
        return 0;
    return uint8_t(std::min<quint64>(100, part * 100 / whole));
}
} // namespace

FileTransfer::FileTransfer(ScmFileTransfer *fileTransferProtocol) : protocol(fileTransferProtocol)
{
    downloadTimer = new QTimer(this);
    downloadTimer->setSingleShot(true);
    connect(downloadTimer, &QTimer::timeout, this, &FileTransfer::on_downloadTimerTimeout);
    uploadTimer = new QTimer(this);
    uploadTimer->setSingleShot(true);
    connect(uploadTimer, &QTimer::timeout, this, &FileTransfer::on_uploadTimerTimeout);
    closingTimer = new QTimer(this);
    closingTimer->setSingleShot(true);
    connect(closingTimer, &QTimer::timeout, this, &FileTransfer::releaseHeldRequests);
    responseTimer.setInterval(kResponseTimeoutMs);
    connect(&responseTimer, &QTimer::timeout, this, &FileTransfer::on_responseTimerTimeout);

    connect(protocol, &ScmFileTransfer::sig_actFileListResp, this,
            &FileTransfer::on_actFileListResp);
    connect(protocol, &ScmFileTransfer::sig_downloadFileResp, this,
            &FileTransfer::on_downloadFileResp);
    connect(protocol, &ScmFileTransfer::sig_pushChunkReq, this, &FileTransfer::on_pushChunkReq);
    connect(protocol, &ScmFileTransfer::sig_readChunkResp, this, &FileTransfer::on_readChunkResp);
    connect(protocol, &ScmFileTransfer::sig_sessionResp, this, &FileTransfer::on_sessionResp);
    connect(protocol, &ScmFileTransfer::sig_deleteFileResp, this,
            &FileTransfer::on_deleteFileResp);
    connect(protocol, &ScmFileTransfer::sig_linkDown, this, &FileTransfer::on_linkDown);
    connect(protocol, &ScmFileTransfer::sig_linkUp, this, &FileTransfer::on_linkUp);
}

// An unfinished download's temporary file goes with targetFile.
FileTransfer::~FileTransfer() = default;

QDateTime FileTransfer::fitTimestampToDateTime(uint32_t timestamp)
{
    return QDateTime::fromSecsSinceEpoch(qint64(timestamp) + kFitEpochOffset, Qt::UTC);
}

QString FileTransfer::deviceFileName(uint32_t key)
{
    const QDateTime time = fitTimestampToDateTime(key);
    const QDate date = time.date();
    const QTime clock = time.time();
    return QStringLiteral("%1_%2_%3_%4_%5_%6.fit")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(clock.hour(), 2, 10, QLatin1Char('0'))
        .arg(clock.minute(), 2, 10, QLatin1Char('0'))
        .arg(clock.second(), 2, 10, QLatin1Char('0'));
}

QString FileTransfer::resultText(uint16_t code, const QString &fileName)
{
    if (isDeviceCode(code))
        return fileTransferStatusText(code);
    switch (code) {
    case NetworkTimeoutResult:
        return QStringLiteral("Network timeout!");
    case BusyResult:
        return QStringLiteral("File Transfer: Another transfer is still running!");
    case UnknownFileResult:
        return QStringLiteral("File Transfer: File is not in the device's file list!");
    case TargetNotOpenedResult:
        return QStringLiteral("File Transfer: Target file could not be opened!");
    case DownloadFailedResult:
        return QStringLiteral("File Transfer: Download failed, nothing was saved!");
    case DownloadStalledResult:
        return QStringLiteral("File Transfer: Download stalled, nothing was saved!");
    case UploadUnreadableResult:
        return QStringLiteral("File Transfer: Upload file could not be read!");
    case UploadEmptyResult:
        return QStringLiteral("File Transfer: Upload file is empty!");
    case UploadTooLargeResult:
        return QStringLiteral("File Transfer: Upload file is too large!");
    case UploadNameTooLongResult:
        return QStringLiteral("File Transfer: Upload file name is too long!");
    case ConnectionLostResult:
        return QStringLiteral("File Transfer: Connection lost!");
    case UploadIncompleteResult:
        return QStringLiteral("File Transfer: Upload ended before the whole file was sent!");
    case ListGotDownloadSuccessResult:
        return QStringLiteral(
            "File Transfer: No file list: the device answered with a download's success!");
    case ListGotUploadSuccessResult:
        return QStringLiteral(
            "File Transfer: No file list: the device answered with an upload's success!");
    case UploadGotDownloadSuccessResult:
        return QStringLiteral(
            "File Transfer: Upload failed: the device answered with a download's success!");
    case DeleteUnansweredResult:
        return QStringLiteral("File Transfer: Connection lost before the device answered the "
                              "delete of %1! The file list is read again once connected.")
            .arg(fileName);
    case DeleteNotDoneResult:
        return QStringLiteral("File Transfer: %1 was not deleted!").arg(fileName);
    case DeleteDoneResult:
        return QStringLiteral("File was deleted successfully: %1").arg(fileName);
    case DeleteRefusedResult:
        return QStringLiteral("Delete file failed: %1").arg(fileName);
    default:
        return fileTransferStatusText(code);
    }
}

bool FileTransfer::getFileList()
{
    if (isTransferRunning())
        return refuse(BusyResult);
    requestList();
    return false;
}

void FileTransfer::requestList()
{
    fileNames.clear();
    listRequested = true;
    sendRequest([this] {
        responseTimer.start();
        protocol->actFileListReq();
    });
}

bool FileTransfer::downloadActivityFile(QString name, QString targetPath)
{
    if (isTransferRunning())
        return refuse(BusyResult);
    const uint32_t key = keyOf(name);
    if (key == 0)
        return refuse(UnknownFileResult);
    auto file = std::make_unique<QSaveFile>(targetPath);
    if (!file->open(QIODevice::WriteOnly)) {
        qDebug().noquote() << "File Transfer: cannot open" << targetPath << file->errorString();
        return refuse(TargetNotOpenedResult);
    }
    targetFile = std::move(file);
    activeTransfer = Download;
    awaitingFirstAnswer = true;
    lastEnding = NothingEnded;
    chunkCount = 0;
    fileSize = 0;
    bytesWritten = 0;
    chunkSize = 0;
    requestedChunk = 0;
    sendRequest([this, key] {
        responseTimer.start();
        downloadTimer->start(downloadTimeoutMs);
        protocol->downloadFileReq(key, kActivityFileType);
    });
    return false;
}

bool FileTransfer::uploadFile(QString path)
{
    if (isTransferRunning())
        return refuse(BusyResult);
    // Opening a FIFO or a device would block until someone writes to it.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return refuse(UploadUnreadableResult);
    // Too large to send is not worth reading.
    if (file.size() > kMaxUploadBytes)
        return refuse(UploadTooLargeResult);
    const QByteArray contents = file.readAll();
    if (contents.size() != file.size())
        return refuse(UploadUnreadableResult);
    return uploadFileContents(QFileInfo(path).fileName(), contents);
}

bool FileTransfer::uploadFileContents(QString fileName, QByteArray contents)
{
    if (isTransferRunning())
        return refuse(BusyResult);
    Result refusal = UploadEmptyResult;
    if (!prepareUpload(fileName, contents, refusal))
        return refuse(refusal);
    activeTransfer = Upload;
    awaitingFirstAnswer = true;
    lastEnding = NothingEnded;
    sendRequest([this, fileName] { sendUploadRequest(fileName); });
    return false;
}

void FileTransfer::sendUploadRequest(const QString &fileName)
{
    // The name was checked before; the protocol refuses no other.
    if (protocol->uploadFileReq(uploadSize, uploadChunkCount, fileName)) {
        endUpload();
        lastEnding = TransferFailed;
        refuse(UploadNameTooLongResult);
        return;
    }
    responseTimer.start();
    uploadTimer->start(uploadTimeoutMs);
}

bool FileTransfer::deleteFile(QString name)
{
    if (isTransferRunning())
        return refuse(BusyResult);
    const uint32_t key = keyOf(name);
    if (key == 0)
        return refuse(UnknownFileResult);
    owedDeletes.append(name);
    // No more answers than the link holds requests on their way can come.
    if (owedDeletes.size() > PendingAnswers::kMaxOwed)
        owedDeletes.removeFirst();
    protocol->deleteFileReq(key);
    return false;
}

bool FileTransfer::refuse(Result result)
{
    // Callers show their own "in progress" text right after the call; the
    // reason must arrive after it to stay visible.
    QMetaObject::invokeMethod(this, [this, result] { report(result); }, Qt::QueuedConnection);
    return true;
}

void FileTransfer::report(uint16_t code)
{
    emit sig_sessionResponse(code, resultText(code));
}

// The device answers in order, and its refusal of a request cannot be told
// from the result closing a saved download by the code: a request made
// while that result is due goes out once it has come or its time is up.
void FileTransfer::sendRequest(std::function<void()> send)
{
    if (closingTimer->isActive())
        heldRequests.append(std::move(send));
    else
        send();
}

void FileTransfer::releaseHeldRequests()
{
    closingTimer->stop();
    const QList<std::function<void()>> requests = std::exchange(heldRequests, {});
    for (const auto &send : requests)
        send();
}

uint32_t FileTransfer::keyOf(const QString &name) const
{
    for (auto it = fileNames.constBegin(); it != fileNames.constEnd(); ++it)
        if (it.value() == name)
            return it.key();
    return 0;
}

// Checks that the device can take the file and keeps its bytes; nothing is sent.
bool FileTransfer::prepareUpload(const QString &fileName, const QByteArray &contents,
                                 Result &refusal)
{
    if (contents.isEmpty()) {
        refusal = UploadEmptyResult;
        return false;
    }
    if (contents.size() > kMaxUploadBytes) {
        refusal = UploadTooLargeResult;
        return false;
    }
    if (ScmFileTransfer::encodedFileName(fileName).size() > ScmFileTransfer::kMaxFileNameBytes) {
        refusal = UploadNameTooLongResult;
        return false;
    }
    uploadBuffer = contents;
    uploadSize = uint32_t(contents.size());
    uploadPos = 0;
    uploadChunkCount = uint16_t((uploadSize + kUploadChunkSize - 1) / kUploadChunkSize);
    sentChunks = QBitArray(uploadChunkCount);
    return true;
}

void FileTransfer::on_responseTimerTimeout()
{
    responseTimer.stop();
    listRequested = false;
    if (activeTransfer == Download)
        failDownload(NetworkTimeoutResult);
    else if (activeTransfer == Upload)
        failUpload(NetworkTimeoutResult);
    else
        report(NetworkTimeoutResult);
}

void FileTransfer::on_downloadTimerTimeout()
{
    if (activeTransfer == Download)
        failDownload(DownloadStalledResult);
}

void FileTransfer::on_uploadTimerTimeout()
{
    if (activeTransfer == Upload)
        failUpload(NetworkTimeoutResult);
}

void FileTransfer::on_actFileListResp(uint8_t keyCount, QList<uint32_t> keyList)
{
    // One answer per request: lists a device sends on its own would pile
    // up and refill the page each time. An answer holds at most 255 keys.
    if (!listRequested) {
        unasked.drop("file list");
        return;
    }
    listRequested = false;
    responseTimer.stop();
    const int count = std::min<int>(keyCount, keyList.size());
    for (int i = 0; i < count; ++i) {
        // Key 0 stands for "not listed" in keyOf: a file under it could
        // never be downloaded or deleted, so it is not shown.
        if (keyList.at(i) == 0)
            continue;
        fileNames.insert(keyList.at(i), deviceFileName(keyList.at(i)));
    }
    emit sig_fileList(fileNames);
    settleLostDeletes();
}

// What the list shows is what the device did with each delete the link lost.
void FileTransfer::settleLostDeletes()
{
    listAfterReconnect = false;
    const QStringList lost = std::exchange(lostDeletes, {});
    QStringList kept;
    for (const QString &name : lost)
        if (keyOf(name) != 0)
            kept.append(name);
    // Known before any is reported: a listener may ask for the list again,
    // which empties the names. Those not done come last, so what a status
    // line is left showing is never a success while one of them failed.
    for (const QString &name : lost)
        if (!kept.contains(name))
            reportDelete(DeleteDoneResult, name);
    for (const QString &name : kept)
        reportDelete(DeleteNotDoneResult, name);
}

void FileTransfer::reportDelete(Result result, const QString &name)
{
    emit sig_sessionResponse(result, resultText(result, name));
}

void FileTransfer::on_downloadFileResp(uint32_t size, uint16_t count)
{
    // Only the answer a download awaits is one: any other would stop the
    // time-out of the request that is really out.
    if (activeTransfer != Download || !awaitingFirstAnswer) {
        unasked.drop("download answer");
        return;
    }
    responseTimer.stop();
    awaitingFirstAnswer = false;
    if (size == 0 || count == 0) {
        qDebug() << "File Transfer: device announced an empty download of" << size << "bytes in"
                 << count << "chunks";
        failDownload(DownloadFailedResult);
        return;
    }
    fileSize = size;
    chunkCount = count;
    requestedChunk = 0;
    downloadTimer->start(downloadTimeoutMs);
    protocol->readChunkReq(0);
}

void FileTransfer::on_readChunkResp(uint16_t chunkIndex, QByteArray chunkData)
{
    // Only the chunk asked for is written, so a repeat or a stray chunk
    // cannot end up in the file twice or out of place.
    if (activeTransfer != Download || awaitingFirstAnswer
        || int32_t(chunkIndex) != requestedChunk) {
        unasked.drop("chunk answer");
        return;
    }
    responseTimer.stop();
    downloadTimer->start(downloadTimeoutMs);
    if (uint32_t(chunkData.size()) > partLength(chunkIndex)) {
        qDebug() << "File Transfer: chunk" << chunkIndex << "holds" << chunkData.size()
                 << "bytes, more than the" << partLength(chunkIndex) << "it stands for";
        failDownload(DownloadFailedResult);
        return;
    }
    if (chunkIndex == 0)
        chunkSize = uint32_t(chunkData.size());
    if (!writeChunk(chunkData)) {
        failDownload(DownloadFailedResult);
        return;
    }
    qDebug().nospace() << "Chunk Count: " << chunkCount << " Chunk Index: " << chunkIndex
                       << " Chunk Size: " << chunkData.size();
    emitDownloadProgress(chunkIndex);
    if (uint32_t(chunkIndex) + 1 == chunkCount) {
        finishDownload();
        return;
    }
    ++requestedChunk;
    protocol->readChunkReq(uint16_t(requestedChunk));
}

void FileTransfer::emitDownloadProgress(uint16_t chunkIndex)
{
    // Counts one chunk ahead, as the device's own progress does.
    emit sig_progress(percent(quint64(chunkIndex) + 2, chunkCount));
}

// The bytes of the file a chunk stands for: the first chunk may hold the
// whole file and sets the size of the others; none runs past the file's end.
uint32_t FileTransfer::partLength(uint16_t chunkIndex) const
{
    if (chunkIndex == 0)
        return fileSize;
    const quint64 start = quint64(chunkIndex) * chunkSize;
    if (start >= fileSize)
        return 0;
    return uint32_t(std::min<quint64>(chunkSize, fileSize - start));
}

bool FileTransfer::writeChunk(const QByteArray &data)
{
    if (targetFile->write(data) != data.size()) {
        qDebug().noquote() << "File Transfer: write failed:" << targetFile->errorString();
        return false;
    }
    bytesWritten += uint32_t(data.size());
    return true;
}

void FileTransfer::finishDownload()
{
    downloadTimer->stop();
    if (bytesWritten != fileSize) {
        qDebug() << "File Transfer: download holds" << bytesWritten << "of" << fileSize
                 << "bytes";
        failDownload(DownloadFailedResult);
        return;
    }
    if (!targetFile->commit()) {
        qDebug().noquote() << "File Transfer: saving failed:" << targetFile->errorString();
        failDownload(DownloadFailedResult);
        return;
    }
    targetFile.reset();
    activeTransfer = NoTransfer;
    lastEnding = DownloadSaved;
    // The device closes its session with a result when asked one past the
    // last chunk; the file is saved whatever that result says, or if none comes.
    protocol->readChunkReq(uint16_t(chunkCount));
    closingTimer->start(responseTimer.interval());
    report(kDownloadSucceeded);
}

void FileTransfer::failDownload(uint16_t code)
{
    targetFile.reset(); // discards the partial copy; an existing file stays as it was
    downloadTimer->stop();
    activeTransfer = NoTransfer;
    awaitingFirstAnswer = false;
    chunkCount = 0;
    fileSize = 0;
    lastEnding = TransferFailed;
    report(code);
}

void FileTransfer::on_pushChunkReq(uint16_t chunkIndex)
{
    if (activeTransfer != Upload) {
        unasked.drop("chunk request");
        return;
    }
    responseTimer.stop();
    if (chunkIndex > uploadChunkCount) {
        qDebug() << "File Transfer: upload chunk" << chunkIndex << "refused, the file has"
                 << uploadChunkCount << "chunks";
        return;
    }
    awaitingFirstAnswer = false;
    // The device may ask one past the last chunk: it gets an empty one and
    // still ends the upload with its result.
    const bool pastTheEnd = chunkIndex == uploadChunkCount;
    const QByteArray chunk =
        pastTheEnd ? QByteArray()
                   : uploadBuffer.mid(qint64(chunkIndex) * kUploadChunkSize, kUploadChunkSize);
    protocol->pushChunk(chunkIndex, chunk);
    if (!pastTheEnd && !sentChunks.testBit(chunkIndex)) {
        sentChunks.setBit(chunkIndex);
        uploadPos += uint32_t(chunk.size());
    }
    uploadTimer->start(uploadPos == uploadSize ? uploadResultTimeoutMs : uploadTimeoutMs);
    emit sig_progress(percent(uploadPos, uploadSize));
}

void FileTransfer::endUpload()
{
    uploadTimer->stop();
    activeTransfer = NoTransfer;
    awaitingFirstAnswer = false;
    uploadBuffer.clear();
    sentChunks.clear();
}

void FileTransfer::failUpload(uint16_t code)
{
    endUpload();
    lastEnding = TransferFailed;
    report(code);
}

// A result is the answer to a list, download or upload request that awaits
// its first answer, whatever its code; later it is an outcome only for the
// transfer that runs and of its kind. Any other is only logged.
void FileTransfer::on_sessionResp(uint8_t respCode)
{
    if (closingTimer->isActive()) {
        logUnclaimedResult(respCode, QStringLiteral("after the download was saved"));
        releaseHeldRequests();
    } else if (listRequested) {
        // A list is asked only while no transfer runs, so a transfer started
        // since is answered behind it.
        listRequested = false;
        responseTimer.stop();
        report(listResult(respCode));
    } else if (activeTransfer == Download && (awaitingFirstAnswer || isDownloadResult(respCode))) {
        responseTimer.stop();
        handleDownloadResult(respCode);
    } else if (activeTransfer == Upload && (awaitingFirstAnswer || isUploadResult(respCode))) {
        responseTimer.stop();
        handleUploadResult(respCode);
    } else {
        logUnclaimedResult(respCode, unclaimedResultWhen());
    }
}

// No list came, whatever success the device claims.
uint16_t FileTransfer::listResult(uint8_t code)
{
    if (code == kDownloadSucceeded)
        return ListGotDownloadSuccessResult;
    if (code == kUploadSucceeded)
        return ListGotUploadSuccessResult;
    return code;
}

void FileTransfer::handleUploadResult(uint8_t code)
{
    if (!isSuccessResult(code)) {
        failUpload(code);
        return;
    }
    if (code == kDownloadSucceeded) {
        failUpload(UploadGotDownloadSuccessResult);
        return;
    }
    // The device's success before the last chunk leaves the file short.
    if (uploadPos != uploadSize) {
        qDebug() << "File Transfer: device ended the upload after" << uploadPos << "of"
                 << uploadSize << "bytes";
        failUpload(UploadIncompleteResult);
        return;
    }
    endUpload();
    lastEnding = UploadSucceeded;
    report(code);
}

void FileTransfer::handleDownloadResult(uint8_t code)
{
    // The device gave up (or claims success) before every chunk was saved.
    failDownload(isSuccessResult(code) ? uint16_t(DownloadFailedResult) : uint16_t(code));
}

QString FileTransfer::unclaimedResultWhen() const
{
    if (activeTransfer != NoTransfer)
        return QStringLiteral("that does not belong to the running transfer");
    if (lastEnding == TransferFailed)
        return QStringLiteral("after the transfer had failed");
    if (lastEnding == DownloadSaved)
        return QStringLiteral("after the download was saved");
    if (lastEnding == UploadSucceeded)
        return QStringLiteral("after the upload had ended");
    return QStringLiteral("while nothing awaited it");
}

// What the user was told stands; a second, contradicting line would only confuse.
void FileTransfer::logUnclaimedResult(uint8_t code, const QString &when)
{
    qDebug().noquote() << QStringLiteral("File Transfer: device result %1 (%2) %3")
                              .arg(code)
                              .arg(fileTransferStatusText(code), when);
}

void FileTransfer::on_deleteFileResp(bool success)
{
    // Nobody asked: the page would report a deletion and list again.
    if (owedDeletes.isEmpty()) {
        unasked.drop("delete answer");
        return;
    }
    emit sig_fileDeleted(success, owedDeletes.takeFirst());
}

void FileTransfer::on_linkDown()
{
    // Held requests go out into the lost link and fare as any sent there.
    releaseHeldRequests();
    if (isTransferRunning())
        responseTimer.stop();
    if (activeTransfer == Download)
        failDownload(ConnectionLostResult);
    else if (activeTransfer == Upload)
        failUpload(ConnectionLostResult);
    linkWentDown = true;
    forgetLostDeletes();
}

// A device that comes back answers nothing asked on the old connection, yet
// a delete still queued in the link goes out on the new one, and one written
// may have been carried out: none of their answers will be taken, and the
// list shown until the device is back may name a file it no longer has.
void FileTransfer::forgetLostDeletes()
{
    // A list asked for those lost before may have gone with the link, too.
    listAfterReconnect = !lostDeletes.isEmpty() || !owedDeletes.isEmpty();
    if (owedDeletes.isEmpty())
        return;
    const QStringList lost = std::exchange(owedDeletes, {});
    for (const QString &name : lost) {
        if (!lostDeletes.contains(name))
            lostDeletes.append(name);
    }
    fileNames.clear();
    emit sig_fileList(fileNames);
    for (const QString &name : lost)
        reportDelete(DeleteUnansweredResult, name);
}

// The list is asked once the link is up again, behind any delete still
// queued in it; the link repeats that it is up while it stays so.
void FileTransfer::on_linkUp()
{
    if (linkWentDown) {
        linkWentDown = false;
        // Asked since the link went down: sent nowhere, or queued in the link.
        forgetLostDeletes();
    }
    if (!listAfterReconnect || listRequested || isTransferRunning())
        return;
    listAfterReconnect = false;
    requestList();
}
