// Downloads and uploads a 4 MiB file against FakeErgometer on 127.0.0.1 and
// prints the throughput, the chunk round trips and the time the engine itself
// spends per chunk (its slot, including the request it sends in answer).
#include "bench/benchlink.h"
#include "link/filetransfer.h"
#include "link/scmfiletransfer.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakefilestore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {
// 4 * 1024 * 1024 = 4,194,304 bytes; print divides this by 1024 * 1024, so the throughput comes
// out in MiB/s.
constexpr int kFileSize = 4 * 1024 * 1024;
constexpr uint32_t kKey = 1000000000u;

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Nanosecond marks on one clock, filled by the signal handlers of Link: engineNs and roundTripNs
// are sums over all chunks since the last resetTiming, and chunks counts the engine slices that
// have ended.
struct Timing {
    QElapsedTimer clock;
    qint64 engineNs = 0;
    qint64 roundTripNs = 0;
    qint64 sliceStart = 0;
    // -1 means no frame has been sent since the reset, so the first chunk signal after it adds no
    // round trip.
    qint64 requestSentAt = -1;
    int chunks = 0;
};

class Link : public BenchLink<ScmFileTransfer>
{
public:
    Link()
    {
        // Started once here; every mark below is a reading of this clock, so differences between
        // marks are elapsed nanoseconds.
        timing.clock.start();
        // Connected before the engine exists, so they run just before its slots.
        QObject::connect(&module, &ScmFileTransfer::sig_readChunkResp, [this] { enterEngine(); });
        QObject::connect(&module, &ScmFileTransfer::sig_pushChunkReq, [this] { enterEngine(); });
        engine = std::make_unique<FileTransfer>(&module);
        // Qt calls a signal's slots in the order they were connected, so these handlers close each
        // slice after the engine's own slots have run.
        QObject::connect(&module, &ScmFileTransfer::sig_readChunkResp, [this] { leaveEngine(); });
        QObject::connect(&module, &ScmFileTransfer::sig_pushChunkReq, [this] { leaveEngine(); });
        // Each frame sent stamps requestSentAt; the next chunk signal measures its round trip from
        // the latest such stamp.
        QObject::connect(&module, &ScmFileTransfer::sig_encodeFrame, [this] {
            timing.requestSentAt = timing.clock.nsecsElapsed();
        });
    }

    bool connectTo(const FakeErgometer &device)
    {
        startConnecting(device.port());
        // Polls for up to 3000 ms; false means the socket never reached the connected state.
        return QTest::qWaitFor(
            [this] { return network.socketState() == QAbstractSocket::ConnectedState; }, 3000);
    }

    // Called before each transfer so that the file-list exchange and the earlier transfer do not
    // count; sliceStart needs no reset because enterEngine sets it before each use.
    void resetTiming()
    {
        timing.engineNs = timing.roundTripNs = 0;
        timing.chunks = 0;
        timing.requestSentAt = -1;
    }

    std::unique_ptr<FileTransfer> engine;
    Timing timing;

private:
    void enterEngine()
    {
        timing.sliceStart = timing.clock.nsecsElapsed();
        // Example: a frame stamped at 1,000,000 ns and a chunk signal at 1,250,000 ns add 250 us
        // to roundTripNs.
        if (timing.requestSentAt >= 0)
            timing.roundTripNs += timing.sliceStart - timing.requestSentAt;
    }
    void leaveEngine()
    {
        // Engine time is the span from the enter handler to this one, so it includes any request
        // the engine's slots send in between.
        timing.engineNs += timing.clock.nsecsElapsed() - timing.sliceStart;
        ++timing.chunks;
    }
};

// A real event loop: QTest::qWaitFor sleeps between its passes, which would
// be measured as round-trip time.
bool waitForSession(Link &link, int code, qint64 &elapsedMs)
{
    int got = -1;
    QEventLoop loop;
    // The lambda captures the locals by reference, so it is disconnected before they go out of
    // scope; otherwise a later session response would write into a dead stack frame.
    const auto connection = QObject::connect(link.engine.get(), &FileTransfer::sig_sessionResponse,
                                             [&got, &loop](uint16_t resp) {
                                                 got = resp;
                                                 loop.quit();
                                             });
    // After 120 s the loop ends anyway with got still -1, which compares unequal to any session
    // code.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    loop.exec();
    elapsedMs = wall.elapsed();
    QObject::disconnect(connection);
    return got == code;
}

void print(const char *what, const Link &link, qint64 elapsedMs)
{
    const Timing &t = link.timing;
    const double seconds = elapsedMs / 1000.0;
    // qMax keeps the per-chunk divisions defined when no chunk was counted; the printed count
    // stays the real one.
    const int chunks = qMax(1, t.chunks);
    // Example: 4 MiB in 2.000 s gives 2.00 MiB/s, and 100 ms of engine time within those 2000 ms
    // gives 5.0 %.
    std::printf("%-9s %8.3f s  %7.2f MiB/s  %5d chunks  round trip %7.1f us  engine %6.1f us/chunk"
                " (%4.1f %% of the time)\n",
                what, seconds, kFileSize / (1024.0 * 1024.0) / seconds, t.chunks,
                t.roundTripNs / 1000.0 / chunks, t.engineNs / 1000.0 / chunks,
                100.0 * t.engineNs / (elapsedMs * 1e6));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(dropMessages); // one debug line per chunk otherwise

    QByteArray file(kFileSize, '\0');
    // Random bytes, so the byte-for-byte comparisons after each transfer would show any chunk that
    // landed wrong.
    for (char &c : file)
        c = char(QRandomGenerator::global()->bounded(256));
    QTemporaryDir folder;
    FakeErgometer device;
    FakeFileStore store(&device);
    store.setFile(kKey, file);
    if (!folder.isValid() || !device.start()) {
        std::fprintf(stderr, "bench_filetransfer: no folder or no loopback port\n");
        return 1;
    }
    Link link;
    if (!link.connectTo(device)) {
        std::fprintf(stderr, "bench_filetransfer: no connection to the fake\n");
        return 1;
    }

    bool listed = false;
    QObject::connect(link.engine.get(), &FileTransfer::sig_fileList, [&listed] { listed = true; });
    // The file list is awaited before any timing; resetTiming below then clears whatever that
    // exchange added.
    link.engine->getFileList();
    if (!QTest::qWaitFor([&listed] { return listed; }, 3000))
        return 1;

    qint64 elapsedMs = 0;
    link.resetTiming();
    const QString target = folder.filePath("ride.fit");
    link.engine->downloadActivityFile(FileTransfer::deviceFileName(kKey), target);
    if (!waitForSession(link, 1, elapsedMs)) {
        std::fprintf(stderr, "bench_filetransfer: download failed\n");
        return 1;
    }
    QFile downloaded(target);
    // The download counts only if the file read back from disk equals the stored bytes exactly.
    if (!downloaded.open(QIODevice::ReadOnly) || downloaded.readAll() != file) {
        std::fprintf(stderr, "bench_filetransfer: downloaded file differs\n");
        return 1;
    }
    print("download", link, elapsedMs);

    const QString source = folder.filePath("update.sfi");
    QFile upload(source);
    if (!upload.open(QIODevice::WriteOnly) || upload.write(file) != file.size())
        return 1;
    upload.close();
    link.resetTiming();
    link.engine->uploadFile(source);
    // The upload counts only if the session ends with code 16 and the fake store holds the same
    // bytes under the file's name.
    if (!waitForSession(link, 16, elapsedMs) || store.uploads().value("update.sfi") != file) {
        std::fprintf(stderr, "bench_filetransfer: upload failed\n");
        return 1;
    }
    print("upload", link, elapsedMs);
    return 0;
}
