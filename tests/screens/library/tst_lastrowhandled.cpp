/*
 * Checks that LastRowHandled, while watching a model, counts only the remembered identifier as
 * last, and forgets it when the model resets.
 */
#include "screens/library/lastrowhandled.h"
#include "tests/support/testmain.h"

#include <QStringListModel>

class TstLastRowHandled : public QObject
{
    Q_OBJECT

private slots:
    void remembersByIdentifierUntilReset();
};

void TstLastRowHandled::remembersByIdentifierUntilReset()
{
    QStringListModel model({"a", "b"});
    LastRowHandled last;
    last.watch(&model);
    QVERIFY(!last.isLast(QVariant()));
    QVERIFY(!last.isLast("a"));
    last.remember("a");
    QVERIFY(last.isLast("a"));
    QVERIFY(!last.isLast("b"));
    // A search, add or delete resets the model: the next click loads again.
    model.setStringList({"b", "a"});
    // setStringList resets the model, which clears the remembered identifier even though "a" is
    // still listed.
    QVERIFY(!last.isLast("a"));
    QVERIFY(!last.identifier().isValid());
}

ZAV_TEST_MAIN(TstLastRowHandled)
#include "tst_lastrowhandled.moc"
