/*
 * Tests FileTransfer, the engine that lists, downloads, uploads and deletes device files through
 * the ScmFileTransfer module. Most tests use Bench, which records the module's outgoing frames and
 * feeds device answers into the module by hand, so each frame and each reported result can be
 * checked in order. The overSocket tests use Link instead: the full chain of NetworkInterface,
 * ScTransport, module and engine, talking over a local socket to FakeErgometer with a
 * FakeFileStore. Engine request calls return true when refused and report refusals later through
 * sig_sessionResponse, so tests read false as "sent". Downloads and deletes look names up in the
 * last file list taken.
 */
#include "link/devicestatustexts.h"
#include "link/filetransfer.h"
#include "link/networkinterface.h"
#include "link/sctransport.h"
#include "tests/support/fakeergometer.h"
#include "tests/support/fakefilestore.h"
#include "tests/support/testmain.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <ctime>
#include <sys/stat.h>

namespace {
// Accepts spaced hex such as "E9 02" by stripping the spaces before decoding.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Writes the high byte first; for example, 2500 gives 0x09 0xC4.
QByteArray be16(uint16_t value)
{
    return QByteArray(1, char(value >> 8)) + QByteArray(1, char(value));
}

// Joins two big-endian halves; for example, 1000000000 gives 3B 9A CA 00.
QByteArray be32(uint32_t value)
{
    return be16(uint16_t(value >> 16)) + be16(uint16_t(value));
}

// Random content makes a misplaced or repeated chunk show up as a byte mismatch.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (char &c : bytes)
        c = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Returns a marker instead of empty bytes when the file cannot be opened, so a missing file never
// compares equal to an expected empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first argument of sig_sessionResponse is the result code; tests read the text as at(1).
QList<int> codesOf(const QSignalSpy &spy)
{
    QList<int> codes;
    for (const auto &args : spy)
        codes.append(int(args.at(0).toUInt()));
    return codes;
}

// Percent values taken from the first argument of sig_progress.
QList<int> progressOf(const QSignalSpy &spy)
{
    QList<int> values;
    for (const auto &args : spy)
        values.append(int(args.at(0).toUInt()));
    return values;
}

// deviceFileName turns this key into kName, as deviceFileNames checks.
constexpr uint32_t kKey = 1000000000u;
const QString kName = "2021_09_08_01_46_40.fit";

// Starts the request named "list", "download" (of kName into target) or
// "upload" (of the file at upload); true when it was made.
bool startRequest(FileTransfer &engine, const QString &request, const QString &target,
                  const QString &upload)
{
    // Engine calls return true when they refuse, hence the negations.
    if (request == "list")
        return !engine.getFileList();
    if (request == "download")
        return !engine.downloadActivityFile(kName, target);
    return !engine.uploadFile(upload);
}

// One frame that the module asked to send.
struct Sent {
    uint8_t msgId;
    QByteArray payload;
};

// The engine over its protocol module with the wire cut: requests are
// recorded, answers are fed in by hand.
class Bench : public QObject
{
public:
    // module is declared before engine, so it is already constructed when engine takes its
    // address.
    Bench() : engine(&module)
    {
        // Frames meant for the transport are only recorded; the middle argument is dropped.
        connect(&module, &ScmFileTransfer::sig_encodeFrame, this,
                [this](uint8_t msgId, uint8_t, QByteArray payload) { sent.append({msgId, payload}); });
        connect(&engine, &FileTransfer::sig_fileList, this,
                [this](QMap<uint32_t, QString> &names) { lists.append(names); });
    }

    void answer(uint8_t msgId, const QByteArray &payload) { module.on_frameReceived(msgId, 0, payload); }
    // Builds a list answer: a count byte followed by each key in big-endian. The count is cut to 8
    // bits, so one answer carries at most 255 keys.
    void listKeys(const QList<uint32_t> &keys)
    {
        QByteArray payload(1, char(keys.size()));
        for (uint32_t key : keys)
            payload += be32(key);
        answer(0xE0, payload);
    }
    // Asks for the list and answers with these keys.
    void listFiles(const QList<uint32_t> &keys)
    {
        engine.getFileList();
        listKeys(keys);
    }
    // Returns the indexes of outgoing 0xE6 frames, which are the download's chunk requests, read
    // big-endian from the first two payload bytes.
    QList<int> chunkRequests() const
    {
        QList<int> indexes;
        for (const Sent &s : sent)
            if (s.msgId == 0xE6)
                indexes.append((uint8_t(s.payload.at(0)) << 8) | uint8_t(s.payload.at(1)));
        return indexes;
    }

    ScmFileTransfer module;
    FileTransfer engine;
    QList<Sent> sent;
    QList<QMap<uint32_t, QString>> lists;
};

// The whole link to FakeErgometer over a real socket on 127.0.0.1.
class Link
{
public:
    // Wires the chain in both directions. Transport output goes to the socket and received bytes
    // go back to the transport; module frames are encoded by the transport, decoded frames return
    // to the module, and connect and disconnect events reach the module.
    Link() : transport(ScTransport::kFrameKindPlain, 0), engine(&module)
    {
        QObject::connect(&transport, &ScTransport::sig_writeToDevice, &network,
                         &NetworkInterface::on_writeData);
        QObject::connect(&network, &NetworkInterface::sig_dataReceived, &transport,
                         &ScTransport::on_dataReceived);
        QObject::connect(&module, &ScmFileTransfer::sig_encodeFrame, &transport,
                         &ScTransport::on_encodeFrame);
        QObject::connect(&transport, &ScTransport::sig_frameReceived, &module,
                         &ScmFileTransfer::on_frameReceived);
        QObject::connect(&network, &NetworkInterface::sig_netDisconnected, &module,
                         &ScmFileTransfer::on_netDisconnected);
        QObject::connect(&network, &NetworkInterface::sig_netConnected, &module,
                         &ScmFileTransfer::on_netConnected);
        // Keeps the latest list and a running count; listFiles compares the count to notice a new
        // answer.
        QObject::connect(&engine, &FileTransfer::sig_fileList,
                         [this](QMap<uint32_t, QString> &names) {
                             lastList = names;
                             ++listsReceived;
                         });
    }

    // A short supervision interval brings the connection up at once
    // instead of at the program's rate.
    bool connectTo(const FakeErgometer &device, int supervisionMs = 50)
    {
        QSignalSpy connected(&network, &NetworkInterface::sig_netConnected);
        network.setSupervisionInterval(supervisionMs);
        network.on_setNetIp("127.0.0.1");
        network.on_setNetPort(device.port());
        // Waits up to the interval plus 10 s for sig_netConnected; false means the link never came
        // up.
        return connected.wait(supervisionMs + 10000);
    }

    bool listFiles()
    {
        // QSignalSpy cannot take the map by reference, so count by hand.
        const int before = listsReceived;
        // False when the request is refused or when no list arrives within 2 s.
        return !engine.getFileList()
               && QTest::qWaitFor([&] { return listsReceived > before; }, 2000);
    }

    NetworkInterface network;
    ScTransport transport;
    ScmFileTransfer module;
    FileTransfer engine;
    QMap<uint32_t, QString> lastList;
    int listsReceived = 0;
};

// The fake device storing one ride, and the link to it with the file list read.
struct ListedDevice {
    // Stores the ride under kKey before connecting so that the list read afterwards names kName.
    // Fails if the device does not start, the link does not connect or the list never arrives.
    bool start(const QByteArray &ride)
    {
        if (!device.start())
            return false;
        store.setFile(kKey, ride);
        return link.connectTo(device) && link.listFiles();
    }

    // The store takes the device's address, so the device is declared first.
    FakeErgometer device;
    FakeFileStore store{&device};
    Link link;
};
} // namespace

class TstFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void deviceFileNames_data();
    void deviceFileNames();
    void fileListNamesEveryKey();

    void downloadWritesRequestedChunksOnly();
    void downloadFailuresKeepTheOldFile_data();
    void downloadFailuresKeepTheOldFile();
    void refusalsArriveAfterTheCall_data();
    void refusalsArriveAfterTheCall();
    void oneTransferAtATime();
    void unaskedAnswersChangeNothing_data();
    void unaskedAnswersChangeNothing();
    void lostDeletesSettleByName_data();
    void lostDeletesSettleByName();

    void uploadSendsTheChunkAsked();
    void smallUploadIsOneChunk();
    void uploadWaitsForTheSessionResult();
    void deviceCodesKeepTheirOwnText_data();
    void deviceCodesKeepTheirOwnText();
    void resultAnswersTheRequestOut_data();
    void resultAnswersTheRequestOut();
    void closingResultIsNotTheNextRequestsAnswer_data();
    void closingResultIsNotTheNextRequestsAnswer();
    void heldRequestEndsWithTheLink();
    void successOfTheOtherKindIsNamed_data();
    void successOfTheOtherKindIsNamed();

    void overSocketListDownloadUploadDelete();
    void overSocketListShowsOnlyServableKeys();
    void overSocketUnansweredRequestTimesOut();
    void overSocketFaultKnobs_data();
    void overSocketFaultKnobs();
    void overSocketLinkLossEndsTheTransfer_data();
    void overSocketLinkLossEndsTheTransfer();
    void overSocketUploadEndedEarlyFails();
    void overSocketResultsNobodyAwaitsAreLogged_data();
    void overSocketResultsNobodyAwaitsAreLogged();
    void overSocketSavedDownloadIsTheOutcome_data();
    void overSocketSavedDownloadIsTheOutcome();
    void overSocketRefusalBehindUnansweredClosing_data();
    void overSocketRefusalBehindUnansweredClosing();
    void overSocketListTakenOnlyWhenAsked();
    void overSocketDeleteAcrossALostLink_data();
    void overSocketDeleteAcrossALostLink();

private:
    // A path inside the current test's fresh temporary folder.
    QString path(const QString &name) const { return folder->filePath(name); }

    std::unique_ptr<QTemporaryDir> folder;
};

// QTest runs init before each test function and each data row, so every row starts with an empty
// folder.
void TstFileTransfer::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

// The same key gives the same name under UTC, a US zone and a New Zealand zone, each with daylight
// rules, so names do not follow the local zone. Key 0 is the start of the device's time scale,
// 86400 is one day later, and 0xFFFFFFFF checks that the top of the 32-bit range does not
// overflow.
void TstFileTransfer::deviceFileNames_data()
{
    QTest::addColumn<uint>("key");
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("name");

    for (const char *tz : {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "NZST-12NZDT,M9.5.0,M4.1.0/3"}) {
        QTest::addRow("1000000000 %s", tz) << 1000000000u << QByteArray(tz) << "2021_09_08_01_46_40.fit";
        QTest::addRow("1000000001 %s", tz) << 1000000001u << QByteArray(tz) << "2021_09_08_01_46_41.fit";
    }
    QTest::newRow("FIT epoch") << 0u << QByteArray("EST5EDT") << "1989_12_31_00_00_00.fit";
    QTest::newRow("one day") << 86400u << QByteArray("NZST-12") << "1990_01_01_00_00_00.fit";
    QTest::newRow("largest key") << 0xFFFFFFFFu << QByteArray("UTC0") << "2126_02_06_06_28_15.fit";
}

void TstFileTransfer::deviceFileNames()
{
    QFETCH(uint, key);
    QFETCH(QByteArray, tz);
    QFETCH(QString, name);

    // Setting TZ and calling tzset makes the C library's local time really differ between rows.
    // The zone is restored before any QCOMPARE, because a failing QCOMPARE returns at once and
    // would leave the zone changed.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", tz);
    tzset();
    const QString got = FileTransfer::deviceFileName(key);
    const QDateTime time = FileTransfer::fitTimestampToDateTime(key);
    qputenv("TZ", savedTz);
    tzset();
    QCOMPARE(got, name);
    // Worked number: key 0 lies 7304 days of 86400 s after the Unix epoch, which is 631065600 s,
    // so every key is offset by that amount.
    QCOMPARE(time.toSecsSinceEpoch(), qint64(key) + 631065600);
}

// A list request is one 0xE0 frame, and each listed key becomes its device file name.
void TstFileTransfer::fileListNamesEveryKey()
{
    Bench bench;
    QVERIFY(!bench.engine.getFileList());
    QCOMPARE(bench.sent.size(), 1);
    QCOMPARE(bench.sent.at(0).msgId, uint8_t(0xE0));
    bench.listKeys({1000000000u, 1000000001u});
    QCOMPARE(bench.lists.size(), 1);
    QCOMPARE(bench.lists.at(0).values(),
             QStringList({"2021_09_08_01_46_40.fit", "2021_09_08_01_46_41.fit"}));

    // One answer per request: a further one is not taken, and the next
    // request starts from nothing.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File Transfer: file list nobody asked for"));
    bench.listKeys({7});
    QCOMPARE(bench.lists.size(), 1);
    // The new request starts from an empty list, so the fresh answer holds only 1000000001.
    QVERIFY(!bench.engine.getFileList());
    bench.listKeys({1000000001u});
    QCOMPARE(bench.lists.at(1).keys(), QList<uint32_t>{1000000001u});
}

// Downloads a 2500-byte file in three chunks. Only the chunk index asked for is taken, so the
// repeated chunk 0 and the early chunk 2 are dropped. The old file is replaced only after every
// chunk has arrived.
void TstFileTransfer::downloadWritesRequestedChunksOnly()
{
    Bench bench;
    QSignalSpy progress(&bench.engine, &FileTransfer::sig_progress);
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    const QByteArray data = randomBytes(2500);
    QVERIFY(writeFile(path(kName), "old ride"));
    bench.listFiles({kKey});

    QVERIFY(!bench.engine.downloadActivityFile(kName, path(kName)));
    // The request carries kKey in big-endian, 0x3B9ACA00, followed by one more byte.
    QCOMPARE(bench.sent.last().payload, hex("3B 9A CA 00 01"));
    // The download answer gives a 32-bit size of 2500 and a 16-bit chunk count of 3.
    bench.answer(0xE5, be32(2500) + be16(3));
    bench.answer(0xE6, be16(0) + data.mid(0, 1024));
    bench.answer(0xE6, be16(0) + data.mid(0, 1024)); // repeated
    bench.answer(0xE6, be16(2) + data.mid(2048));    // ahead of its turn
    QCOMPARE(readFile(path(kName)), QByteArray("old ride"));
    bench.answer(0xE6, be16(1) + data.mid(1024, 1024));
    bench.answer(0xE6, be16(2) + data.mid(2048));

    // Index 3, one past the last chunk, is the request sent after the file has been saved.
    QCOMPARE(bench.chunkRequests(), QList<int>({0, 1, 2, 3}));
    QCOMPARE(progressOf(progress), QList<int>({66, 100, 100}));
    QCOMPARE(readFile(path(kName)), data);
    // The transfer is already over once the file is saved, before the device's closing result
    // arrives.
    QVERIFY(!bench.engine.isTransferRunning());
    bench.answer(0xE9, hex("01"));
    // There is still exactly one report: the closing result 01 adds no second one.
    QCOMPARE(codesOf(sessions), QList<int>{1});
    QCOMPARE(sessions.at(0).at(1).toString(), QString("File Transfer: Download success"));
    // Only kName remains in the folder, so no partial or temporary file is left behind.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{kName});
}

void TstFileTransfer::downloadFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QList<QByteArray>>("answers"); // message id, then payload
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<int>>("chunkRequests");

    // A full 1024-byte chunk, the size the other rows measure against.
    const QByteArray chunk = QByteArray(1024, 'x');
    // A chunk count of zero fails at once, before any chunk is asked for.
    QTest::newRow("chunk count 0")
        << QList<QByteArray>{hex("E5") + be32(0) + be16(0)} << int(FileTransfer::DownloadFailedResult)
        << QList<int>{};
    QTest::newRow("size 100, chunk count 0")
        << QList<QByteArray>{hex("E5") + be32(100) + be16(0)} << int(FileTransfer::DownloadFailedResult)
        << QList<int>{};
    // Two full chunks give 2048 bytes, short of the announced 3000.
    QTest::newRow("chunks short of the announced size")
        << QList<QByteArray>{hex("E5") + be32(3000) + be16(2), hex("E6") + be16(0) + chunk,
                             hex("E6") + be16(1) + chunk}
        << int(FileTransfer::DownloadFailedResult) << QList<int>{0, 1};
    // The device's own code 2 is passed through as the result.
    QTest::newRow("device gives up")
        << QList<QByteArray>{hex("E5") + be32(2500) + be16(3), hex("E6") + be16(0) + chunk, hex("E9 02")}
        << 2 << QList<int>{0, 1};
    // A success result arrives after only one of three chunks, so the download still fails.
    QTest::newRow("device claims success too early")
        << QList<QByteArray>{hex("E5") + be32(2500) + be16(3), hex("E6") + be16(0) + chunk, hex("E9 01")}
        << int(FileTransfer::DownloadFailedResult) << QList<int>{0, 1};
    // Result 03 answers the request itself, so no chunk is ever asked for.
    QTest::newRow("invalid key") << QList<QByteArray>{hex("E9 03")} << 3 << QList<int>{};
    // A chunk stands for its part of the file: the first chunk sets the size of
    // every chunk but the last, and none may run past the announced size.
    QTest::newRow("chunk in the middle longer than its part")
        << QList<QByteArray>{hex("E5") + be32(3000) + be16(3), hex("E6") + be16(0) + chunk,
                             hex("E6") + be16(1) + QByteArray(1700, 'y'),
                             hex("E6") + be16(2) + chunk}
        << int(FileTransfer::DownloadFailedResult) << QList<int>{0, 1};
    // Two 1024-byte chunks make 2048 bytes, which runs past the announced 1500.
    QTest::newRow("last chunk runs past the announced size")
        << QList<QByteArray>{hex("E5") + be32(1500) + be16(2), hex("E6") + be16(0) + chunk,
                             hex("E6") + be16(1) + chunk}
        << int(FileTransfer::DownloadFailedResult) << QList<int>{0, 1};
    QTest::newRow("only chunk longer than the file")
        << QList<QByteArray>{hex("E5") + be32(1000) + be16(1), hex("E6") + be16(0) + chunk}
        << int(FileTransfer::DownloadFailedResult) << QList<int>{0};
}

// Each failure gives exactly one report carrying the engine's text for its code. The earlier file
// stays byte for byte, and no other file appears in the folder.
void TstFileTransfer::downloadFailuresKeepTheOldFile()
{
    QFETCH(QList<QByteArray>, answers);
    QFETCH(int, code);
    QFETCH(QList<int>, chunkRequests);

    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path(kName), "old ride"));
    bench.listFiles({kKey});
    QVERIFY(!bench.engine.downloadActivityFile(kName, path(kName)));
    // The first byte of each entry is the message id; the rest is its payload.
    for (const QByteArray &answer : answers)
        bench.answer(uint8_t(answer.at(0)), answer.mid(1));

    QCOMPARE(codesOf(sessions), QList<int>{code});
    QCOMPARE(sessions.at(0).at(1).toString(), FileTransfer::resultText(uint16_t(code)));
    QCOMPARE(bench.chunkRequests(), chunkRequests);
    QCOMPARE(readFile(path(kName)), QByteArray("old ride"));
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{kName});
    QVERIFY(!bench.engine.isTransferRunning());
    // Late results from the device are logged, never shown for the lost download.
    for (const char *late : {"01", "02", "03", "04"}) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File Transfer: device result"));
        bench.answer(0xE9, hex(late));
    }
    QCOMPARE(sessions.count(), 1);
}

void TstFileTransfer::refusalsArriveAfterTheCall_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("code");

    QTest::newRow("download of an unlisted name") << 0 << int(FileTransfer::UnknownFileResult);
    QTest::newRow("download into a missing folder") << 1 << int(FileTransfer::TargetNotOpenedResult);
    QTest::newRow("delete of an unlisted name") << 2 << int(FileTransfer::UnknownFileResult);
    QTest::newRow("upload of a missing file") << 3 << int(FileTransfer::UploadUnreadableResult);
    QTest::newRow("upload of an empty file") << 4 << int(FileTransfer::UploadEmptyResult);
    QTest::newRow("upload of more than 65535 chunks") << 5 << int(FileTransfer::UploadTooLargeResult);
    // Opening a FIFO would block until someone writes to it.
    QTest::newRow("upload of a FIFO") << 6 << int(FileTransfer::UploadUnreadableResult);
}

// Every refusal returns true and sends no frame, and its code is reported only later from the
// event loop.
void TstFileTransfer::refusalsArriveAfterTheCall()
{
    QFETCH(int, operation);
    QFETCH(int, code);

    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    bench.listFiles({kKey});
    bench.sent.clear();
    QVERIFY(writeFile(path("empty.sfi"), QByteArray()));
    QFile large(path("large.sfi"));
    // 65535 * 1024 + 1 bytes would need 65536 chunks, one more than a 16-bit chunk count can hold.
    QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(65535 * 1024 + 1));
    large.close();

    bool refused = false;
    switch (operation) {
    // Only kName is listed, so this name is unknown.
    case 0: refused = bench.engine.downloadActivityFile("2000_01_01_00_00_00.fit", path("a.fit")); break;
    // The folder "none" does not exist, so the target cannot be opened.
    case 1: refused = bench.engine.downloadActivityFile(kName, path("none/a.fit")); break;
    case 2: refused = bench.engine.deleteFile("x.fit"); break;
    case 3: refused = bench.engine.uploadFile(path("missing.sfi")); break;
    case 4: refused = bench.engine.uploadFile(path("empty.sfi")); break;
    case 5: refused = bench.engine.uploadFile(path("large.sfi")); break;
    case 6:
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo.sfi")).constData(), 0600), 0);
        refused = bench.engine.uploadFile(path("fifo.sfi"));
        break;
    }
    QVERIFY(refused);
    QCOMPARE(bench.sent.size(), 0);
    QCOMPARE(sessions.count(), 0); // a page's "in progress" text comes first
    QVERIFY(sessions.wait(1000));
    QCOMPARE(codesOf(sessions), QList<int>{code});
    QCOMPARE(sessions.at(0).at(1).toString(), FileTransfer::resultText(uint16_t(code)));
    QVERIFY(!bench.engine.isTransferRunning());
}

// While a download waits for its answer, a second download, an upload, a list and a delete are
// each refused with BusyResult, and nothing is sent.
void TstFileTransfer::oneTransferAtATime()
{
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path("fw.sfi"), randomBytes(3000)));
    bench.listFiles({kKey});
    QVERIFY(!bench.engine.downloadActivityFile(kName, path("a.fit")));
    const int sentBefore = bench.sent.size();
    QVERIFY(bench.engine.downloadActivityFile(kName, path("b.fit")));
    QVERIFY(bench.engine.uploadFile(path("fw.sfi")));
    QVERIFY(bench.engine.getFileList());
    QVERIFY(bench.engine.deleteFile(kName));
    QCOMPARE(bench.sent.size(), sentBefore);
    QTRY_COMPARE(sessions.count(), 4);
    QCOMPARE(codesOf(sessions), QList<int>(4, FileTransfer::BusyResult));
    // A refused download does not create its target file.
    QVERIFY(!QFile::exists(path("b.fit")));

    // Once the download has ended the upload is taken.
    bench.answer(0xE9, hex("03"));
    // Result 03 ended the download, so the upload is now taken and the next download is refused
    // because the upload is running.
    QVERIFY(!bench.engine.uploadFile(path("fw.sfi")));
    QVERIFY(bench.engine.downloadActivityFile(kName, path("b.fit")));
}

void TstFileTransfer::unaskedAnswersChangeNothing_data()
{
    QTest::addColumn<QString>("before"); // "nothing", "list out", "deleted", "asked, link lost"
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QByteArray>("payload");

    // Each answer kind is tried both with nothing out and with a list request out. Two more delete
    // rows send an answer to a delete that is already settled and to a delete lost with the link.
    const struct {
        const char *kind;
        int msgId;
        QByteArray payload;
    } answers[] = {
        {"download answer", 0xE5, be32(2500) + be16(3)},
        {"chunk", 0xE6, be16(0) + QByteArray(100, 'c')},
        {"chunk request", 0xE8, be16(0)},
        {"delete succeeded", 0xEA, hex("02")},
        {"delete failed", 0xEA, hex("01")},
    };
    for (const auto &answer : answers)
        for (const char *before : {"nothing", "list out"})
            QTest::addRow("%s, %s", answer.kind, before) << before << answer.msgId << answer.payload;
    QTest::newRow("delete succeeded, after the asked one") << "deleted" << 0xEA << hex("02");
    QTest::newRow("delete succeeded, asked before the link was lost")
        << "asked, link lost" << 0xEA << hex("02");
}

// An answer no request of its kind awaits sends nothing, reports nothing and
// leaves the time-out of the request that is out to come.
void TstFileTransfer::unaskedAnswersChangeNothing()
{
    QFETCH(QString, before);
    QFETCH(int, msgId);
    QFETCH(QByteArray, payload);

    Bench bench;
    // A 300 ms response time-out lets the list row see its time-out within the wait below.
    bench.engine.setResponseTimeout(300);
    bench.listFiles({kKey});
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy progress(&bench.engine, &FileTransfer::sig_progress);
    QSignalSpy deleted(&bench.engine, &FileTransfer::sig_fileDeleted);
    if (before == "list out") {
        QVERIFY(!bench.engine.getFileList());
    } else if (before == "deleted") {
        QVERIFY(!bench.engine.deleteFile(kName));
        // This answers the delete that was asked; the row's answer then comes as a second one.
        bench.answer(0xEA, hex("02"));
        QCOMPARE(deleted.count(), 1);
    } else if (before == "asked, link lost") {
        QVERIFY(!bench.engine.deleteFile(kName));
        // The loss is given to the module, as a disconnect from the network would be.
        bench.module.on_netDisconnected();
    }
    const int sentBefore = int(bench.sent.size());
    const int listsBefore = int(bench.lists.size());
    const int deletedBefore = int(deleted.count());
    // A delete the link lost is reported as such before the answer comes.
    const int sessionsBefore = int(sessions.count());

    bench.answer(uint8_t(msgId), payload);
    QCOMPARE(bench.sent.size(), sentBefore);
    QCOMPARE(deleted.count(), deletedBefore);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(bench.lists.size(), listsBefore);
    QVERIFY(!bench.engine.isTransferRunning());
    // The stray answer did not satisfy the list request, so the request still times out.
    if (before == "list out") {
        QVERIFY(sessions.wait(3000));
        QCOMPARE(codesOf(sessions), QList<int>{FileTransfer::NetworkTimeoutResult});
    } else {
        // The 400 ms wait outlasts the 300 ms time-out, which shows that no report was triggered.
        QTest::qWait(400);
        QCOMPARE(sessions.count(), sessionsBefore);
    }
    // Each row sends exactly one answer that nobody asked for, and it is counted once.
    QCOMPARE(bench.engine.unaskedAnswerCount(), quint64(1));
}

void TstFileTransfer::lostDeletesSettleByName_data()
{
    // Deletes of the files under kKey and kKey + 1 are lost with the link;
    // kKey + 2 stays on the device throughout.
    QTest::addColumn<QList<uint>>("listed"); // the device's keys once it is back
    QTest::addColumn<QList<int>>("codes");   // what is reported then, in order
    QTest::addColumn<QList<uint>>("named");  // the file each report names
    const int done = FileTransfer::DeleteDoneResult;
    const int notDone = FileTransfer::DeleteNotDoneResult;
    QTest::newRow("first deleted, second kept")
        << QList<uint>{kKey + 1, kKey + 2} << QList<int>{done, notDone} << QList<uint>{kKey, kKey + 1};
    QTest::newRow("first kept, second deleted")
        << QList<uint>{kKey, kKey + 2} << QList<int>{done, notDone} << QList<uint>{kKey + 1, kKey};
    QTest::newRow("both deleted")
        << QList<uint>{kKey + 2} << QList<int>{done, done} << QList<uint>{kKey, kKey + 1};
    QTest::newRow("both kept") << QList<uint>{kKey, kKey + 1, kKey + 2}
                               << QList<int>{notDone, notDone} << QList<uint>{kKey, kKey + 1};
}

// The list read once the link is back settles every delete the link lost:
// each outcome names its file, and the failures come last, so what is left
// shown is never a success while a delete of the same list failed.
void TstFileTransfer::lostDeletesSettleByName()
{
    QFETCH(QList<uint>, listed);
    QFETCH(QList<int>, codes);
    QFETCH(QList<uint>, named);
    Bench bench;
    bench.listFiles({kKey, kKey + 1, kKey + 2});
    QSignalSpy deleted(&bench.engine, &FileTransfer::sig_fileDeleted);
    QVERIFY(!bench.engine.deleteFile(FileTransfer::deviceFileName(kKey)));
    QVERIFY(!bench.engine.deleteFile(FileTransfer::deviceFileName(kKey + 1)));
    // Both deletes are still out when the link drops.
    bench.module.on_netDisconnected();
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    // On reconnect the engine sends a list request by itself, as the last frame's id shows.
    bench.module.on_netConnected();
    QCOMPARE(bench.sent.last().msgId, uint8_t(0xE0));
    bench.listKeys(listed);

    // Successes come before failures whatever file they concern. In the second row kKey + 1 is
    // reported as done first, then kKey as not done.
    QCOMPARE(codesOf(sessions), codes);
    for (int i = 0; i < codes.size(); ++i) {
        const QString name = FileTransfer::deviceFileName(named.at(i));
        const QString text = sessions.at(i).at(1).toString();
        QCOMPARE(text, FileTransfer::resultText(uint16_t(codes.at(i)), name));
        QVERIFY2(text.contains(name), qPrintable(text));
        if (codes.at(i) == FileTransfer::DeleteDoneResult)
            QVERIFY2(text.startsWith("File was deleted successfully"), qPrintable(text));
    }
    // Settled here, not by a device's answer: the page asks for no list again.
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(bench.sent.last().msgId, uint8_t(0xE0));
}

void TstFileTransfer::uploadSendsTheChunkAsked()
{
    Bench bench;
    QSignalSpy progress(&bench.engine, &FileTransfer::sig_progress);
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    const QByteArray data = randomBytes(2500);
    QVERIFY(writeFile(path("update.sfi"), data));

    QVERIFY(!bench.engine.uploadFile(path("update.sfi")));
    QCOMPARE(bench.sent.size(), 1);
    QCOMPARE(bench.sent.at(0).msgId, uint8_t(0xE7));
    // The upload header holds a 32-bit size of 0x000009C4 = 2500, a 16-bit chunk count of 3, then
    // the name's length 0x0A = 10 and the name itself.
    QCOMPARE(bench.sent.at(0).payload, hex("00 00 09 C4 00 03 0A") + "update.sfi");

    QTest::ignoreMessage(QtDebugMsg, "File Transfer: upload chunk 9 refused, the file has 3 chunks");
    // Chunk 1 asked for twice is sent twice, 3 is one past the end, and 9 is refused with this log
    // line.
    for (uint16_t index : {0, 1, 1, 2, 3, 9})
        bench.answer(0xE8, be16(index));
    // One past the last gets an empty chunk; 9 lies beyond the file.
    QCOMPARE(bench.sent.size(), 6);
    QCOMPARE(bench.sent.at(1).payload, be16(0) + data.mid(0, 1024));
    QCOMPARE(bench.sent.at(2).payload, be16(1) + data.mid(1024, 1024));
    QCOMPARE(bench.sent.at(3).payload, be16(1) + data.mid(1024, 1024));
    QCOMPARE(bench.sent.at(4).payload, be16(2) + data.mid(2048));
    QCOMPARE(bench.sent.at(5).payload, be16(3));
    // Progress is the end of the chunk sent divided by the file size, rounded down: 1024/2500
    // gives 40, 2048/2500 gives 81 for both sends of chunk 1, then 100 for the last chunk and for
    // the empty one.
    QCOMPARE(progressOf(progress), QList<int>({40, 81, 81, 100, 100}));
    QVERIFY(bench.engine.isTransferRunning()); // until the device's result

    bench.answer(0xE9, hex("10"));
    QCOMPARE(codesOf(sessions), QList<int>{16});
    QCOMPARE(sessions.at(0).at(1).toString(), QString("File Transfer: Upload success"));
    QVERIFY(!bench.engine.isTransferRunning());
    // A chunk request after the result is ignored, and nothing more is sent.
    bench.answer(0xE8, be16(0));
    QCOMPARE(bench.sent.size(), 6);

    // Asked out of order, each chunk still carries the bytes of its index.
    QVERIFY(!bench.engine.uploadFile(path("update.sfi")));
    bench.answer(0xE8, be16(2));
    QCOMPARE(bench.sent.last().payload, be16(2) + data.mid(2048));
}

void TstFileTransfer::smallUploadIsOneChunk()
{
    Bench bench;
    QSignalSpy progress(&bench.engine, &FileTransfer::sig_progress);
    const QByteArray data = randomBytes(300);
    QVERIFY(writeFile(path("book.sb"), data));
    QVERIFY(!bench.engine.uploadFile(path("book.sb")));
    // 300 bytes is 0x012C, sent as one chunk, followed by the 7-character name.
    QCOMPARE(bench.sent.at(0).payload, hex("00 00 01 2C 00 01 07") + "book.sb");
    bench.answer(0xE8, be16(0));
    QCOMPARE(bench.sent.at(1).payload, be16(0) + data);
    QCOMPARE(progressOf(progress), QList<int>{100});
}

void TstFileTransfer::uploadWaitsForTheSessionResult()
{
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    // The chunk time-out is 100 ms, far below the 600 ms wait that follows.
    bench.engine.setUploadTimeout(100);

    // Flashing takes a while: once every chunk is out, no chunk time-out runs.
    QVERIFY(!bench.engine.uploadFile(path("update.sfi")));
    for (uint16_t index : {0, 1, 2})
        bench.answer(0xE8, be16(index));
    QTest::qWait(600);
    QCOMPARE(sessions.count(), 0);
    QVERIFY(bench.engine.isTransferRunning());
    bench.answer(0xE9, hex("10"));
    QCOMPARE(codesOf(sessions), QList<int>{16});

    // Without a result the time-out comes after the longer wait, and a result
    // that follows it is only logged.
    bench.engine.setUploadResultTimeout(400);
    // With a 400 ms result time-out and no result, the report is NetworkTimeoutResult with its
    // network time-out text.
    QVERIFY(!bench.engine.uploadFile(path("update.sfi")));
    for (uint16_t index : {0, 1, 2})
        bench.answer(0xE8, be16(index));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>({16, FileTransfer::NetworkTimeoutResult}));
    QCOMPARE(sessions.at(1).at(1).toString(), QString("Network timeout!"));
    // The late result 16 is only logged, not reported.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File Transfer: device result 16"));
    bench.answer(0xE9, hex("10"));
    QCOMPARE(sessions.count(), 2);
}

void TstFileTransfer::deviceCodesKeepTheirOwnText_data()
{
    QTest::addColumn<int>("code");
    for (int code : {0, 1, 4, 5, 16, 18, 19, 255})
        QTest::addRow("%d", code) << code;
}

// With nothing running, the result is logged with its code and the device's own text. For device
// codes, resultText equals that text, undefined ones such as 0, 5, 19 and 255 included.
void TstFileTransfer::deviceCodesKeepTheirOwnText()
{
    QFETCH(int, code);
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    // With nothing running the result is only logged, in the device's words.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QString("File Transfer: device result %1 (%2) while nothing "
                                            "awaited it")
                                        .arg(code)
                                        .arg(fileTransferStatusText(uint16_t(code)))));
    bench.answer(0xE9, QByteArray(1, char(code)));
    QCOMPARE(sessions.count(), 0);
    QCOMPARE(FileTransfer::resultText(uint16_t(code)), fileTransferStatusText(uint16_t(code)));
}

void TstFileTransfer::resultAnswersTheRequestOut_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");     // the device's result, its first answer
    QTest::addColumn<int>("reported"); // what the engine reports for it

    // Device codes, even the undefined 0, are reported as given. The exception is a success that
    // cannot belong to the request, which becomes an engine failure code.
    QTest::newRow("list, error") << "list" << 4 << 4;
    QTest::newRow("list, undefined code") << "list" << 0 << 0;
    QTest::newRow("download, undefined code") << "download" << 0 << 0;
    QTest::newRow("download, upload error") << "download" << 18 << 18;
    // Nothing was saved, whatever success the device claims.
    QTest::newRow("download, download success")
        << "download" << 1 << int(FileTransfer::DownloadFailedResult);
    QTest::newRow("download, upload success")
        << "download" << 16 << int(FileTransfer::DownloadFailedResult);
    QTest::newRow("upload, undefined code") << "upload" << 0 << 0;
    QTest::newRow("upload, error") << "upload" << 4 << 4;
    QTest::newRow("upload, download success")
        << "upload" << 1 << int(FileTransfer::UploadGotDownloadSuccessResult);
}

// A session result that comes while a list, download or upload request
// awaits its first answer is that answer: the device's reason is shown and
// no time-out follows.
void TstFileTransfer::resultAnswersTheRequestOut()
{
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(int, reported);

    Bench bench;
    // With a 100 ms response time-out, the 300 ms wait later shows that no time-out fires after
    // the result.
    bench.engine.setResponseTimeout(100);
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path(kName), "old ride"));
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    bench.listFiles({kKey});
    // startRequest returns true when the request went out.
    QVERIFY(startRequest(bench.engine, request, path(kName), path("update.sfi")));

    bench.answer(0xE9, QByteArray(1, char(code)));
    QCOMPARE(codesOf(sessions), QList<int>{reported});
    QCOMPARE(sessions.at(0).at(1).toString(), FileTransfer::resultText(uint16_t(reported)));
    QVERIFY(!bench.engine.isTransferRunning());
    QTest::qWait(300);
    QCOMPARE(sessions.count(), 1);
    QCOMPARE(readFile(path(kName)), QByteArray("old ride"));
    // The old download stays as it was, and no other file is created.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList({kName, "update.sfi"}));
}

void TstFileTransfer::closingResultIsNotTheNextRequestsAnswer_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("closed"); // the device answers the closing request
    for (const char *request : {"list", "download", "upload"})
        QTest::newRow(request) << QString(request) << true;
    // Here the closing request is left unanswered, so the held list must wait until the engine
    // stops expecting a closing result.
    QTest::newRow("list, closing request left unanswered") << "list" << false;
}

// A saved download asks one chunk past the last, which the device answers
// with a result; a request sent right after is answered only behind it.
void TstFileTransfer::closingResultIsNotTheNextRequestsAnswer()
{
    QFETCH(QString, request);
    QFETCH(bool, closed);
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    bench.listFiles({kKey});
    QVERIFY(!bench.engine.downloadActivityFile(kName, path(kName)));
    // A 10-byte file in a single chunk.
    bench.answer(0xE5, be32(10) + be16(1));
    bench.answer(0xE6, be16(0) + QByteArray(10, 'r'));
    QCOMPARE(codesOf(sessions), QList<int>{1});
    // Index 1, one past the only chunk, is the closing request.
    QCOMPARE(bench.chunkRequests(), QList<int>({0, 1}));

    const int sentBefore = bench.sent.size();
    // The new request is held behind the outstanding closing request, so nothing goes out yet.
    QVERIFY(startRequest(bench.engine, request, path("again.fit"), path("update.sfi")));
    QCOMPARE(bench.sent.size(), sentBefore);
    if (closed) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File Transfer: device result 1 .* after "
                                                            "the download was saved$"));
        bench.answer(0xE9, hex("01"));
        QCOMPARE(codesOf(sessions), QList<int>{1});
        // After the closing result the held request goes out. A list does not count as a running
        // transfer, while a download or an upload does.
        QCOMPARE(bench.engine.isTransferRunning(), request != "list");
    } else {
        // No closing result: the request goes out once one can no longer come.
        QTRY_VERIFY_WITH_TIMEOUT(bench.sent.size() > sentBefore, 5000);
    }
    // Exactly one frame went out: the held request.
    QCOMPARE(bench.sent.size(), sentBefore + 1);

    // Result 04 then answers the new request, and the saved file stays as downloaded.
    bench.answer(0xE9, hex("04"));
    QCOMPARE(codesOf(sessions), QList<int>({1, 4}));
    QVERIFY(!bench.engine.isTransferRunning());
    QCOMPARE(readFile(path(kName)), QByteArray(10, 'r'));
}

// A download asked for while the closing result is due waits for it; the
// link lost meanwhile ends it at once, and no time-out follows.
void TstFileTransfer::heldRequestEndsWithTheLink()
{
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    bench.listFiles({kKey});
    QVERIFY(!bench.engine.downloadActivityFile(kName, path(kName)));
    bench.answer(0xE5, be32(10) + be16(1));
    bench.answer(0xE6, be16(0) + QByteArray(10, 'r'));
    const int sentBefore = bench.sent.size();
    QVERIFY(!bench.engine.downloadActivityFile(kName, path("again.fit")));
    QCOMPARE(bench.sent.size(), sentBefore);
    QVERIFY(bench.engine.isTransferRunning());

    // The two reports are the earlier success and the connection loss. The held download was never
    // sent, so again.fit is never created.
    bench.module.on_netDisconnected();
    QCOMPARE(codesOf(sessions), (QList<int>{1, FileTransfer::ConnectionLostResult}));
    QVERIFY(!bench.engine.isTransferRunning());
    // Waiting past kResponseTimeoutMs shows that no time-out report comes afterwards.
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 300);
    QCOMPARE(sessions.count(), 2);
    QVERIFY(!QFile::exists(path("again.fit")));
}

void TstFileTransfer::successOfTheOtherKindIsNamed_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code"); // the device's first answer
    QTest::addColumn<int>("reported");
    QTest::addColumn<QString>("text");
    QTest::newRow("list, download success")
        << "list" << 1 << int(FileTransfer::ListGotDownloadSuccessResult)
        << "File Transfer: No file list: the device answered with a download's success!";
    QTest::newRow("list, upload success")
        << "list" << 16 << int(FileTransfer::ListGotUploadSuccessResult)
        << "File Transfer: No file list: the device answered with an upload's success!";
    QTest::newRow("upload, download success")
        << "upload" << 1 << int(FileTransfer::UploadGotDownloadSuccessResult)
        << "File Transfer: Upload failed: the device answered with a download's success!";
}

// A list or an upload answered with a success it cannot have had fails, and
// says what the device answered.
void TstFileTransfer::successOfTheOtherKindIsNamed()
{
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(int, reported);
    QFETCH(QString, text);
    Bench bench;
    QSignalSpy sessions(&bench.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    QVERIFY(startRequest(bench.engine, request, path(kName), path("update.sfi")));
    bench.answer(0xE9, QByteArray(1, char(code)));
    QCOMPARE(codesOf(sessions), QList<int>{reported});
    QCOMPARE(sessions.at(0).at(1).toString(), text);
    // The reported codes are not successes, and no file list is emitted.
    QVERIFY(!FileTransfer::isSuccessResult(uint16_t(reported)));
    QVERIFY(bench.lists.isEmpty());
    QVERIFY(!bench.engine.isTransferRunning());
}

void TstFileTransfer::overSocketListDownloadUploadDelete()
{
    FakeErgometer device;
    FakeFileStore store(&device);
    QVERIFY(device.start());
    const QByteArray ride = FakeFileStore::fitActivityBlob(kKey, 270);
    // More than 2048 and at most 3072 bytes means three chunks of up to 1024.
    QVERIFY(ride.size() > 2048 && ride.size() <= 3072); // three chunks
    store.setFile(kKey, ride);
    store.setFile(kKey + 1, FakeFileStore::fitActivityBlob(kKey + 1, 10));
    Link link;
    QVERIFY(link.connectTo(device));
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);

    QVERIFY(link.listFiles());
    // QMap orders by key, so the names come in key order.
    QCOMPARE(link.lastList.values(), QStringList({kName, "2021_09_08_01_46_41.fit"}));

    QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>{1});
    QCOMPARE(readFile(path(kName)), ride);

    const QByteArray firmware = randomBytes(2500);
    QVERIFY(writeFile(path("update.sfi"), firmware));
    QVERIFY(!link.engine.uploadFile(path("update.sfi")));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>({1, 16}));
    QCOMPARE(store.uploads().value("update.sfi"), firmware);
    // The 2500 bytes arrive as 1024, 1024 and 452, where 452 = 2500 - 2048.
    QCOMPARE(store.pushedChunks(), (QList<QPair<uint16_t, int>>{{0, 1024}, {1, 1024}, {2, 452}}));

    QSignalSpy deleted(&link.engine, &FileTransfer::sig_fileDeleted);
    QVERIFY(!link.engine.deleteFile(kName));
    QVERIFY(deleted.wait(2000));
    // Each answer names the file it is about.
    QCOMPARE(deleted.at(0), (QVariantList{true, kName}));
    QCOMPARE(store.files().keys(), QList<uint32_t>{kKey + 1});
    store.removeFile(kKey + 1); // gone behind the engine's back
    QVERIFY(!link.engine.deleteFile("2021_09_08_01_46_41.fit"));
    QVERIFY(deleted.wait(2000));
    QCOMPARE(deleted.at(1), (QVariantList{false, "2021_09_08_01_46_41.fit"}));
}

// Key 0 cannot be asked for: a name listed for it would only fail to download.
void TstFileTransfer::overSocketListShowsOnlyServableKeys()
{
    FakeErgometer device;
    FakeFileStore store(&device);
    QVERIFY(device.start());
    store.setFile(0, FakeFileStore::fitActivityBlob(0, 10));
    store.setFile(kKey, FakeFileStore::fitActivityBlob(kKey, 10));
    Link link;
    QVERIFY(link.connectTo(device));
    QVERIFY(link.listFiles());
    // Only kKey is listed; the engine drops key 0.
    QCOMPARE(link.lastList.keys(), QList<uint32_t>{kKey});

    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    // Every listed name downloads successfully.
    for (const QString &name : link.lastList.values()) {
        QVERIFY(!link.engine.downloadActivityFile(name, path(name)));
        QVERIFY(sessions.wait(3000));
        QCOMPARE(codesOf(sessions).last(), 1);
    }
}

void TstFileTransfer::overSocketUnansweredRequestTimesOut()
{
    ListedDevice listed;
    auto &[device, store, link] = listed;
    QVERIFY(listed.start(FakeFileStore::fitActivityBlob(kKey, 10)));
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    // The device stays connected but answers nothing.
    device.setSilent(true);

    QVERIFY(!link.engine.getFileList());
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>{FileTransfer::NetworkTimeoutResult});
    QCOMPARE(sessions.at(0).at(1).toString(), QString("Network timeout!"));

    // The file list was emptied by the request, so list again before downloading.
    device.setSilent(false);
    QVERIFY(link.listFiles());
    device.setSilent(true);
    QVERIFY(writeFile(path(kName), "old ride"));
    QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    QVERIFY(sessions.wait(3000));
    // Each of the two requests times out exactly once.
    QCOMPARE(codesOf(sessions), QList<int>(2, FileTransfer::NetworkTimeoutResult));
    QVERIFY(!link.engine.isTransferRunning());
    QCOMPARE(readFile(path(kName)), QByteArray("old ride"));
    QTest::qWait(200);
    QCOMPARE(sessions.count(), 2); // reported once
}

void TstFileTransfer::overSocketFaultKnobs_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<int>("stallAfter");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<bool>("pastTheEnd");
    QTest::addColumn<int>("code"); // what the engine reports at the end

    const int stalled = FileTransfer::DownloadStalledResult;
    // A stall after one chunk is reported as DownloadStalledResult.
    QTest::newRow("download, device stalls") << false << 1 << false << false << false << stalled;
    QTest::newRow("download, chunks repeated") << false << -1 << true << false << false << 1;
    // Swapped chunks never match the index asked for, so this download stalls as well.
    QTest::newRow("download, chunks swapped") << false << -1 << false << true << false << stalled;
    QTest::newRow("upload, device stops asking")
        << true << 2 << false << false << false << int(FileTransfer::NetworkTimeoutResult);
    QTest::newRow("upload, chunks asked twice") << true << -1 << true << false << false << 16;
    QTest::newRow("upload, chunks asked swapped") << true << -1 << false << true << false << 16;
    // The device asks for index 5, one past the last; the upload still succeeds.
    QTest::newRow("upload, device asks one chunk past the end")
        << true << -1 << false << false << true << 16;
}

void TstFileTransfer::overSocketFaultKnobs()
{
    QFETCH(bool, upload);
    QFETCH(int, stallAfter);
    QFETCH(bool, repeat);
    QFETCH(bool, reorder);
    QFETCH(bool, pastTheEnd);
    QFETCH(int, code);

    ListedDevice listed;
    auto &[device, store, link] = listed;
    const QByteArray ride = FakeFileStore::fitActivityBlob(kKey, 600); // six chunks
    QVERIFY(listed.start(ride));
    // Codes 1 and 16 are the download and upload successes.
    const bool succeeded = code == 1 || code == 16;
    // Only a stall is waited out; a transfer that ends well keeps the
    // engine's own limits, which a busy machine stays far below.
    if (!succeeded) {
        link.engine.setDownloadTimeout(300);
        link.engine.setUploadTimeout(300);
    }
    // Rows that should succeed pass -1 as stallAfter.
    store.setStallAfterChunks(stallAfter);
    store.setRepeatChunks(repeat);
    store.setReorderChunks(reorder);
    store.setAskPastTheEnd(pastTheEnd);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);

    // 5000 bytes upload in five chunks, 0..4, so index 5 is one past the end and carries no bytes.
    const QByteArray firmware = randomBytes(5000);
    QVERIFY(writeFile(path("update.sfi"), firmware));
    QVERIFY(writeFile(path(kName), "old ride"));
    if (upload)
        QVERIFY(!link.engine.uploadFile(path("update.sfi")));
    else
        QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    QVERIFY(sessions.wait(10000));
    QCOMPARE(codesOf(sessions), QList<int>{code});
    QVERIFY(!link.engine.isTransferRunning());

    if (pastTheEnd)
        QCOMPARE(store.pushedChunks().last(), (QPair<uint16_t, int>(5, 0)));
    // A failed upload leaves nothing stored under its name.
    if (upload)
        QCOMPARE(store.uploads().value("update.sfi"), succeeded ? firmware : QByteArray());
    else
        QCOMPARE(readFile(path(kName)), succeeded ? ride : QByteArray("old ride"));
    // No file is added to or removed from the folder.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList({kName, "update.sfi"}));
}

void TstFileTransfer::overSocketLinkLossEndsTheTransfer_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("answered");
    QTest::newRow("download") << false << true;
    QTest::newRow("upload") << true << true;
    QTest::newRow("download before any answer") << false << false;
    QTest::newRow("upload before any answer") << true << false;
}

void TstFileTransfer::overSocketLinkLossEndsTheTransfer()
{
    QFETCH(bool, upload);
    QFETCH(bool, answered);

    ListedDevice listed;
    auto &[device, store, link] = listed;
    QVERIFY(listed.start(FakeFileStore::fitActivityBlob(kKey, 600)));
    // Stalling after one chunk keeps the transfer open when the link drops.
    store.setStallAfterChunks(1);
    // When the row is unanswered, the device is silent from the start, so the first request is
    // still waiting when the link drops.
    device.setSilent(!answered);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy progress(&link.engine, &FileTransfer::sig_progress);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(5000)));
    QVERIFY(writeFile(path(kName), "old ride"));
    if (upload)
        QVERIFY(!link.engine.uploadFile(path("update.sfi")));
    else
        QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    if (answered)
        QVERIFY(progress.wait(3000));

    // Reported at once, well before the engine's own 5 s limits.
    device.dropConnection();
    // The wait is shorter than kDownloadTimeoutMs, so a report within it must come from the lost
    // link.
    QVERIFY(sessions.wait(FileTransfer::kDownloadTimeoutMs - 1500));
    QCOMPARE(codesOf(sessions), QList<int>{FileTransfer::ConnectionLostResult});
    QCOMPARE(sessions.at(0).at(1).toString(), QString("File Transfer: Connection lost!"));
    QVERIFY(!link.engine.isTransferRunning());
    QCOMPARE(readFile(path(kName)), QByteArray("old ride"));
    // Nothing follows: no time-out of the request that went unanswered.
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 500);
    QCOMPARE(sessions.count(), 1);
}

// The device ends the session with its success code before every chunk
// was sent: the file is not on the device.
void TstFileTransfer::overSocketUploadEndedEarlyFails()
{
    FakeErgometer device;
    FakeFileStore store(&device);
    QVERIFY(device.start());
    Link link;
    QVERIFY(link.connectTo(device));
    store.setStallAfterChunks(1);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy progress(&link.engine, &FileTransfer::sig_progress);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    QVERIFY(!link.engine.uploadFile(path("update.sfi")));
    QVERIFY(progress.wait(3000));
    // 1024 of 2500 bytes is 40 percent, so only the first chunk has gone out.
    QCOMPARE(progressOf(progress), QList<int>{40});

    // The device pushes upload success 0x10 = 16 without being asked.
    device.sendUnsolicited(0xE9, 0, hex("10"));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>{FileTransfer::UploadIncompleteResult});
    QCOMPARE(sessions.at(0).at(1).toString(),
             FileTransfer::resultText(FileTransfer::UploadIncompleteResult));
    QVERIFY(!link.engine.isTransferRunning());
}

void TstFileTransfer::overSocketResultsNobodyAwaitsAreLogged_data()
{
    QTest::addColumn<QString>("running"); // what runs when the result comes
    QTest::addColumn<int>("code");
    // With nothing running, every code is only logged, including successes and the undefined 0 and
    // 5.
    for (int code : {1, 2, 4, 16, 17, 0, 5})
        QTest::addRow("nothing runs, %d", code) << "nothing" << code;
    // During a download, upload codes and 0 are not taken as its answer.
    for (int code : {16, 18, 0})
        QTest::addRow("download runs, %d", code) << "download" << code;
    // During an upload, download codes and 0 are not taken as its answer.
    for (int code : {1, 3, 0})
        QTest::addRow("upload runs, %d", code) << "upload" << code;
}

void TstFileTransfer::overSocketResultsNobodyAwaitsAreLogged()
{
    QFETCH(QString, running);
    QFETCH(int, code);
    ListedDevice listed;
    auto &[device, store, link] = listed;
    QVERIFY(listed.start(FakeFileStore::fitActivityBlob(kKey, 600)));
    store.setStallAfterChunks(1);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy progress(&link.engine, &FileTransfer::sig_progress);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(5000)));
    if (running == "download")
        QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    else if (running == "upload")
        QVERIFY(!link.engine.uploadFile(path("update.sfi")));
    if (running != "nothing")
        QVERIFY(progress.wait(3000));

    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QString("^File Transfer: device result %1 ").arg(code)));
    // Waiting for the module's own signal proves the frame arrived before the test checks that the
    // engine reported nothing.
    QSignalSpy frames(&link.module, &ScmFileTransfer::sig_sessionResp);
    device.sendUnsolicited(0xE9, 0, QByteArray(1, char(code)));
    QVERIFY(frames.wait(2000));
    QCOMPARE(sessions.count(), 0);
    // The stray result does not end the running transfer.
    QCOMPARE(link.engine.isTransferRunning(), running != "nothing");
}

void TstFileTransfer::overSocketSavedDownloadIsTheOutcome_data()
{
    QTest::addColumn<int>("closing"); // the device's closing result, -1 none
    QTest::newRow("closed with success") << 1;
    QTest::newRow("closed with time-out") << 2;
    QTest::newRow("closed with error") << 4;
    QTest::newRow("not closed") << -1;
}

void TstFileTransfer::overSocketSavedDownloadIsTheOutcome()
{
    QFETCH(int, closing);
    ListedDevice listed;
    auto &[device, store, link] = listed;
    const QByteArray ride = FakeFileStore::fitActivityBlob(kKey, 270);
    QVERIFY(listed.start(ride));
    // -1 makes the device leave the closing request unanswered.
    store.setClosingResult(closing);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy closingResults(&link.module, &ScmFileTransfer::sig_sessionResp);
    if (closing >= 0)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(
                                             QString("^File Transfer: device result %1 ").arg(closing)));

    QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>{1});
    QCOMPARE(sessions.at(0).at(1).toString(), QString("File Transfer: Download success"));
    QCOMPARE(readFile(path(kName)), ride);
    // The closing result may already have arrived while the test waited for the download.
    if (closing >= 0)
        QVERIFY(closingResults.count() == 1 || closingResults.wait(2000));
    // Whichever closing result comes, or none, no time-out report follows the saved download.
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 200);
    QCOMPARE(sessions.count(), 1);
    QVERIFY(!link.engine.isTransferRunning());
}

void TstFileTransfer::overSocketRefusalBehindUnansweredClosing_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("requestMsg");
    QTest::addColumn<int>("code"); // the device's refusal
    QTest::newRow("list refused") << "list" << 0xE0 << 4;
    QTest::newRow("download refused") << "download" << 0xE5 << 3;
    QTest::newRow("upload refused") << "upload" << 0xE7 << 18;
}

// The device leaves the request closing a saved download unanswered and
// refuses the user's next request at once: the refusal is shown in the
// device's own words, and no time-out follows.
void TstFileTransfer::overSocketRefusalBehindUnansweredClosing()
{
    QFETCH(QString, request);
    QFETCH(int, requestMsg);
    QFETCH(int, code);
    ListedDevice listed;
    auto &[device, store, link] = listed;
    QVERIFY(listed.start(FakeFileStore::fitActivityBlob(kKey, 10)));
    store.setClosingResult(-1);
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QVERIFY(writeFile(path("update.sfi"), randomBytes(2500)));
    QVERIFY(!link.engine.downloadActivityFile(kName, path(kName)));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), QList<int>{1});

    // The device answers the next request's message id with a session result carrying the refusal
    // code.
    device.setAnswer(uint8_t(requestMsg), 0, 0xE9, 0, QByteArray(1, char(code)));
    QVERIFY(startRequest(link.engine, request, path("again.fit"), path("update.sfi")));
    QVERIFY(sessions.wait(3000));
    QCOMPARE(codesOf(sessions), (QList<int>{1, code}));
    // The text is the device's own, not an engine text.
    QCOMPARE(sessions.at(1).at(1).toString(), fileTransferStatusText(uint16_t(code)));
    QVERIFY(!link.engine.isTransferRunning());
    QTest::qWait(FileTransfer::kResponseTimeoutMs + 300);
    QCOMPARE(sessions.count(), 2);
    QVERIFY(!QFile::exists(path("again.fit")));
}

// A hostile device floods the link with file lists: only the answer to the
// request is taken, and it holds at most one answer's keys.
void TstFileTransfer::overSocketListTakenOnlyWhenAsked()
{
    FakeErgometer device;
    FakeFileStore store(&device);
    QVERIFY(device.start());
    // 300 files, more than one list answer can carry.
    for (uint32_t i = 0; i < 300; ++i)
        store.setFile(kKey + i, QByteArray(10, 'x'));
    Link link;
    QVERIFY(link.connectTo(device));
    QSignalSpy lists(&link.module, &ScmFileTransfer::sig_actFileListResp);
    // Sends forty unasked lists of 255 keys, none of them the device's own keys, then waits until
    // the module has seen all forty.
    const auto flood = [&](uint32_t firstKey) {
        for (int round = 0; round < 40; ++round) {
            // 255 is the largest count the count byte can hold.
            QByteArray payload(1, char(255));
            for (uint32_t i = 0; i < 255; ++i)
                payload += be32(firstKey + uint32_t(round) * 255 + i);
            device.sendUnsolicited(0xE0, 0, payload);
        }
        return QTest::qWaitFor([&] { return lists.count() >= 40; }, 3000);
    };

    // None of the unasked lists reaches the engine.
    QVERIFY(flood(2000000000u));
    QCOMPARE(link.listsReceived, 0);

    // The asked list holds 255 keys, the smallest of which is kKey.
    QVERIFY(link.listFiles());
    QCOMPARE(link.lastList.size(), 255);
    QCOMPARE(link.lastList.firstKey(), kKey);
    // The module's count restarts for the second flood.
    lists.clear();
    QVERIFY(flood(2100000000u));
    // The flood after the asked list leaves lastList as it was.
    QCOMPARE(link.listsReceived, 1);
    QCOMPARE(link.lastList.size(), 255);
    QCOMPARE(link.lastList.firstKey(), kKey);
    // The list the engine looks names up in is the one shown.
    QVERIFY(link.engine.deleteFile(FileTransfer::deviceFileName(2100000000u)));
    QVERIFY(!link.engine.deleteFile(kName));
}

void TstFileTransfer::overSocketDeleteAcrossALostLink_data()
{
    QTest::addColumn<QString>("loss");
    QTest::addColumn<int>("kept"); // files the device keeps: 1 when it deleted, 2 when not
    // The link's own reconnect may write the queued delete on the new connection.
    QTest::newRow("delete queued behind another request") << "queued" << -1;
    QTest::newRow("delete carried out, its answer lost") << "carried out" << 1;
    QTest::newRow("delete lost before the device took it") << "not taken" << 2;
    QTest::newRow("delete asked while the link is down") << "link down" << 2;
}

// A delete the link lost is reported as such, and once the device is back
// the list is read again: it shows what the device did, and the delete is
// reported as carried out or not done, by the file's name.
void TstFileTransfer::overSocketDeleteAcrossALostLink()
{
    QFETCH(QString, loss);
    QFETCH(int, kept);
    // Not a file-transfer message: another module's request the device does not answer.
    constexpr uint8_t kOtherRequest = 0x30;
    constexpr uint8_t kDeleteRequest = 0xEA;
    const QString otherName = FileTransfer::deviceFileName(kKey + 1);
    FakeErgometer device;
    FakeFileStore store(&device);
    QVERIFY(device.start());
    store.setFile(kKey, FakeFileStore::fitActivityBlob(kKey, 10));
    store.setFile(kKey + 1, FakeFileStore::fitActivityBlob(kKey + 1, 10));
    Link link;
    // The program's own supervision, which reconnects a link the device dropped.
    QVERIFY(link.connectTo(device, NetworkInterface::kSupervisionMs));
    QVERIFY(link.listFiles());
    QSignalSpy sessions(&link.engine, &FileTransfer::sig_sessionResponse);
    QSignalSpy deleted(&link.engine, &FileTransfer::sig_fileDeleted);
    QSignalSpy down(&link.network, &NetworkInterface::sig_netDisconnected);
    const quint16 port = device.port();

    // The other request is written first and the device drops the link on it, so the delete is
    // queued behind it.
    if (loss == "queued") {
        device.dropLinkOn(kOtherRequest, FakeErgometer::LinkLoss::BeforeTaken);
        link.transport.on_encodeFrame(kOtherRequest, 0, QByteArray());
    } else if (loss == "link down") {
        // Nothing listens until the device is back on its port.
        device.stop();
        // The network must report the link down before the delete is asked for.
        QVERIFY(down.wait(10000));
    } else {
        device.dropLinkOn(kDeleteRequest, loss == "carried out"
                                              ? FakeErgometer::LinkLoss::AfterCarriedOut
                                              : FakeErgometer::LinkLoss::BeforeTaken);
    }
    QVERIFY(!link.engine.deleteFile(kName));
    // The device restarts on its old port so that supervision can reconnect.
    if (loss == "link down")
        QVERIFY(device.start(port));
    const auto settled = [&] {
        return codesOf(sessions).contains(FileTransfer::DeleteDoneResult)
               || codesOf(sessions).contains(FileTransfer::DeleteNotDoneResult);
    };
    // Allows two supervision intervals, plus slack for reconnecting and reading the list.
    QTRY_VERIFY_WITH_TIMEOUT(settled(), 2 * NetworkInterface::kSupervisionMs + 10000);
    // The extra wait lets any further, wrong report arrive before the checks.
    QTest::qWait(300);

    // The loss was told first, before the device was back.
    QCOMPARE(codesOf(sessions).first(), int(FileTransfer::DeleteUnansweredResult));
    QCOMPARE(sessions.first().at(1).toString(),
             FileTransfer::resultText(FileTransfer::DeleteUnansweredResult, kName));
    QVERIFY(sessions.first().at(1).toString().contains(kName));
    // Whether the delete happened is read from the store, because the queued row may go either
    // way.
    const bool gone = !store.files().contains(kKey);
    if (kept > 0)
        QCOMPARE(store.files().size(), kept);
    QCOMPARE(link.lastList.values(), gone ? QStringList{otherName} : QStringList({kName, otherName}));
    // Settled by the list, not by an answer of the device.
    QCOMPARE(deleted.count(), 0);
    const FileTransfer::Result outcome =
        gone ? FileTransfer::DeleteDoneResult : FileTransfer::DeleteNotDoneResult;
    // A success appears only when the file is gone, and then just once.
    QCOMPARE(codesOf(sessions).count(int(FileTransfer::DeleteDoneResult)), gone ? 1 : 0);
    QCOMPARE(codesOf(sessions).last(), int(outcome));
    QCOMPARE(sessions.last().at(1).toString(), FileTransfer::resultText(outcome, kName));
    QVERIFY(sessions.last().at(1).toString().contains(kName));
}

ZAV_TEST_MAIN(TstFileTransfer)
#include "tst_filetransfer.moc"
