/*
 * Draws the deviation bar from one geometry worked out on every paint: barGeometry turns the
 * widget's size, the target and devPercent into pixel rows. paintEvent draws the coloured bands
 * and the grey mask only when a target is set, and draws the scale and the value labels in every
 * case. The setters only store their values and only setValue repaints, so a new colour, percent
 * or target shows with the next value.
 */
#include "charts/barwidget.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
// The bar's left edge; the 50 pixels to its left hold the number labels and the tick marks.
constexpr int kBarLeft = 50;
constexpr int kBarTop = 10;
// Long ticks at the top, the centre and the bottom start 10 pixels left of the bar; short ticks at
// the band boundaries start 5 pixels left.
constexpr int kLongTickLeft = 40;
constexpr int kShortTickLeft = 45;
} // namespace

// All in whole pixels, divisions toward zero.
struct BarWidget::Geometry {
    int width;
    int barHeight;
    int half;
    int barWidth;
    int centre;
    int y1;
    int y2;
    int y3;
    int y4;
    int bottom;
    int deviation;
};

BarWidget::BarWidget(QWidget *parent) : QWidget(parent)
{
    // The bar takes its parent's style sheet, so it is styled like the widget around it.
    if (parent)
        setStyleSheet(parent->styleSheet());
}

void BarWidget::setValue(int measured)
{
    value = measured;
    repaint();
}

void BarWidget::on_setDevPercent(uint8_t percent) { devPercent = percent; }
void BarWidget::on_setBarOneColor(QColor barColor) { barOneColor = barColor; }
void BarWidget::on_setBarTwoColor(QColor barColor) { barTwoColor = barColor; }
void BarWidget::on_setBarThreeColor(QColor barColor) { barThreeColor = barColor; }

BarWidget::Geometry BarWidget::barGeometry() const
{
    Geometry g{};
    g.width = width();
    // The 65 pixels under the bar hold the lower label and the caption. For example, a height of
    // 365 gives a bar of 300, half 150, step 50, centre 160, band rows 60, 110, 210 and 260, and
    // bottom 310.
    g.barHeight = height() - 65;
    g.half = g.barHeight / 2;
    const int step = g.half / 3;
    // This is the width minus the 50-pixel margin and one more pixel, so the outline's right edge
    // falls on the last column, width - 1.
    g.barWidth = g.width - 51;
    g.centre = g.half + kBarTop;
    g.y1 = g.centre - 2 * step;
    g.y2 = g.centre - step;
    g.y3 = g.centre + step;
    g.y4 = g.centre + 2 * step;
    g.bottom = g.centre + g.half;
    // The deviation is in the target's units and truncated: 30 percent of 250 gives 75, so the
    // labels read 325, 250 and 175.
    g.deviation = int(uint32_t(devPercent) * uint32_t(targetValue) / 100u);
    return g;
}

void BarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const Geometry g = barGeometry();
    // With a target of 0 there is nothing to deviate from, so only the scale and the labels are
    // drawn.
    if (targetValue != 0) {
        drawBands(painter, g);
        drawMask(painter, g);
    }
    drawScale(painter, g);
    drawTexts(painter, g);
}

void BarWidget::drawBands(QPainter &painter, const Geometry &g) const
{
    painter.setPen(Qt::NoPen);
    // Each band fills from its top row down to the next boundary. The band-one colour lies on both
    // sides of the centre, and the band-three colour sits at both ends.
    const auto band = [&](const QColor &color, int top, int bottom) {
        painter.setBrush(QBrush(color, Qt::SolidPattern));
        painter.drawRect(kBarLeft, top, g.barWidth, bottom - top);
    };
    band(barThreeColor, kBarTop, g.y1);
    band(barTwoColor, g.y1, g.y2);
    band(barOneColor, g.y2, g.centre);
    band(barOneColor, g.centre, g.y3);
    band(barTwoColor, g.y3, g.y4);
    band(barThreeColor, g.y4, g.bottom);
}

// Leaves visible only the stretch from the centre line to the value; beyond
// the deviation the whole half shows. A deviation of 0 never scales.
void BarWidget::drawMask(QPainter &painter, const Geometry &g) const
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(maskColor, Qt::SolidPattern));
    // Maps a distance in value units to pixels from the centre, rounded to the nearest pixel. With
    // half 150 and deviation 75, a distance of 25 lands 50 pixels from the centre.
    const auto offset = [&](int distance) {
        return int(float(distance) * float(g.half) / float(g.deviation) + 0.5f);
    };
    // Above the target the whole lower half is masked, and then the upper half from its top down
    // to the value's row. At exactly the deviation that second rectangle has height 0.
    if (value > targetValue) {
        painter.drawRect(kBarLeft, g.centre, g.barWidth, g.half);
        const int distance = value - targetValue;
        if (distance <= g.deviation) {
            const int line = g.centre - offset(distance);
            painter.drawRect(kBarLeft, kBarTop, g.barWidth, line - kBarTop);
        }
    } else {
        // At or below the target the upper half is masked, and the lower half from the value's row
        // down to the bottom. A value equal to the target gives distance 0, and with a deviation
        // above 0 the whole lower half is masked.
        painter.drawRect(kBarLeft, kBarTop, g.barWidth, g.half);
        const int distance = targetValue - value;
        if (distance < g.deviation) {
            const int line = g.centre + offset(distance);
            painter.drawRect(kBarLeft, line, g.barWidth, g.bottom - line);
        }
    }
}

void BarWidget::drawScale(QPainter &painter, const Geometry &g) const
{
    painter.setPen(QPen(QBrush(Qt::white), 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is drawn after the mask, so it stays visible over the grey.
    painter.drawRect(kBarLeft, kBarTop, g.barWidth, g.barHeight);
    for (int y : {kBarTop, g.centre, g.barHeight + kBarTop})
        painter.drawLine(kLongTickLeft, y, kBarLeft, y);
    for (int y : {g.y1, g.y2, g.y3, g.y4})
        painter.drawLine(kShortTickLeft, y, kBarLeft, y);

    // Dotted grey guides cross the bar at each band boundary and at the centre.
    painter.setPen(QPen(QBrush(Qt::gray), 1, Qt::DotLine));
    for (int y : {g.y1, g.y2, g.centre, g.y3, g.y4})
        painter.drawLine(kBarLeft, y, g.width - 1, y);
}

void BarWidget::drawTexts(QPainter &painter, const Geometry &g) const
{
    const QFontMetrics metrics(painter.font());
    // drawText places its baseline at y. Dropping the baseline a quarter of a line height below
    // each tick brings the number's middle close to the tick.
    const int lift = metrics.height() / 4;
    painter.setPen(textColor);
    painter.drawText(0, lift + kBarTop, QString::number(targetValue + g.deviation));
    painter.drawText(0, lift + g.centre, QString::number(targetValue));
    painter.drawText(0, lift + g.bottom, QString::number(targetValue - g.deviation));
    // The caption sits one line height below the bar's bottom row.
    painter.drawText(0, g.bottom + metrics.height(), caption);
}
