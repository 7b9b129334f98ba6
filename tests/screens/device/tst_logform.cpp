/*
 * Tests the device log page and the message handler that feeds it. MyMessageHandler::formatLine
 * turns a Qt message type and text into one line, the shared handler instance emits each line
 * through sig_qtMsg, and LogForm::on_logString stamps each line with the local time and adds it to
 * its list. The message-box spacer from the common screens is checked here as well. Because the
 * handler is installed for the process, cleanup removes it after each test function so that later
 * output goes through Qt Test again.
 */
#include "screens/common/messageboxspacer.h"
#include "screens/device/logform.h"
#include "screens/device/mymessagehandler.h"
#include "tests/support/testmain.h"

#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

class TstLogForm : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void formatsEachType_data();
    void formatsEachType();
    void handlerDeliversLines();
    void pageShowsTimeAndText();
    void pageClearsAfterHundredLines();
    void spacerWidensBox();
};

void TstLogForm::cleanup()
{
    // Give Qt Test its own handler back after each test.
    MyMessageHandler::uninstall();
}

// Each expected line is the type name, a colon, two spaces, then the message as given; the percent
// row shows placeholders are not substituted, and type 42 matches no Qt message type, so the
// result is an empty string.
void TstLogForm::formatsEachType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("debug") << int(QtDebugMsg) << "abc" << "Debug:  abc";
    QTest::newRow("info") << int(QtInfoMsg) << "abc" << "Info:  abc";
    QTest::newRow("warning") << int(QtWarningMsg) << "abc" << "Warning:  abc";
    QTest::newRow("critical") << int(QtCriticalMsg) << "abc" << "Critical:  abc";
    QTest::newRow("fatal") << int(QtFatalMsg) << "abc" << "Fatal:  abc";
    QTest::newRow("empty message") << int(QtDebugMsg) << "" << "Debug:  ";
    QTest::newRow("percent signs stay") << int(QtDebugMsg) << "%1 %2" << "Debug:  %1 %2";
    QTest::newRow("unknown type") << 42 << "abc" << "";
}

void TstLogForm::formatsEachType()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(MyMessageHandler::formatLine(QtMsgType(type), message), line);
}

void TstLogForm::handlerDeliversLines()
{
    // Calling instance twice must give the same object, since the lines are collected from the
    // object returned by the first call.
    MyMessageHandler *handler = MyMessageHandler::instance();
    QCOMPARE(MyMessageHandler::instance(), handler);
    QStringList lines;
    connect(handler, &MyMessageHandler::sig_qtMsg, this,
            [&](const QString &line) { lines.append(line); });

    // Standard error is pointed at a temporary file so the test can see which messages are also
    // written there. The flush first keeps earlier buffered output out of the file, and dup keeps
    // the real descriptor so it can be put back.
    QTemporaryFile errors;
    QVERIFY(errors.open());
    std::fflush(stderr);
    const int savedStderr = dup(2);
    dup2(errors.handle(), 2);
    qDebug("abc");
    // An empty argument gives an empty message, so the collected line is "Info:  " with nothing
    // after the two spaces.
    qInfo("%s", "");
    qCritical("boom");
    // Flush again before restoring descriptor 2, or buffered output could go to the real stderr
    // instead of the file.
    std::fflush(stderr);
    dup2(savedStderr, 2);
    ::close(savedStderr);
    // The lambda holds a reference to the local list, so it must be disconnected before the list
    // goes out of scope; otherwise a message in a later test would write into a dead object.
    handler->disconnect(this);

    // The lines are compared straight after the calls, so the handler must have delivered each one
    // before the call returned, and in the order the messages were sent.
    QCOMPARE(lines, (QStringList{"Debug:  abc", "Info:  ", "Critical:  boom"}));
    errors.seek(0);
    const QString written = QString::fromLocal8Bit(errors.readAll());
    // Only the critical message is expected in the file; the debug line must not appear there,
    // although both were delivered through the signal.
    QVERIFY2(written.contains("Critical:  boom"), qPrintable(written));
    QVERIFY(!written.contains("Debug:  abc"));
}

void TstLogForm::pageShowsTimeAndText()
{
    LogForm page(nullptr);
    auto *list = page.findChild<QListWidget *>("logListWidget");
    QVERIFY(list);
    QCOMPARE(list->styleSheet(), QString("QListWidget {color: white; background-color: rgb(50, 50, 50); }"));
    page.on_logString("Debug:  abc");
    QCOMPARE(list->count(), 1);
    const QString line = list->item(0)->text();
    // The text must be a 19-character timestamp in day.month.year hour:minute:second order, then
    // ": ", then the logged string unchanged.
    QVERIFY2(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d: Debug:  abc$")
                 .match(line).hasMatch(), qPrintable(line));
    // Ten date characters, a space and eight time characters make up exactly the 19 taken here.
    const QDateTime stamp = QDateTime::fromString(line.left(19), "dd.MM.yyyy hh:mm:ss");
    // A tolerance of five seconds allows for a slow machine between adding the line and this
    // check.
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 5);
}

void TstLogForm::pageClearsAfterHundredLines()
{
    LogForm page(nullptr);
    auto *list = page.findChild<QListWidget *>("logListWidget");
    // Items 0 to 100 make 101 lines, and all of them stay in the list.
    for (int i = 0; i < 101; ++i)
        page.on_logString(QString::number(i));
    QCOMPARE(list->count(), 101);
    // The 102nd call clears the list first and then adds its own line, so exactly one item remains
    // and it holds the new text.
    page.on_logString("next");
    QCOMPARE(list->count(), 1);
    QVERIFY(list->item(0)->text().endsWith(": next"));
}

void TstLogForm::spacerWidensBox()
{
    QMessageBox box;
    box.setText("Warning");
    box.setInformativeText("text");
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    QVERIFY(grid);
    const int rows = grid->rowCount();
    // The spacer must go into a new row below the rows the box already has, at column 0, and span
    // every column of the grid. Its size hint asks for 500 pixels of width; the Minimum horizontal
    // policy keeps the box at least that wide.
    addMessageBoxSpacer(&box);
    QCOMPARE(grid->rowCount(), rows + 1);
    QLayoutItem *item = grid->itemAtPosition(rows, 0);
    QVERIFY(item && item->spacerItem());
    QCOMPARE(item->spacerItem()->sizeHint(), QSize(500, 0));
    QCOMPARE(item->spacerItem()->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(item->spacerItem()->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(item), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(columnSpan, grid->columnCount());
}

ZAV_TEST_MAIN(TstLogForm)
#include "tst_logform.moc"
