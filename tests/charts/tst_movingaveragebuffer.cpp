/*
 * Checks MovingAverageBuffer, a fixed-length ring whose add() stores a sample and returns the mean
 * over the ring, for 16-bit, 8-bit and float samples. The cases pin down three rules. The first
 * sample after resize() fills every slot. Integer means truncate, and the sum does not wrap. A
 * zero or negative length makes add() return zero until a later resize() gives the ring slots.
 */
#include "charts/movingaveragebuffer.h"
#include "tests/support/testmain.h"

class TstMovingAverageBuffer : public QObject
{
    Q_OBJECT

private slots:
    void wordMeans_data();
    void wordMeans();
    void byteMeanDoesNotOverflow();
    void floatMean();
    void emptyRingReturnsZeroAndStaysArmed_data();
    void emptyRingReturnsZeroAndStaysArmed();
    void resizeRearmsFill();
};

void TstMovingAverageBuffer::wordMeans_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("inputs");
    QTest::addColumn<QList<int>>("means");

    // The first sample fills the ring; means truncate toward zero.
    QTest::newRow("ring of 3") << 3 << QList<int>{10, 20, 30, 40} << QList<int>{10, 13, 20, 30};
    QTest::newRow("ring of 1 passes samples") << 1 << QList<int>{5, 900, 0, 65535}
                                              << QList<int>{5, 900, 0, 65535};
    // After three 14s, adding 13 gives 41/3 = 13.67, then 40/3 = 13.33 twice, all shown as 13.
    QTest::newRow("truncates 13.67 and 13.33") << 3 << QList<int>{14, 14, 14, 13, 13, 14}
                                     << QList<int>{14, 14, 14, 13, 13, 13};
    // 65535 + 65535 = 131070 does not fit in 16 bits, yet the mean stays 65535; 65535 + 65534
    // halves to 65534.5, truncated to 65534.
    QTest::newRow("full 16-bit range") << 2 << QList<int>{65535, 65535, 65534}
                                       << QList<int>{65535, 65535, 65534};
}

void TstMovingAverageBuffer::wordMeans()
{
    QFETCH(int, length);
    QFETCH(QList<int>, inputs);
    QFETCH(QList<int>, means);

    MovingAverageBuffer<uint16_t> buffer;
    buffer.resize(length);
    for (qsizetype i = 0; i < inputs.size(); ++i)
        QCOMPARE(int(buffer.add(uint16_t(inputs.at(i)))), means.at(i));
}

void TstMovingAverageBuffer::byteMeanDoesNotOverflow()
{
    MovingAverageBuffer<uint8_t> buffer;
    buffer.resize(2);
    QCOMPARE(buffer.add(200), uint8_t(200));
    // 200 filled both slots; [200, 255] sums to 455, past a byte, and 227.5 truncates to 227.
    QCOMPARE(buffer.add(255), uint8_t(227));
}

void TstMovingAverageBuffer::floatMean()
{
    MovingAverageBuffer<float> buffer;
    buffer.resize(2);
    QCOMPARE(buffer.add(1.0f), 1.0f);
    QCOMPARE(buffer.add(2.0f), 1.5f);
    QCOMPARE(buffer.add(2.5f), 2.25f);
}

void TstMovingAverageBuffer::emptyRingReturnsZeroAndStaysArmed_data()
{
    QTest::addColumn<bool>("resized");
    QTest::addColumn<int>("length");
    QTest::newRow("never resized") << false << 0;
    QTest::newRow("resized to 0") << true << 0;
    QTest::newRow("negative length") << true << -3;
}

void TstMovingAverageBuffer::emptyRingReturnsZeroAndStaysArmed()
{
    QFETCH(bool, resized);
    QFETCH(int, length);

    MovingAverageBuffer<uint16_t> buffer;
    if (resized)
        buffer.resize(length);
    QCOMPARE(buffer.length(), 0);
    QCOMPARE(buffer.add(500), uint16_t(0));
    QCOMPARE(buffer.add(600), uint16_t(0));

    // Once the ring has slots, the first sample fills it, so the mean is 7.
    buffer.resize(3);
    QCOMPARE(buffer.add(7), uint16_t(7));
}

void TstMovingAverageBuffer::resizeRearmsFill()
{
    MovingAverageBuffer<float> buffer;
    buffer.resize(3);
    buffer.add(10.0f);
    buffer.add(40.0f);
    // Same length: the history still goes and the next sample fills the ring.
    buffer.resize(3);
    QCOMPARE(buffer.add(50.0f), 50.0f);
    // The refill left [50, 50, 50]; 20 replaces one slot, giving (50 + 50 + 20) / 3 = 40.
    QCOMPARE(buffer.add(20.0f), 40.0f);

    buffer.resize(4);
    QCOMPARE(buffer.length(), 4);
    QCOMPARE(buffer.add(8.0f), 8.0f);
}

ZAV_TEST_MAIN(TstMovingAverageBuffer)
#include "tst_movingaveragebuffer.moc"
