#pragma once

#include <QDebug>
#include <QMetaType>
#include <cstdint>

// The live values of one online-data answer, already scaled. A default
// record (every field zero) is what a timed-out poll announces.
struct OnlineData {
    uint8_t deviceStatus = 0;
    uint16_t power = 0;        // W
    uint8_t cadence = 0;       // rpm
    float speed = 0.0f;        // km/h
    uint8_t heartRate = 0;     // bpm
    float temperature = 0.0f;  // degrees Celsius
    uint8_t auxByte = 0;
    uint16_t auxWord1 = 0;
    uint16_t auxWord2 = 0;
    bool statusFlag = false;
    uint16_t torque = 0;
    uint8_t cadenceEvents = 0; // running count of crank events, wraps at 256
};

// For log lines and test messages.
inline QDebug operator<<(QDebug debug, const OnlineData &d)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "OnlineData(status " << int(d.deviceStatus) << ", power " << d.power
                    << ", cadence " << int(d.cadence) << ", speed " << d.speed
                    << ", heart rate " << int(d.heartRate) << ", temperature " << d.temperature
                    << ", aux " << int(d.auxByte) << " " << d.auxWord1 << " " << d.auxWord2
                    << ", flag " << d.statusFlag << ", torque " << d.torque << ", events "
                    << int(d.cadenceEvents) << ")";
    return debug;
}

Q_DECLARE_METATYPE(OnlineData)
