#pragma once

#include <QMetaType>
#include <cstdint>

// One live sample of a ride as it was received (or read back from a file).
struct ActivitySample {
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
};

Q_DECLARE_METATYPE(ActivitySample)
