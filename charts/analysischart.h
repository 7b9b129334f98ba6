#pragma once

#include "charts/activitychart.h"

class QMouseEvent;

// The analysis page's chart: wheel zoom on the time axis within the
// activity's span, a dotted cursor line that follows the mouse, and a right
// click that restores the span.
class AnalysisChart : public ActivityChart
{
    Q_OBJECT

public:
    static const QString kCursorLayer;

    explicit AnalysisChart(QWidget *parent);

    // The span the time axis may show; shown at once.
    void setXRange(double min, double max);

    QCPItemLine *cursor() const { return cursorLine; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void onXRangeChanged(const QCPRange &range);
    void onMouseMoved(QMouseEvent *event);

private:
    void createCursor();

    QCPAxisRect *cursorRect = nullptr;
    QCPAxis *cursorTimeAxis = nullptr;
    QCPAxis *cursorPowerAxis = nullptr;
    QCPItemLine *cursorLine = nullptr;
    double xRangeMax = 0.0;
    double xRangeMin = 0.0;
};
