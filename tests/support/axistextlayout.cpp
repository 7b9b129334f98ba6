/*
 * Works out where the plot draws each visible axis' tick labels and title, from the axis rect,
 * offset, mark lengths, paddings and fonts, and then checks those rectangles against the chart.
 * texts walks the axis rects in order and lets addAxisTexts append one Text per tick label and one
 * per titled axis. addAxisTexts keeps a running distance that grows outwards from the axis line,
 * so a title sits beyond the thickest tick label. faults takes that list and reports texts that
 * reach the chart's edge, titles longer than their axis and overlapping pairs, each as one line.
 */
#include "tests/support/axistextlayout.h"

#include <QFontMetrics>
#include <qcustomplot.h>

namespace AxisTextLayout {
namespace {

QSize textSize(const QFont &font, const QString &text)
{
    // With a zero rectangle and TextDontClip the bounding rect is the whole text's size, newlines
    // included, not cut to the empty box.
    return QFontMetrics(font).boundingRect(0, 0, 0, 0, Qt::TextDontClip, text).size();
}

QString axisName(const QCPAxis &axis)
{
    // A titled axis is named by its title. Without one it gets its side and place among that
    // side's axes, e.g. "left axis 1" for the second axis on the left.
    if (!axis.label().isEmpty())
        return axis.label();
    static const char *const sides[] = {"left", "right", "top", "bottom"};
    const int side = axis.axisType() == QCPAxis::atLeft    ? 0
                     : axis.axisType() == QCPAxis::atRight ? 1
                     : axis.axisType() == QCPAxis::atTop   ? 2
                                                           : 3;
    const QList<QCPAxis *> onSide = axis.axisRect()->axes(axis.axisType());
    // indexOf needs a non-const element pointer; the cast is only for the lookup.
    const int index = int(onSide.indexOf(const_cast<QCPAxis *>(&axis)));
    return QStringLiteral("%1 axis %2").arg(QLatin1String(sides[side])).arg(index);
}

// The point the axis grows from: its bottom or left end, moved out by the
// axis' offset from the rect.
QPoint origin(const QCPAxis &axis)
{
    const QRect rect = axis.axisRect()->rect();
    switch (axis.axisType()) {
    case QCPAxis::atLeft: return rect.bottomLeft() + QPoint(-axis.offset(), 0);
    case QCPAxis::atRight: return rect.bottomRight() + QPoint(axis.offset(), 0);
    case QCPAxis::atTop: return rect.topLeft() + QPoint(0, -axis.offset());
    case QCPAxis::atBottom: break;
    }
    // atBottom, and any other type, ends here: the bottom-left corner moved down by the offset.
    return rect.bottomLeft() + QPoint(0, axis.offset());
}

// A label of the given size at its tick, distance away from the axis line.
QRect tickLabelRect(const QCPAxis &axis, double position, int distance, const QSize &size)
{
    const QPoint from = origin(axis);
    // The pixel coordinate is truncated towards zero.
    const int along = int(position);
    // Half a label is rounded outwards, as the plot does when it decides
    // whether the edge cuts a label.
    const int halfHeight = (size.height() + 1) / 2;
    const int halfWidth = (size.width() + 1) / 2;
    switch (axis.axisType()) {
    case QCPAxis::atLeft:
        // Example: from.x 50, distance 8, a 30x15 label at 100 gives left 12 (x 12 to 41) and top
        // 100 - 8 = 92.
        return QRect(QPoint(from.x() - distance - size.width(), along - halfHeight), size);
    case QCPAxis::atRight:
        return QRect(QPoint(from.x() + distance, along - halfHeight), size);
    case QCPAxis::atTop:
        return QRect(QPoint(along - halfWidth, from.y() - distance - size.height()), size);
    case QCPAxis::atBottom: break;
    }
    return QRect(QPoint(along - halfWidth, from.y() + distance), size);
}

// The title centred along the axis, distance away from its line, its text
// running along the axis.
QRect titleRect(const QCPAxis &axis, int distance, const QSize &text)
{
    const QPoint from = origin(axis);
    const QRect rect = axis.axisRect()->rect();
    const int thickness = text.height();
    if (axis.orientation() == Qt::Vertical) {
        // A vertical title is turned, so its box is the text's height wide and its width tall.
        // Example: rect height 200, text width 80, from the bottom: top 140 up, leaving 60 px on
        // each side.
        const int top = from.y() - (rect.height() + text.width()) / 2;
        const int left = axis.axisType() == QCPAxis::atLeft ? from.x() - distance - thickness
                                                            : from.x() + distance;
        return QRect(left, top, thickness, text.width());
    }
    const int left = from.x() + (rect.width() - text.width()) / 2;
    const int top = axis.axisType() == QCPAxis::atTop ? from.y() - distance - thickness
                                                      : from.y() + distance;
    return QRect(left, top, text.width(), thickness);
}

void addAxisTexts(const QCPAxis &axis, QList<Text> &out)
{
    const QString name = axisName(axis);
    // Marks drawn inwards have negative lengths and count as 0 here.
    int distance = qMax(0, qMax(axis.tickLengthOut(), axis.subTickLengthOut()));
    if (axis.tickLabels() && !axis.tickVector().isEmpty()) {
        distance += axis.tickLabelPadding();
        const QVector<double> ticks = axis.tickVector();
        const QVector<QString> labels = axis.tickVectorLabels();
        int thickest = 0;
        // Stops at the shorter of the two vectors, so ticks without a label are skipped.
        for (int i = 0; i < ticks.size() && i < labels.size(); ++i) {
            const QSize size = textSize(axis.tickLabelFont(), labels.at(i));
            const QRect rect = tickLabelRect(axis, axis.coordToPixel(ticks.at(i)), distance, size);
            out << Text{name + QStringLiteral(" tick ") + labels.at(i), rect, false, 0};
            // A vertical axis' labels stack sideways, so their width counts; a horizontal axis'
            // labels count by height.
            thickest = qMax(thickest,
                            axis.orientation() == Qt::Vertical ? size.width() : size.height());
        }
        distance += thickest;
    }
    // An axis without a title adds no title text, although its tick labels were already added.
    if (axis.label().isEmpty())
        return;
    distance += axis.labelPadding();
    const QSize text = textSize(axis.labelFont(), axis.label());
    const QRect rect = axis.axisRect()->rect();
    out << Text{name + QStringLiteral(" title"), titleRect(axis, distance, text), true,
                axis.orientation() == Qt::Vertical ? rect.height() : rect.width()};
}

QString describe(const QRect &rect)
{
    return QStringLiteral("(%1,%2 %3x%4)")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

QList<Text> texts(const QCustomPlot &chart)
{
    QList<Text> out;
    for (QCPAxisRect *rect : chart.axisRects())
        for (QCPAxis *axis : rect->axes())
            if (axis->visible())
                addAxisTexts(*axis, out);
    return out;
}

QStringList faults(const QCustomPlot &chart, const QString &chartName)
{
    QStringList found;
    const QList<Text> all = texts(chart);
    const QRect whole = chart.rect();
    for (int i = 0; i < all.size(); ++i) {
        const Text &text = all.at(i);
        // A label that reaches the edge is left out by the plot.
        if (!whole.adjusted(1, 1, -1, -1).contains(text.rect))
            found << QStringLiteral("%1: %2 %3 is cut by the chart's edge %4")
                         .arg(chartName, text.what, describe(text.rect), describe(whole));
        // The larger side is the title's length whether it runs across or up.
        if (text.title && qMax(text.rect.width(), text.rect.height()) > text.axisLength)
            found << QStringLiteral("%1: %2 is longer than its axis (%3 px)")
                         .arg(chartName, text.what)
                         .arg(text.axisLength);
        // j starts after i, so each overlapping pair is reported once, in list order.
        for (int j = i + 1; j < all.size(); ++j)
            if (text.rect.intersects(all.at(j).rect))
                found << QStringLiteral("%1: %2 %3 overlaps %4 %5")
                             .arg(chartName, text.what, describe(text.rect), all.at(j).what,
                                  describe(all.at(j).rect));
    }
    return found;
}

} // namespace AxisTextLayout
