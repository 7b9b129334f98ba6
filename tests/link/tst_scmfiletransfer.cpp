/*
 * Tests ScmFileTransfer only through its public calls and its signals. Each request method is
 * checked by spying on sig_encodeFrame for the message id, a zero set id and the exact payload
 * bytes. Each incoming frame is fed to on_frameReceived and checked through the answer signal it
 * fires, or through its absence and a debug line. Data rows pair spaced hex dumps with expected
 * values, so wrong lengths, short file lists and unrelated message ids are covered next to
 * well-formed frames. Every test builds its own module, so nothing carries over between rows.
 */
#include "link/scmfiletransfer.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>

namespace {
// Turns a spaced dump such as "3B 9A CA 00" into raw bytes. Spaces are removed before decoding so
// that rows can group bytes for reading.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}
} // namespace

class TstScmFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void uploadNameMustFitItsLengthByte();
    void fileList_data();
    void fileList();
    void fixedLengthAnswers_data();
    void fixedLengthAnswers();
    void otherMessagesAreIgnored();
};

// The request column picks a case in the switch in requests(), and msgId and payload are what that
// one call must emit.
void TstScmFileTransfer::requests_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("file list") << 0 << 0xE0 << QByteArray();
    // The key goes out as four big-endian bytes followed by the type byte: 1000000000 is
    // 0x3B9ACA00, then 01.
    QTest::newRow("download key 1000000000, type 1") << 1 << 0xE5 << hex("3B 9A CA 00 01");
    // 0xFFFF0001 is sent with type byte 00 even though type 1 is passed. The next row's 0xFFFF0000
    // keeps 01, so the override applies only to keys strictly above 0xFFFF0000.
    QTest::newRow("download of a device file sends type 0") << 2 << 0xE5 << hex("FF FF 00 01 00");
    QTest::newRow("download just below the device files keeps its type")
        << 3 << 0xE5 << hex("FF FF 00 00 01");
    QTest::newRow("read chunk 0x1234") << 4 << 0xE6 << hex("12 34");
    // The upload payload is a four-byte size (3000 = 0x00000BB8), a two-byte chunk count (3), one
    // length byte (6 for "fw.sfi") and then the name bytes with no terminator.
    QTest::newRow("upload 3000 bytes in 3 chunks") << 5 << 0xE7 << hex("00 00 0B B8 00 03 06") + "fw.sfi";
    QTest::newRow("push chunk 2") << 6 << 0xE8 << hex("00 02 AA BB");
    QTest::newRow("delete key 1") << 7 << 0xEA << hex("00 00 00 01");
}

void TstScmFileTransfer::requests()
{
    QFETCH(int, request);
    QFETCH(int, msgId);
    QFETCH(QByteArray, payload);

    ScmFileTransfer module;
    QSignalSpy sent(&module, &ScmFileTransfer::sig_encodeFrame);
    switch (request) {
    case 0: module.actFileListReq(); break;
    case 1: module.downloadFileReq(1000000000u, 1); break;
    case 2: module.downloadFileReq(0xFFFF0001u, 1); break;
    case 3: module.downloadFileReq(0xFFFF0000u, 1); break;
    case 4: module.readChunkReq(0x1234); break;
    // uploadFileReq returns false when it sends. A true result means it refused and sent nothing,
    // as the next test shows.
    case 5: QVERIFY(!module.uploadFileReq(3000, 3, "fw.sfi")); break;
    case 6: module.pushChunk(2, hex("AA BB")); break;
    case 7: module.deleteFileReq(1); break;
    }
    // Every request must produce exactly one frame. Its arguments are the message id, the set id
    // (0 for every file transfer request here) and the payload, which is compared as spaced hex so
    // that a failure prints readable bytes.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toUInt(), uint(msgId));
    QCOMPARE(sent.at(0).at(1).toUInt(), 0u);
    QCOMPARE(sent.at(0).at(2).toByteArray().toHex(' '), payload.toHex(' '));
}

// 255 is the largest name length the single length byte can carry. A 256-byte name is refused with
// a debug line and no frame.
void TstScmFileTransfer::uploadNameMustFitItsLengthByte()
{
    ScmFileTransfer module;
    QSignalSpy sent(&module, &ScmFileTransfer::sig_encodeFrame);
    QTest::ignoreMessage(QtDebugMsg,
                         "SCM File Transfer: Upload file name is longer than 255 bytes, not sent!");
    QVERIFY(module.uploadFileReq(10, 1, QString(256, 'a')));
    QCOMPARE(sent.count(), 0);

    QVERIFY(!module.uploadFileReq(10, 1, QString(255, 'a')));
    QCOMPARE(sent.count(), 1);
    const QByteArray payload = sent.at(0).at(2).toByteArray();
    // Byte 6 follows the four size bytes and two count bytes, so it holds the name length, and the
    // payload grows to 7 + 255 bytes.
    QCOMPARE(uint8_t(payload.at(6)), uint8_t(255));
    QCOMPARE(payload.size(), 7 + 255);
}

// A file list answer is a count byte followed by four-byte big-endian keys. The expected list
// holds only whole keys that the count asks for.
void TstScmFileTransfer::fileList_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<uint32_t>>("keys");

    QTest::newRow("two keys") << hex("02 00 00 00 01 00 00 00 02") << QList<uint32_t>{1, 2};
    QTest::newRow("empty payload counts as none") << QByteArray() << QList<uint32_t>{};
    QTest::newRow("count 0") << hex("00") << QList<uint32_t>{};
    // The count of 1 limits the result to the first key, 0x3B9ACA00, even though a second whole
    // key (7) follows.
    QTest::newRow("bytes beyond the count are not keys")
        << hex("01 3B 9A CA 00 00 00 00 07") << QList<uint32_t>{1000000000u};
    // A short answer never reads past its end and announces only what it holds.
    QTest::newRow("count 3, one and a half keys")
        << hex("03 00 00 00 05 00 00") << QList<uint32_t>{5};
    // A count of 255 with nothing after it announces an empty list instead of reading past the
    // payload.
    QTest::newRow("count 255, no keys") << hex("FF") << QList<uint32_t>{};
}

void TstScmFileTransfer::fileList()
{
    QFETCH(QByteArray, payload);
    QFETCH(QList<uint32_t>, keys);

    ScmFileTransfer module;
    QSignalSpy lists(&module, &ScmFileTransfer::sig_actFileListResp);
    // A debug line is expected exactly when the count byte claims more keys than there are whole
    // four-byte groups after it. For "03 00 00 00 05 00 00", (7 - 1) / 4 = 1 and 3 > 1, so the
    // line is logged and one key is announced. An empty payload skips the check and expects no
    // line.
    if (!payload.isEmpty() && uint8_t(payload.at(0)) > (payload.size() - 1) / 4)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("File list response holds"));
    module.on_frameReceived(0xE0, 7, payload);
    QCOMPARE(lists.count(), 1);
    // The first signal argument is the number of keys actually delivered, not the count byte.
    QCOMPARE(lists.at(0).at(0).toUInt(), uint(keys.size()));
    QCOMPARE(lists.at(0).at(1).value<QList<uint32_t>>(), keys);
}

void TstScmFileTransfer::fixedLengthAnswers_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QByteArray>("payload");
    // The log column holds the exact debug line that must appear when a frame with a wrong length
    // is dropped.
    QTest::addColumn<QVariantList>("decoded"); // empty: dropped with the text below
    QTest::addColumn<QString>("log");

    const QString download = "SCM File Transfer: Download file response has invalid payload length!";
    const QString chunk = "SCM File Transfer: Read chunk response has invalid payload length!";
    const QString push = "SCM File Transfer: Push chunk request has invalid payload length!";
    const QString session = "SCM File Transfer: Session response has invalid payload length!";
    const QString remove = "SCM File Transfer: Delete file response has invalid payload length!";

    // A download answer is exactly six bytes, a four-byte size and a two-byte chunk count (3000
    // and 3). Five or seven bytes are rejected.
    QTest::newRow("download answer") << 0xE5 << hex("00 00 0B B8 00 03")
                                     << QVariantList{3000u, 3u} << QString();
    QTest::newRow("download answer, 5 bytes") << 0xE5 << hex("00 00 0B B8 00") << QVariantList{} << download;
    QTest::newRow("download answer, 7 bytes") << 0xE5 << hex("00 00 0B B8 00 03 00") << QVariantList{} << download;
    // A chunk answer needs its two-byte index plus at least one data byte, so an index alone is
    // dropped.
    QTest::newRow("chunk with one byte") << 0xE6 << hex("00 02 7F")
                                         << QVariantList{2u, hex("7F")} << QString();
    QTest::newRow("chunk index without data") << 0xE6 << hex("00 02") << QVariantList{} << chunk;
    // The push request from the other side carries only a two-byte index, 0x0100 = 256. A third
    // byte is rejected.
    QTest::newRow("push request") << 0xE8 << hex("01 00") << QVariantList{256u} << QString();
    QTest::newRow("push request, 3 bytes") << 0xE8 << hex("01 00 00") << QVariantList{} << push;
    QTest::newRow("session result") << 0xE9 << hex("10") << QVariantList{16u} << QString();
    QTest::newRow("session result, empty") << 0xE9 << QByteArray() << QVariantList{} << session;
    // Delete answer byte 02 reports true and 01 reports false. A second byte makes the answer
    // invalid.
    QTest::newRow("delete answer 2 succeeded") << 0xEA << hex("02") << QVariantList{true} << QString();
    QTest::newRow("delete answer 1 failed") << 0xEA << hex("01") << QVariantList{false} << QString();
    QTest::newRow("delete answer, 2 bytes") << 0xEA << hex("02 02") << QVariantList{} << remove;
}

void TstScmFileTransfer::fixedLengthAnswers()
{
    QFETCH(int, msgId);
    QFETCH(QByteArray, payload);
    QFETCH(QVariantList, decoded);
    QFETCH(QString, log);

    ScmFileTransfer module;
    QSignalSpy download(&module, &ScmFileTransfer::sig_downloadFileResp);
    QSignalSpy chunk(&module, &ScmFileTransfer::sig_readChunkResp);
    QSignalSpy push(&module, &ScmFileTransfer::sig_pushChunkReq);
    QSignalSpy session(&module, &ScmFileTransfer::sig_sessionResp);
    QSignalSpy removed(&module, &ScmFileTransfer::sig_deleteFileResp);
    // QTest fails the row if an ignored message never arrives, so this also proves that the drop
    // was logged.
    if (!log.isEmpty())
        QTest::ignoreMessage(QtDebugMsg, log.toUtf8().constData());
    module.on_frameReceived(uint8_t(msgId), 3, payload);

    // All five answer signals are summed, so a frame that fires the wrong signal still fails the
    // count.
    const int total = download.count() + chunk.count() + push.count() + session.count()
                      + removed.count();
    QCOMPARE(total, decoded.isEmpty() ? 0 : 1);
    if (decoded.isEmpty())
        return;
    // Picks the spy for the row's message id. Any id not listed falls through to the delete
    // signal, which here covers 0xEA.
    const QSignalSpy *spy = msgId == 0xE5 ? &download : msgId == 0xE6 ? &chunk
                            : msgId == 0xE8 ? &push : msgId == 0xE9 ? &session : &removed;
    const QList<QVariant> args = spy->at(0);
    QCOMPARE(args.size(), decoded.size());
    // Each argument is converted to the expected value's type before comparing, so rows can list
    // plain numbers, byte arrays or flags.
    for (int i = 0; i < args.size(); ++i) {
        if (decoded.at(i).typeId() == QMetaType::QByteArray)
            QCOMPARE(args.at(i).toByteArray(), decoded.at(i).toByteArray());
        else if (decoded.at(i).typeId() == QMetaType::Bool)
            QCOMPARE(args.at(i).toBool(), decoded.at(i).toBool());
        else
            QCOMPARE(args.at(i).toUInt(), decoded.at(i).toUInt());
    }
}

void TstScmFileTransfer::otherMessagesAreIgnored()
{
    ScmFileTransfer module;
    QSignalSpy sent(&module, &ScmFileTransfer::sig_encodeFrame);
    QSignalSpy lists(&module, &ScmFileTransfer::sig_actFileListResp);
    QSignalSpy chunks(&module, &ScmFileTransfer::sig_readChunkResp);
    QSignalSpy session(&module, &ScmFileTransfer::sig_sessionResp);
    // These include 0xE7, the upload request id, and ids of other modules. None of them is decoded
    // as an answer or makes the module send anything.
    for (int msgId : {0xE1, 0xE2, 0xE3, 0xE4, 0xE7, 0xEB, 0x20, 0xFD})
        module.on_frameReceived(uint8_t(msgId), 0, hex("01 00 00 00 01"));
    QCOMPARE(sent.count() + lists.count() + chunks.count() + session.count(), 0);
}

ZAV_TEST_MAIN(TstScmFileTransfer)
#include "tst_scmfiletransfer.moc"
