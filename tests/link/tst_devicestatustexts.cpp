/*
 * Table-driven checks of the two status-text lookups. fileTransferStatusText and
 * bootloaderStatusText each map a numeric code to its text, and any code outside their tables
 * returns the shared undefined text.
 */
#include "link/devicestatustexts.h"
#include "tests/support/testmain.h"

class TstDeviceStatusTexts : public QObject
{
    Q_OBJECT

private slots:
    void fileTransferTexts_data();
    void fileTransferTexts();
    void bootloaderTexts_data();
    void bootloaderTexts();
};

namespace {
// The expected text for every code outside a table, including codes above 255.
const QString kUndefined = "SC_DBG: String not defined!";
}

void TstDeviceStatusTexts::fileTransferTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("1") << 1 << "File Transfer: Download success";
    QTest::newRow("2") << 2 << "File Transfer: Download timed out";
    QTest::newRow("3") << 3 << "File Transfer: Invalid file key";
    QTest::newRow("4") << 4 << "File Transfer: Error!";
    QTest::newRow("16") << 16 << "File Transfer: Upload success";
    QTest::newRow("17") << 17 << "File Transfer: Upload timed out";
    QTest::newRow("18") << 18 << "File Transfer: Upload error";
    // The codes next to the defined ones (0, 5, 15, 19), together with the 8-bit and 16-bit
    // limits, fall through to the undefined text.
    for (int code : {0, 5, 15, 19, 128, 255, 256, 65535})
        QTest::addRow("%d undefined", code) << code << kUndefined;
}

void TstDeviceStatusTexts::fileTransferTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(fileTransferStatusText(uint16_t(code)), text);
}

void TstDeviceStatusTexts::bootloaderTexts_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const char *mainTexts[] = {"Started", "Scanning new files folder", "Progress: ",
                               "Signature correct", "Signature wrong", "No Firmware found",
                               "Erasing Flash", "Writing Flash", "Flash CRC wrong", "Update Done",
                               "Booting Application...", "Sub System Product Code wrong",
                               "In File Transfer Mode..."};
    // The main bootloader texts follow array order, so index i maps to code 128 + i, covering
    // 128..140. An entry such as "Progress: " is the whole expected text, trailing space included.
    for (int i = 0; i < 13; ++i)
        QTest::addRow("%d", 128 + i) << 128 + i << QString("Main Bootloader: ") + mainTexts[i];
    const char *subTexts[] = {"Started", "Progress: ", "Signature correct", "Signature wrong",
                              "No Firmware found", "Erasing Flash", "Writing Flash",
                              "Flash CRC wrong", "Update Done", "Does not respond!",
                              "Updatefailed!"};
    // The sub bootloader texts map the same way to 192..202.
    for (int i = 0; i < 11; ++i)
        QTest::addRow("%d", 192 + i) << 192 + i << QString("Sub Bootloader: ") + subTexts[i];
    // Codes 127, 141, 191 and 203 lie one step outside the ends of each range.
    for (int code : {0, 1, 127, 141, 191, 203, 255, 65535})
        QTest::addRow("%d undefined", code) << code << kUndefined;
}

void TstDeviceStatusTexts::bootloaderTexts()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(bootloaderStatusText(uint16_t(code)), text);
}

ZAV_TEST_MAIN(TstDeviceStatusTexts)
#include "tst_devicestatustexts.moc"
