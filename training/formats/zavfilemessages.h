#pragma once

// Plain records of the maker's binary activity file ("*.zav"), as the
// decoder announces them and the encoder takes them. Texts are the stored
// bytes with a terminating zero behind them.

#include <QMetaType>
#include <cstdint>

// Positions are stored as degrees * kZavPositionScale / 180, the scale FIT
// semicircles have here too.
constexpr double kZavPositionScale = 2147483647.0;

struct ZAV_FILE_HEADER_MSG {
    char magic[3] = {};
    char version = 0;             // '5', '6', '7' or '9'
    uint16_t date = 0;            // days since 1880-01-01; 0xFFFF before it
    uint16_t wheelCircumference = 0;
    uint8_t intervalNumerator = 0;   // interval in seconds = numerator / denominator
    uint8_t intervalDenominator = 0;
    uint16_t blockCount = 0;
    uint16_t markerCountMinus1 = 0;  // the file holds this + 1 markers
    uint8_t commentLength = 0;
    char comment[71] = {};
    int16_t versionNumber = 0;       // the version character's digit
};

// Indexes of a marker's five values as the system writes them.
enum ZavMarkerValue {
    ZavMarkerPower,
    ZavMarkerHeartRate,
    ZavMarkerCadence,
    ZavMarkerSpeed,     // mean speed in km/h
    ZavMarkerStepValue, // the step's decimal value in tenths
    ZavMarkerValueCount
};

struct ZAV_FILE_MARKER_MSG {
    uint8_t active = 0; // the step's control-by code in step markers
    uint32_t firstIndex = 0;
    uint32_t lastIndex = 0;
    uint16_t values[ZavMarkerValueCount] = {};
    char comment[256] = {};
};

struct ZAV_FILE_BLOCK_HEADER_MSG {
    uint32_t startTime = 0; // milliseconds since midnight of the file's date
    uint32_t recordCount = 0;
};

struct ZAV_FILE_CALIBRATION_DATA_MSG {
    uint16_t zeroOffset = 0;
    uint16_t slope = 0;
};

struct ZAV_FILE_BLOCK_MSG {
    uint32_t cadence = 0;
    uint32_t heartRate = 0;
    uint32_t power = 0;
    int32_t speed = 0;
    double altitude = 0.0;
    double longitude = 0.0; // degrees
    double latitude = 0.0;  // degrees
    double temperature = 0.0; // degrees Celsius
};

Q_DECLARE_METATYPE(ZAV_FILE_HEADER_MSG)
Q_DECLARE_METATYPE(ZAV_FILE_MARKER_MSG)
Q_DECLARE_METATYPE(ZAV_FILE_BLOCK_HEADER_MSG)
Q_DECLARE_METATYPE(ZAV_FILE_CALIBRATION_DATA_MSG)
Q_DECLARE_METATYPE(ZAV_FILE_BLOCK_MSG)

// Registers every record under its own name; safe to call more than once.
inline void registerZavFileMessageTypes()
{
    qRegisterMetaType<ZAV_FILE_HEADER_MSG>("ZAV_FILE_HEADER_MSG");
    qRegisterMetaType<ZAV_FILE_MARKER_MSG>("ZAV_FILE_MARKER_MSG");
    qRegisterMetaType<ZAV_FILE_BLOCK_HEADER_MSG>("ZAV_FILE_BLOCK_HEADER_MSG");
    qRegisterMetaType<ZAV_FILE_CALIBRATION_DATA_MSG>("ZAV_FILE_CALIBRATION_DATA_MSG");
    qRegisterMetaType<ZAV_FILE_BLOCK_MSG>("ZAV_FILE_BLOCK_MSG");
}
