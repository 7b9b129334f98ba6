#pragma once

#include <QMetaType>
#include <algorithm>
#include <cmath>
#include <cstdint>

// Sample times are kept in tenths of a second.
constexpr qint64 kTenthsPerSecond = 10;

// The tenth of a second a time in seconds stands at, rounded.
inline qint64 tenthsOf(double seconds)
{
    return std::llround(seconds * double(kTenthsPerSecond));
}

// A time in seconds held to the tenth it stands at.
inline double toTheTenth(double seconds)
{
    return double(tenthsOf(seconds)) / double(kTenthsPerSecond);
}

// One live sample of a ride as it was received (or read back from a file).
struct ActivitySample {
    // Channels a sample has no reading of: FIT files from other programs
    // mark such values invalid. They read as 0 and enter no mean or maximum.
    enum Channel : uint8_t { Power = 1, Cadence = 2, HeartRate = 4, Speed = 8 };

    double time = 0.0;     // seconds since the start of the activity
    int32_t latitude = 0;  // semicircles, as in FIT records; 0 in recorded tests
    int32_t longitude = 0; // semicircles; 0 in recorded tests
    // In a recorded test this channel carries the control value (target W or rpm).
    int16_t altitude = 0;
    uint8_t heartRate = 0; // bpm
    uint8_t cadence = 0;   // rpm
    int32_t speed = 0;     // mm/s
    int32_t distance = 0;  // centimetres, the FIT record unit
    uint16_t power = 0;    // W
    int8_t temperature = 0; // whole degrees Celsius
    uint8_t missing = 0;   // bits of the channels without a reading

    // No rider has 0 bpm: a strap that drops out, or none worn, reads 0, and
    // a binary file, which knows no missing value, holds 0 for it.
    bool hasReading(Channel channel) const
    {
        return !(missing & channel) && !(channel == HeartRate && heartRate == 0);
    }
};

Q_DECLARE_METATYPE(ActivitySample)

// Sums and maxima of the samples' channels, each over the samples with a
// reading of it.
struct ActivitySums {
    struct Sum {
        qint64 total = 0;
        qint64 count = 0;
        qint64 largest = 0;
        void add(qint64 value)
        {
            total += value;
            largest = count == 0 ? value : std::max(largest, value);
            ++count;
        }
        // The integer mean, or absent when no sample had a reading.
        qint64 mean(qint64 absent) const { return count ? total / count : absent; }
    };

    Sum heartRate, cadence, speed, power;

    void add(const ActivitySample &sample)
    {
        if (sample.hasReading(ActivitySample::HeartRate))
            heartRate.add(sample.heartRate);
        if (sample.hasReading(ActivitySample::Cadence))
            cadence.add(sample.cadence);
        if (sample.hasReading(ActivitySample::Speed))
            speed.add(sample.speed);
        if (sample.hasReading(ActivitySample::Power))
            power.add(sample.power);
    }
};
