/*
 * Checks that ScmPlainText turns a frame with message id 0xFC into one sig_textResp whose text has
 * one character per payload byte, whatever the set id, and ignores other message ids. Each data
 * row feeds a single frame straight to on_frameReceived and counts the signals.
 */
#include "link/scmplaintext.h"
#include "tests/support/testmain.h"

#include <QSignalSpy>

class TstScmPlainText : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
};

void TstScmPlainText::frames_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<int>("setId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<QString>("text");

    // The trailing zero byte is kept as a character, so the text ends in QChar(0) and is three
    // characters long.
    QTest::newRow("zero byte is a character")
        << 0xFC << 0 << QByteArray("Hi\0", 3) << true << QString("Hi") + QChar(0);
    QTest::newRow("any set id, every byte one character")
        << 0xFC << 0x7E << QByteArray("\xE9t\xE9\xFF") << true
        << QString("%1t%1%2").arg(QChar(0xE9)).arg(QChar(0xFF));
    QTest::newRow("markup stays text") << 0xFC << 1 << QByteArray("<b>x</b>") << true
                                       << QString("<b>x</b>");
    QTest::newRow("empty") << 0xFC << 0 << QByteArray() << true << QString();
    QTest::newRow("other message id") << 0xFD << 0 << QByteArray("Hi") << false << QString();
}

void TstScmPlainText::frames()
{
    QFETCH(int, msgId);
    QFETCH(int, setId);
    QFETCH(QByteArray, payload);
    QFETCH(bool, announced);
    QFETCH(QString, text);

    ScmPlainText plainText;
    QSignalSpy texts(&plainText, &ScmPlainText::sig_textResp);
    plainText.on_frameReceived(uint8_t(msgId), uint8_t(setId), payload);
    QCOMPARE(texts.count(), announced ? 1 : 0);
    if (announced) {
        const QString got = texts.at(0).at(0).toString();
        // Equal sizes show that no byte was merged, dropped or ended the text early.
        QCOMPARE(got.size(), payload.size());
        QCOMPARE(got, text);
    }
}

ZAV_TEST_MAIN(TstScmPlainText)
#include "tst_scmplaintext.moc"
