#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>

// The deviation bar: a vertical gauge whose centre line is the current
// target, with three coloured bands above and below spanning plus and minus
// devPercent of it, masked so that only the stretch between the centre and
// the measured value shows.
class BarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit BarWidget(QWidget *parent);

    void setCaption(const QString &text) { caption = text; }
    void setTargetValue(int target) { targetValue = target; }
    void setTextColor(const QColor &color) { textColor = color; }
    // Repaints at once.
    void setValue(int measured);

public slots:
    void on_setDevPercent(uint8_t value);
    void on_setBarOneColor(QColor barColor);
    void on_setBarTwoColor(QColor barColor);
    void on_setBarThreeColor(QColor barColor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Geometry;
    Geometry barGeometry() const;
    void drawBands(QPainter &painter, const Geometry &g) const;
    void drawMask(QPainter &painter, const Geometry &g) const;
    void drawScale(QPainter &painter, const Geometry &g) const;
    void drawTexts(QPainter &painter, const Geometry &g) const;

    int targetValue = 0;
    int value = 0;
    QColor maskColor = QColor(50, 50, 50);
    QColor textColor = QColor(Qt::white);
    QColor barOneColor;
    QColor barTwoColor;
    QColor barThreeColor;
    uint8_t devPercent = 30;
    QString caption;
};
