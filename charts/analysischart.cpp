/*
 * Extends the activity chart for analysis. setXRange stores the allowed time span and shows it;
 * each later change of the time axis, such as a wheel zoom, comes back through onXRangeChanged and
 * is held inside that span. Mouse moves place a dotted vertical line on a separate buffered layer
 * and replot only that layer. A right press restores the whole span before the base class handles
 * the press.
 */
#include "charts/analysischart.h"

#include "charts/chartcolorpalette.h"

#include <QMouseEvent>

const QString AnalysisChart::kCursorLayer = QStringLiteral("cursorLayer");

AnalysisChart::AnalysisChart(QWidget *parent) : ActivityChart(parent)
{
    setInteractions(QCP::iRangeZoom);
    cursorRect = axisRect();
    cursorTimeAxis = timeAxis();
    cursorPowerAxis = powerAxis();
    cursorRect->setRangeDrag(Qt::Horizontal);
    connect(cursorTimeAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this,
            &AnalysisChart::onXRangeChanged);
    // Wheel zoom acts on the time axis alone; the value axes keep their range.
    cursorRect->setRangeZoomAxes(cursorTimeAxis, nullptr);
    createCursor();
    connect(this, &QCustomPlot::mouseMove, this, &AnalysisChart::onMouseMoved);
}

// The cursor has a buffered layer of its own: a mouse move redraws only that
// layer, not the long activity under it.
void AnalysisChart::createCursor()
{
    // Placed above the overlay layer, so the line is drawn over every graph.
    addLayer(kCursorLayer, layer(QStringLiteral("overlay")), limAbove);
    layer(kCursorLayer)->setMode(QCPLayer::lmBuffered);

    cursorLine = new QCPItemLine(this);
    QPen pen;
    pen.setStyle(Qt::DotLine);
    pen.setColor(ChartColorPalette::paletteSpeed);
    pen.setWidth(1);
    cursorLine->setPen(pen);
    cursorLine->setLayer(kCursorLayer);
    cursorLine->start->setAxes(cursorTimeAxis, cursorPowerAxis);
    cursorLine->end->setAxes(cursorTimeAxis, cursorPowerAxis);
    // Nothing to point at until the mouse is over the chart.
    cursorLine->setVisible(false);
}

void AnalysisChart::setXRange(double min, double max)
{
    xRangeMin = min;
    xRangeMax = max;
    // Setting the range also reaches onXRangeChanged, which now finds the new span stored.
    cursorTimeAxis->setRange(QCPRange(min, max));
    replot(QCustomPlot::rpRefreshHint);
}

void AnalysisChart::onXRangeChanged(const QCPRange &range)
{
    // Until a span is given there is nothing to hold the axis to.
    if (!(xRangeMax > xRangeMin))
        return;
    // With a span of 0 to 3600, a zoom to −100…500 is held to 0…500; a range lying wholly outside,
    // such as 4000…5000, gives an empty intersection and falls back to the whole span.
    QCPRange held(std::max(range.lower, xRangeMin), std::min(range.upper, xRangeMax));
    if (!(held.upper > held.lower))
        held = QCPRange(xRangeMin, xRangeMax);
    cursorTimeAxis->setRange(held);
}

void AnalysisChart::onMouseMoved(QMouseEvent *event)
{
    const double x = cursorTimeAxis->pixelToCoord(event->position().x());
    // Pixel rows 0 and the widget's height, turned into power values, make the line reach the full
    // plot height whatever the power range is.
    const double top = cursorPowerAxis->pixelToCoord(0);
    const double bottom = cursorPowerAxis->pixelToCoord(height());
    cursorLine->start->setCoords(x, top);
    cursorLine->end->setCoords(x, bottom);
    cursorLine->setVisible(true);
    cursorLine->layer()->replot();
}

void AnalysisChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The base handler still receives every press, right clicks included.
        cursorTimeAxis->setRange(QCPRange(xRangeMin, xRangeMax));
        replot(QCustomPlot::rpRefreshHint);
    }
    QCustomPlot::mousePressEvent(event);
}
