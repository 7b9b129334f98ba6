/*
 * Checks ValueWidget, a fixed-height tile with a header label above a value label, both styled
 * from one colour. The tests find the two labels by object name and check their texts, alignment
 * and style sheets. They also check how each setter formats a byte, word, float or time value, and
 * that the tile paints a style-sheet background of its own.
 */
#include "charts/valuewidget.h"
#include "tests/support/testmain.h"

#include <QLabel>

namespace {
// Finds one of the tile's labels by object name; findChild returns null when no child has that
// name, and the tests use the result without checking.
QLabel *label(ValueWidget &tile, const char *name)
{
    return tile.findChild<QLabel *>(QLatin1String(name));
}
} // namespace

class TstValueWidget : public QObject
{
    Q_OBJECT

private slots:
    void formAndInitialTexts();
    void colourFillsBothStyles();
    void valueTexts_data();
    void valueTexts();
    void paintsStyledPanel();
};

void TstValueWidget::formAndInitialTexts()
{
    ValueWidget tile(nullptr, "Power [W]", "0", QColor(154, 205, 50));
    QCOMPARE(tile.objectName(), QString("ValueWidget"));
    QCOMPARE(tile.maximumHeight(), 120);
    QCOMPARE(tile.headerText(), QString("Power [W]"));
    QCOMPARE(tile.valueText(), QString("0"));
    QCOMPARE(label(tile, "headerLabel")->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(label(tile, "valueLabel")->alignment(), Qt::AlignRight | Qt::AlignVCenter);

    tile.setHeader("Target Cadence [rpm]");
    QCOMPARE(tile.headerText(), QString("Target Cadence [rpm]"));
}

void TstValueWidget::colourFillsBothStyles()
{
    ValueWidget tile(nullptr, "Power [W]", "0", QColor(154, 205, 50));
    // Both sheets share the dark background and end with the tile colour; only the font differs,
    // bold 14px for the header and 64px for the value.
    QCOMPARE(label(tile, "headerLabel")->styleSheet(),
             QString("QLabel { border-width: 0px; font: bold 14px; background-color: rgb(50, 50, "
                     "50); color: rgb(154, 205, 50);}"));
    QCOMPARE(label(tile, "valueLabel")->styleSheet(),
             QString("QLabel { border-width: 0px; font: 64px; background-color: rgb(50, 50, 50); "
                     "color: rgb(154, 205, 50);}"));

    // setColor rewrites the colour at the end of both sheets.
    tile.setColor(QColor(30, 144, 255));
    QVERIFY(label(tile, "headerLabel")->styleSheet().endsWith("color: rgb(30, 144, 255);}"));
    QVERIFY(label(tile, "valueLabel")->styleSheet().endsWith("color: rgb(30, 144, 255);}"));
}

void TstValueWidget::valueTexts_data()
{
    // kind picks the setter: 0 byte, 1 word, 2 float, anything else time.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("byte") << 0 << QVariant(255) << "255";
    QTest::newRow("word") << 1 << QVariant(4096) << "4096";
    QTest::newRow("float one decimal") << 2 << QVariant(12.345f) << "12.3";
    // Floats show one decimal, rounded: 0.96 becomes 1.0, not 0.9.
    QTest::newRow("float rounds") << 2 << QVariant(0.96f) << "1.0";
    QTest::newRow("time") << 3 << QVariant(QTime(1, 2, 5)) << "1:02:05";
    // Hours are not zero-padded; minutes and seconds are.
    QTest::newRow("time under an hour") << 3 << QVariant(QTime(0, 9, 59)) << "0:09:59";
}

void TstValueWidget::valueTexts()
{
    QFETCH(int, kind);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    ValueWidget tile(nullptr, "Tile", "---", Qt::white);
    switch (kind) {
    case 0:
        tile.setByteValue(uint8_t(value.toUInt()));
        break;
    case 1:
        tile.setWordValue(uint16_t(value.toUInt()));
        break;
    case 2:
        tile.setFloatValue(value.toFloat());
        break;
    default:
        tile.setTimeValue(value.toTime());
        break;
    }
    QCOMPARE(tile.valueText(), text);
}

void TstValueWidget::paintsStyledPanel()
{
    QWidget host;
    // A custom QWidget subclass shows a style-sheet background only if it paints one itself, which
    // the pixel near the bottom of the tile checks.
    host.setStyleSheet("ValueWidget { background-color: rgb(10, 200, 10); }");
    auto *tile = new ValueWidget(&host, "Power [W]", "250", QColor(154, 205, 50));
    tile->setGeometry(0, 0, 205, 120);
    // The labels cover the whole tile: without them the panel itself shows.
    label(*tile, "headerLabel")->hide();
    label(*tile, "valueLabel")->hide();
    host.resize(205, 120);
    const QImage image = host.grab().toImage();
    QCOMPARE(image.pixelColor(100, 110), QColor(10, 200, 10));
}

ZAV_TEST_MAIN(TstValueWidget)
#include "tst_valuewidget.moc"
