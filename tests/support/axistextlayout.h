#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QCustomPlot;

// Where a plot draws its axes' texts, worked out from each visible axis'
// place, ticks, paddings and fonts the way the plot lays them out: every
// tick label and each title, in the chart's own coordinates.
namespace AxisTextLayout {

struct Text {
    QString what; // "Power [W] tick 100", "Power [W] title"
    QRect rect;
    bool title = false;
    int axisLength = 0; // of its axis, for titles
};

// Laid out as at the chart's last replot.
QList<Text> texts(const QCustomPlot &chart);

// Each pair of texts that overlap, each text not whole inside the chart and
// each title longer than its axis, as a line naming the chart.
QStringList faults(const QCustomPlot &chart, const QString &chartName);

} // namespace AxisTextLayout
