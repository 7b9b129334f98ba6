/*
 * Tests small page helpers on their own: local file checks, suffix extraction, the product link,
 * the wait cursor, question boxes, the dialog answerer other tests rely on, and FormTextWidths
 * widening combo boxes. All localFileProblem rows share one temporary folder, so each row names
 * its files after its own kind.
 */
#include "screens/common/formtextwidths.h"
#include "screens/common/localfile.h"
#include "screens/common/messagebox.h"
#include "screens/common/productlink.h"
#include "screens/common/waitcursor.h"
#include "tests/support/combotextroom.h"
#include "tests/support/dialoganswerer.h"
#include "tests/support/testmain.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <sys/stat.h>

class TstPageHelpers : public QObject
{
    Q_OBJECT

private slots:
    void localFileProblem_data();
    void localFileProblem();
    void completeSuffix_data();
    void completeSuffix();
    void productLinkLeftOutWithoutSite();
    void waitCursorRestoredOnceEarly();
    void questionDefaultsToNo();
    void answererRunsFunctionOnDialog();
    void comboWidensForTheItemItShows_data();
    void comboWidensForTheItemItShows();

private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir folder;
};

void TstPageHelpers::localFileProblem_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("file at the cap") << "cap" << true;
    QTest::newRow("over the cap") << "large" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("fifo") << "fifo" << false;
    QTest::newRow("link to a fifo") << "fifolink" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("device") << "device" << false;
    QTest::newRow("remote url") << "remote" << false;
}

void TstPageHelpers::localFileProblem()
{
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    // With a cap of 16 bytes, a 16-byte file is accepted and a 17-byte one rejected, so the cap is
    // inclusive.
    const qint64 cap = 16;
    const QString base = folder.filePath(kind + ".fit");
    QUrl url = QUrl::fromLocalFile(base);
    if (kind == "file" || kind == "cap" || kind == "large") {
        QFile file(base);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kind == "file" ? 4 : kind == "cap" ? cap : cap + 1, 'x'));
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(base));
    } else if (kind == "fifo" || kind == "fifolink") {
        // The pipe gets its own name so that, for fifolink, base can be a symbolic link to it; the
        // link must be rejected just like the pipe itself.
        const QString fifo = folder.filePath(kind + "-pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (kind == "fifolink")
            QVERIFY(QFile::link(fifo, base));
        else
            url = QUrl::fromLocalFile(fifo);
    } else if (kind == "device") {
        url = QUrl::fromLocalFile("/dev/zero");
    } else if (kind == "remote") {
        url = QUrl("https://127.0.0.1/x.fit");
    }
    QString path;
    // An empty result means the file is accepted; path receives the local path even for rejected
    // files, and only the remote URL is not compared.
    const QString problem = ::localFileProblem(url, cap, &path);
    QCOMPARE(problem.isEmpty(), accepted);
    if (kind != "remote")
        QCOMPARE(path, url.toLocalFile());
}

void TstPageHelpers::completeSuffix_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("plain") << "/a/plan.ERG" << "ERG";
    // Everything after the first dot of the file name is returned with its case kept, while dots
    // in folder names are ignored.
    QTest::newRow("two dots") << "/a/plan.week.erg" << "week.erg";
    QTest::newRow("dotted folder") << "/a.b/plan.fit" << "fit";
    QTest::newRow("none") << "/a/plan" << "";
}

void TstPageHelpers::completeSuffix()
{
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QCOMPARE(completeSuffixOf(path), suffix);
}

void TstPageHelpers::productLinkLeftOutWithoutSite()
{
    // The suite is built without a site, so no page links anywhere.
    QVERIFY(productPageUrl().isEmpty());
    QVERIFY(productLinkSentence("For more information click ", "#5B9BD5").isEmpty());
}

void TstPageHelpers::waitCursorRestoredOnceEarly()
{
    QVERIFY(!QApplication::overrideCursor());
    {
        WaitCursor outer;
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // restore() ends the override before the scope does, and leaving the scope must not leave
        // an override cursor behind either.
        outer.restore();
        QVERIFY(!QApplication::overrideCursor());
    }
    QVERIFY(!QApplication::overrideCursor());
}

void TstPageHelpers::questionDefaultsToNo()
{
    DialogAnswerer answerer;
    answerer.answerWith([](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        // The answerer clicks the default button, so a No default makes askQuestion return false;
        // the box must also carry the question icon.
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
        QCOMPARE(box->icon(), QMessageBox::Question);
        box->defaultButton()->click();
    });
    QVERIFY(!askQuestion("Do you really want to delete <b>it</b>?"));
    QCOMPARE(answerer.seen().size(), 1);
    // The one dialog recorded is expected to report Warning as its text.
    QCOMPARE(answerer.seen().first().text, QString("Warning"));
    // A fixed answer of Yes makes the next question return true.
    answerer.answer(QMessageBox::Yes);
    QVERIFY(askQuestion("Again?"));
}

void TstPageHelpers::answererRunsFunctionOnDialog()
{
    QDialog dialog;
    auto *field = new QLineEdit(&dialog);
    bool accepted = false;
    // The slot reads the field when accepted is emitted, which shows that the function's edits
    // happen before the dialog closes.
    connect(&dialog, &QDialog::accepted, this, [&] { accepted = field->text() == "typed"; });
    DialogAnswerer answerer;
    answerer.answerWith([](QDialog *shown) {
        shown->findChild<QLineEdit *>()->setText("typed");
        shown->accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(accepted);

    // A function that leaves the dialog open: the answerer rejects it.
    answerer.answerWith([](QDialog *) {});
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

void TstPageHelpers::comboWidensForTheItemItShows_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("widened");
    QTest::newRow("short item shown, long one listed") << 0 << false;
    QTest::newRow("long item shown") << 1 << true;
}

// Only the item shown is cut by the combo box's width; the popup lists the
// others as wide as they need.
void TstPageHelpers::comboWidensForTheItemItShows()
{
    QFETCH(int, shown);
    QFETCH(bool, widened);
    // As wide as "Idle" needs.
    QComboBox probe;
    probe.addItem("Idle");
    const int formWidth = probe.sizeHint().width();
    QWidget form;
    auto *combo = new QComboBox(&form);
    combo->addItems({"Idle", "Control by a far longer item"});
    combo->setCurrentIndex(shown);
    combo->setFixedWidth(formWidth);

    FormTextWidths::fit(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // fit widens the combo only when the long item is the current one; a short current item keeps
    // the fixed width even though the list holds a longer one.
    QCOMPARE(combo->width() > formWidth, widened);
    // In both rows the text room inside the combo must be at least the current item's width in the
    // combo's own font.
    QVERIFY(comboTextRoom(combo) >= combo->fontMetrics().horizontalAdvance(combo->currentText()));
}

ZAV_TEST_MAIN(TstPageHelpers)
#include "tst_pagehelpers.moc"
