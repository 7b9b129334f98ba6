#pragma once

class QCPAxis;

// The upper bound of one channel's value axis on a chart that can follow
// the ride: the high from the settings, or, switched to automatic, a high
// taken from the workout and raised by live values, shown with headroom.
class AxisLimits
{
public:
    // Power, cadence and heart rate count in whole units; their highs are
    // reckoned in integers as the channels' own values are.
    enum class Units { Whole, Fractional };

    AxisLimits() = default;
    // A live value above the axis lifts the automatic high to that value
    // plus risePercent of it.
    AxisLimits(QCPAxis *axis, Units units, int risePercent);

    bool isAutomatic() const { return automatic; }
    // On shows the automatic high, off the high from the settings.
    void setAutomatic(bool on);
    // Kept for when automatic is off; shown at once unless it is on.
    void setHigh(double value);
    // Not kept: while the high is automatic a low from the settings is dropped.
    void setLowUnlessAutomatic(double value);

    void setAutomaticHigh(double value) { automaticHigh = value; }
    void showAutomaticHigh();
    void raiseAutomaticHigh(double liveValue);

    // An explicit bound is kept as given; should it leave the axis without
    // height, the upper bound gives way to one unit above the lower.
    static void setUpper(QCPAxis *valueAxis, double upper);
    static void setLower(QCPAxis *valueAxis, double lower);
    // An automatic high with its tenth of headroom.
    static int withHeadroom(int high) { return high + high / 10; }
    static double withHeadroom(float high) { return double(high * 10.0f / 100.0f + high); }

private:
    double raisedHigh(double liveValue) const;
    double automaticHighWithHeadroom() const;

    QCPAxis *axis = nullptr;
    Units units = Units::Whole;
    int risePercent = 0;
    bool automatic = false;
    double high = 0.0;
    double automaticHigh = 0.0;
};
