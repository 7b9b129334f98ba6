#include "charts/axistextfit.h"

#include <QFontMetrics>
#include <QVector>
#include <initializer_list>
#include <qcustomplot.h>

namespace {
// Room kept between two tick labels, and shared by the ends of a title.
constexpr int kTextGap = 4;
// The smallest title font that still reads across a room.
constexpr int kSmallestTitlePoints = 8;

// "Heart rate [bpm]" gives "[bpm]"; a title without a unit gives nothing.
QString unitOf(const QString &title)
{
    const int open = title.lastIndexOf(QLatin1Char('['));
    return open > 0 && title.endsWith(QLatin1Char(']')) ? title.mid(open) : QString();
}

// Measured as the plot measures the texts it draws.
int textWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).boundingRect(QRect(), Qt::TextDontClip, text).width();
}
} // namespace

AxisTextFit::AxisTextFit(QCPAxis *fitted) : axis(fitted) {}

bool AxisTextFit::fit()
{
    if (!axis || !axis->visible())
        return false;
    takeOutsideChanges();
    const int length = axisLength();
    if (length <= 0)
        return false;
    const bool ticksChanged = fitTicks(length);
    const bool titleChanged = fitTitle(length);
    return ticksChanged || titleChanged;
}

int AxisTextFit::axisLength() const
{
    const QRect rect = axis->axisRect()->rect();
    return axis->orientation() == Qt::Vertical ? rect.height() : rect.width();
}

// What differs from what the fit last showed was set from outside and is
// the new starting point.
void AxisTextFit::takeOutsideChanges()
{
    if (axis->ticker().data() != fittedTicker) {
        fittedTicker = axis->ticker().data();
        preferredTickCount = fittedTicker ? fittedTicker->tickCount() : 0;
        preferredStrategy = fittedTicker ? fittedTicker->tickStepStrategy()
                                         : QCPAxisTicker::tssReadability;
    }
    if (axis->label() != shownTitle)
        wantedTitle = shownTitle = axis->label();
    if (axis->labelFont() != shownFont)
        wantedFont = shownFont = axis->labelFont();
}

bool AxisTextFit::fitTicks(int length)
{
    const QSharedPointer<QCPAxisTicker> ticker = axis->ticker();
    if (!ticker || !axis->tickLabels())
        return false;
    const int countBefore = ticker->tickCount();
    const QCPAxisTicker::TickStepStrategy strategyBefore = ticker->tickStepStrategy();
    int count = preferredTickCount;
    while (count > 1 && !ticksApartAt(count, length))
        --count;
    setTickCount(count);
    return count != countBefore || ticker->tickStepStrategy() != strategyBefore;
}

// Fewer ticks than preferred are met more closely, with steps such as 40 or
// 15, so that a short axis keeps two labels where it has room for them.
void AxisTextFit::setTickCount(int count)
{
    axis->ticker()->setTickCount(count);
    axis->ticker()->setTickStepStrategy(count < preferredTickCount ? QCPAxisTicker::tssMeetTickCount
                                                                   : preferredStrategy);
}

// The ticks the axis draws at that count, as its ticker makes them.
bool AxisTextFit::ticksApartAt(int count, int length)
{
    const QCPRange range = axis->range();
    if (range.size() <= 0.0)
        return true;
    setTickCount(count);
    QVector<double> ticks;
    QVector<QString> labels;
    const QString format = axis->numberFormat();
    axis->ticker()->generate(range, axis->parentPlot()->locale(),
                             format.isEmpty() ? QLatin1Char('g') : format.at(0),
                             axis->numberPrecision(), ticks, nullptr, &labels);
    const QFont font = axis->tickLabelFont();
    const double pixelsPerUnit = length / range.size();
    for (int i = 1; i < ticks.size() && i < labels.size(); ++i) {
        const double apart = (ticks.at(i) - ticks.at(i - 1)) * pixelsPerUnit;
        const double needed =
            axis->orientation() == Qt::Vertical
                ? QFontMetrics(font).height()
                : (textWidth(font, labels.at(i - 1)) + textWidth(font, labels.at(i))) / 2.0;
        if (apart < needed + kTextGap)
            return false;
    }
    return true;
}

bool AxisTextFit::fitTitle(int length)
{
    QString title;
    QFont font = wantedFont;
    for (const QString &candidate : {wantedTitle, unitOf(wantedTitle)}) {
        if (candidate.isEmpty())
            continue;
        const int largest = wantedFont.pointSize();
        for (int points = largest; title.isEmpty() && points >= qMin(largest, kSmallestTitlePoints);
             --points) {
            if (points > 0)
                font.setPointSize(points);
            if (textWidth(font, candidate) + kTextGap <= length)
                title = candidate;
        }
        if (!title.isEmpty())
            break;
        font = wantedFont;
    }
    if (title == shownTitle && font == shownFont)
        return false;
    shownTitle = title;
    shownFont = font;
    axis->setLabel(title);
    axis->setLabelFont(font);
    return true;
}
