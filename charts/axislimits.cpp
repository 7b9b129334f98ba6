/*
 * Keeps the upper bound of one channel's value axis: the settings high while automatic is off,
 * otherwise an automatic high shown with a tenth of headroom. Live values can only raise the
 * automatic high, by risePercent of the value. The static setUpper and setLower guard every range
 * change, keeping the axis at least one unit tall.
 */
#include "charts/axislimits.h"

#include <algorithm>
#include <qcustomplot.h>

namespace {
// Smallest height an axis keeps when its bounds would meet.
constexpr double kMinimumAxisHeight = 1.0;

int held16(int value)
{
    // Whole-unit highs are kept within 0..65535.
    return std::clamp(value, 0, 65535);
}
} // namespace

AxisLimits::AxisLimits(QCPAxis *valueAxis, Units valueUnits, int rise)
    : axis(valueAxis), units(valueUnits), risePercent(rise)
{
}

void AxisLimits::setAutomatic(bool on)
{
    automatic = on;
    setUpper(axis, on ? automaticHighWithHeadroom() : high);
}

void AxisLimits::setHigh(double value)
{
    high = value;
    if (!automatic)
        setUpper(axis, value);
}

void AxisLimits::setLowUnlessAutomatic(double value)
{
    if (!automatic)
        setLower(axis, value);
}

// The headroom above an automatic high stays: nothing rescales it away.
void AxisLimits::showAutomaticHigh()
{
    if (automatic)
        setUpper(axis, automaticHighWithHeadroom());
}

void AxisLimits::raiseAutomaticHigh(double liveValue)
{
    if (!automatic)
        return;
    const double candidate = raisedHigh(liveValue);
    // Only a value that lifts the axis counts. With risePercent 10, live 300 gives 330; the stored
    // high is 330, and showAutomaticHigh later shows 330 + 33 = 363.
    if (candidate > axis->range().upper) {
        automaticHigh = units == Units::Whole ? held16(int(candidate)) : candidate;
        setUpper(axis, candidate);
    }
}

double AxisLimits::raisedHigh(double liveValue) const
{
    if (units == Units::Whole) {
        const int value = int(liveValue);
        // Integer division: 305 at 10 % rises by 30, to 335.
        return value + value * risePercent / 100;
    }
    const float value = float(liveValue);
    return double(value * float(risePercent) / 100.0f + value);
}

double AxisLimits::automaticHighWithHeadroom() const
{
    if (units == Units::Whole)
        return withHeadroom(int(automaticHigh));
    return withHeadroom(float(automaticHigh));
}

void AxisLimits::setUpper(QCPAxis *valueAxis, double upper)
{
    const double lower = valueAxis->range().lower;
    // An upper at or below the lower becomes the lower + 1: a lower of 50 with an upper of 40
    // gives 50…51.
    valueAxis->setRange(QCPRange(lower, upper > lower ? upper : lower + kMinimumAxisHeight));
}

void AxisLimits::setLower(QCPAxis *valueAxis, double lower)
{
    const double upper = valueAxis->range().upper;
    valueAxis->setRange(QCPRange(lower, upper > lower ? upper : lower + kMinimumAxisHeight));
}
