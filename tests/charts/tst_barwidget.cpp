#include "charts/barwidget.h"
#include "tests/charts/chartsupport.h"
#include "tests/support/testmain.h"

namespace {
const QColor kOne(0, 200, 0);
const QColor kTwo(220, 220, 0);
const QColor kThree(230, 0, 0);
const QColor kMask(50, 50, 50);
// A column of the bar away from texts and ticks.
constexpr int kColumn = 75;

// Rows of a 100 by 365 bar: bands 10-60 outer, 60-110 middle, 110-160
// inner, centre 160, then mirrored down to 310. Sampled between lines.
struct Row {
    int y;
    QColor band;
};
const Row kRows[] = {{30, kThree}, {84, kTwo},  {86, kTwo},    {130, kOne}, {158, kOne},
                     {162, kOne},  {200, kOne}, {220, kTwo},   {234, kTwo}, {236, kTwo},
                     {280, kThree}, {305, kThree}};

BarWidget *makeBar(QWidget *host, int target, int percent)
{
    auto *bar = new BarWidget(host);
    bar->resize(100, 365);
    bar->on_setBarOneColor(kOne);
    bar->on_setBarTwoColor(kTwo);
    bar->on_setBarThreeColor(kThree);
    bar->on_setDevPercent(uint8_t(percent));
    bar->setTargetValue(target);
    bar->setTextColor(Qt::white);
    bar->setCaption("Cadence deviation");
    return bar;
}

QImage render(BarWidget &bar)
{
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Without the window background, what the bar leaves unpainted stays black.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

class TstBarWidget : public QObject
{
    Q_OBJECT

private slots:
    void maskLeavesCentreToValue_data();
    void maskLeavesCentreToValue();
    void scaleLinesAndFrame();
    void zeroTargetDrawsNoBands();
    void zeroDeviationNeverScales();
    void takesParentStyleAndWorksWithoutParent();
};

void TstBarWidget::maskLeavesCentreToValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("visibleFrom");
    QTest::addColumn<int>("visibleTo");

    // Target 200 at 30 %: 60 either way fills a half.
    QTest::newRow("above within deviation") << 230 << 85 << 160;
    QTest::newRow("below within deviation") << 170 << 160 << 235;
    QTest::newRow("on target") << 200 << 160 << 160;
    QTest::newRow("at the upper deviation") << 260 << 10 << 160;
    QTest::newRow("beyond the upper deviation") << 261 << 10 << 160;
    QTest::newRow("at the lower deviation") << 140 << 160 << 310;
    QTest::newRow("far below") << 0 << 160 << 310;
}

void TstBarWidget::maskLeavesCentreToValue()
{
    QFETCH(int, value);
    QFETCH(int, visibleFrom);
    QFETCH(int, visibleTo);

    BarWidget *bar = makeBar(nullptr, 200, 30);
    bar->setValue(value);
    const QImage image = render(*bar);
    for (const Row &row : kRows) {
        const bool visible = row.y > visibleFrom && row.y < visibleTo;
        QCOMPARE(image.pixelColor(kColumn, row.y), visible ? row.band : kMask);
    }
    saveWidgetImage(image, QStringLiteral("barwidget-%1").arg(value));
    delete bar;
}

void TstBarWidget::scaleLinesAndFrame()
{
    BarWidget *bar = makeBar(nullptr, 200, 30);
    bar->setValue(230);
    const QImage image = render(*bar);
    // Frame: left edge at x 50 from y 10 to 310, right edge at x 99.
    QCOMPARE(image.pixelColor(50, 100), QColor(Qt::white));
    QCOMPARE(image.pixelColor(99, 100), QColor(Qt::white));
    QCOMPARE(image.pixelColor(75, 10), QColor(Qt::white));
    QCOMPARE(image.pixelColor(75, 310), QColor(Qt::white));
    // Long ticks reach x 40, short ones only x 45.
    QCOMPARE(image.pixelColor(42, 160), QColor(Qt::white));
    QCOMPARE(image.pixelColor(47, 60), QColor(Qt::white));
    QCOMPARE(image.pixelColor(42, 60), QColor(Qt::black));
    // Dotted lines at the band edges: some gray dots along y 110 and y 260.
    for (int y : {60, 110, 160, 210, 260}) {
        int gray = 0;
        for (int x = 51; x < 99; ++x)
            gray += image.pixelColor(x, y) == QColor(Qt::gray) ? 1 : 0;
        QVERIFY2(gray > 5, qPrintable(QStringLiteral("no dotted line at y %1").arg(y)));
    }
    delete bar;
}

void TstBarWidget::zeroTargetDrawsNoBands()
{
    BarWidget *bar = makeBar(nullptr, 0, 30);
    bar->setValue(50);
    const QImage image = render(*bar);
    for (const Row &row : kRows)
        QCOMPARE(image.pixelColor(kColumn, row.y), QColor(Qt::black));
    QCOMPARE(image.pixelColor(50, 100), QColor(Qt::white));
    delete bar;
}

void TstBarWidget::zeroDeviationNeverScales()
{
    // 30 % of 3 is 0: no partial mask, so a half shows whole or not at all.
    BarWidget *bar = makeBar(nullptr, 3, 30);
    bar->setValue(4);
    QImage image = render(*bar);
    QCOMPARE(image.pixelColor(kColumn, 30), kThree);
    QCOMPARE(image.pixelColor(kColumn, 200), kMask);

    bar->setValue(3);
    image = render(*bar);
    QCOMPARE(image.pixelColor(kColumn, 30), kMask);
    QCOMPARE(image.pixelColor(kColumn, 280), kThree);
    delete bar;
}

void TstBarWidget::takesParentStyleAndWorksWithoutParent()
{
    QWidget host;
    host.setStyleSheet("QWidget { color: white; }");
    BarWidget *child = makeBar(&host, 100, 20);
    QCOMPARE(child->styleSheet(), host.styleSheet());
    BarWidget *alone = makeBar(nullptr, 100, 20);
    QVERIFY(alone->styleSheet().isEmpty());
    alone->setValue(110);
    QCOMPARE(render(*alone).pixelColor(kColumn, 158), kOne);
    delete alone;
}

ZAV_TEST_MAIN(TstBarWidget)
#include "tst_barwidget.moc"
