// Feeds arbitrary file-transfer answers (message id, set id, payload) into
// ScmFileTransfer and the engine behind it, mixed with the engine's own
// operations and time-outs, so every answer meets every engine state.
//
// Input: a sequence of records. A record starts with a selector byte; a
// selector whose low three bits are 0 is an engine operation (next byte picks
// which), any other is an answer: message id from the selector, then set id,
// payload length and the payload.
#include "link/filetransfer.h"
#include "link/scmfiletransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {
QTemporaryDir *workFolder()
{
    static QTemporaryDir folder;
    return &folder;
}

QString uploadPath()
{
    return workFolder()->filePath("update.sfi");
}

QString targetPath()
{
    return workFolder()->filePath("ride.fit");
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

class Harness
{
public:
    Harness() : engine(&module)
    {
        QObject::connect(&engine, &FileTransfer::sig_fileList,
                         [this](QMap<uint32_t, QString> &names) {
                             listedName = names.isEmpty() ? QString() : names.first();
                         });
        QObject::connect(&engine, &FileTransfer::sig_progress, [](uint8_t progress) {
            if (progress > 100)
                abort();
        });
        // Requests go nowhere; building them is what matters here.
        QObject::connect(&module, &ScmFileTransfer::sig_encodeFrame,
                         [](uint8_t, uint8_t, const QByteArray &payload) {
                             if (payload.size() > 1026 + 7)
                                 abort();
                         });
    }

    void operate(uint8_t which)
    {
        switch (which % 9) {
        case 0: engine.getFileList(); break;
        case 1: engine.downloadActivityFile(listedName, targetPath()); break;
        case 2: engine.uploadFile(uploadPath()); break;
        case 3: engine.deleteFile(listedName); break;
        case 4: QMetaObject::invokeMethod(&engine, "on_responseTimerTimeout"); break;
        case 5: QMetaObject::invokeMethod(&engine, "on_downloadTimerTimeout"); break;
        case 6: QMetaObject::invokeMethod(&engine, "on_uploadTimerTimeout"); break;
        case 7: module.on_netDisconnected(); break;
        default: engine.downloadActivityFile("1989_12_31_00_00_00.fit", targetPath()); break;
        }
    }

    ScmFileTransfer module;
    FileTransfer engine;
    QString listedName;
};

uint8_t answerId(uint8_t selector, uint8_t raw)
{
    static const uint8_t ids[] = {0xE0, 0xE5, 0xE6, 0xE8, 0xE9, 0xEA, 0xE7};
    const uint8_t pick = (selector >> 3) % 8;
    return pick < 7 ? ids[pick] : raw;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    QFile upload(uploadPath());
    if (upload.open(QIODevice::WriteOnly))
        upload.write(QByteArray(2500, 'u'));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    auto harness = std::make_unique<Harness>();
    size_t pos = 0;
    while (pos < size) {
        const uint8_t selector = data[pos++];
        if ((selector & 7) == 0) {
            if (pos < size)
                harness->operate(data[pos++]);
            continue;
        }
        if (pos + 2 > size)
            break;
        const uint8_t setId = data[pos++];
        size_t length = data[pos++];
        if (selector & 0x80)
            length *= 8; // reaches full 1024-byte chunks
        length = std::min(length, size - pos);
        const QByteArray payload(reinterpret_cast<const char *>(data + pos), int(length));
        pos += length;
        harness->module.on_frameReceived(answerId(selector, setId), setId, payload);
    }
    harness.reset();
    QFile::remove(targetPath());
    return 0;
}
