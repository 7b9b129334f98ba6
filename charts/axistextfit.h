#pragma once

#include <QFont>
#include <QString>

#include <qcustomplot.h>

// Keeps one axis readable in the length the chart's layout gives it: as
// many ticks as lie apart with room between their labels (fewer on a short
// axis), and a title no longer than the axis: the whole title, in a smaller
// font where it needs one, else its unit alone, else none. The title and
// font set on the axis from outside are what the fit starts from.
class AxisTextFit
{
public:
    AxisTextFit() = default;
    explicit AxisTextFit(QCPAxis *axis);

    // Fits ticks and title to the axis' present length; true when either
    // changed, so the chart has to be laid out again.
    bool fit();

private:
    int axisLength() const;
    bool fitTicks(int length);
    void setTickCount(int count);
    bool ticksApartAt(int count, int length);
    bool fitTitle(int length);
    void takeOutsideChanges();

    QCPAxis *axis = nullptr;
    const QCPAxisTicker *fittedTicker = nullptr;
    int preferredTickCount = 0;
    QCPAxisTicker::TickStepStrategy preferredStrategy = QCPAxisTicker::tssReadability;
    QString wantedTitle;
    QFont wantedFont;
    QString shownTitle;
    QFont shownFont;
};
